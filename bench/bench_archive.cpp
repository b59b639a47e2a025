// Registration at scale: for generated archives of the given sizes, the
// rate of registration one transaction a message and in batches of 100,
// next to the bare insert rate of the same rows through the database
// driver (into an archive with the body index, whose trigger numbers each
// row, and into one without), then the time to open the list, to sort it
// by subject, and the resident memory (bench_list measures the list at
// 100,000 without registering every row).
//
//   bench_archive [SIZE...]   (default 10000)
#include "BenchArguments.h"
#include "BenchMemory.h"
#include "archive/ArchiveListModel.h"
#include "archive/BodyIndex.h"
#include "archive/FirebirdClient.h"
#include "archive/Registration.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"
#include "reading/MessageIndex.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <optional>

namespace {

Registration::Input inputFor(int i, const QString& file)
{
    Registration::Input input;
    input.fields.Message_ID = QStringLiteral("<bench%1@example.jp>").arg(i);
    input.fields.Message_Date = QStringLiteral("20%1/%2/%3 %4:%5:%6")
                                    .arg(10 + i % 15)
                                    .arg(1 + i % 12, 2, 10, QChar(u'0'))
                                    .arg(1 + i % 28, 2, 10, QChar(u'0'))
                                    .arg(i % 24)
                                    .arg(i % 60, 2, 10, QChar(u'0'))
                                    .arg((i / 60) % 60, 2, 10, QChar(u'0'));
    input.fields.Sender_Name = QStringLiteral("送信者 %1").arg(i % 500);
    input.fields.Sender_Address = QStringLiteral("sender%1@example.jp").arg(i % 500);
    input.fields.Recieve_Address = QStringLiteral("me@example.jp");
    input.fields.Message_Subject = QStringLiteral("件名 %1 のお知らせ").arg((i * 7919) % 100000);
    input.MDatType = 1;
    input.mailBody = QStringLiteral("本文です。").repeated(60) + QString::number(i);
    input.date = MessageFields::parseMessageDate(input.fields.Message_Date);
    input.fileName = QFileInfo(file).fileName();
    QFile bytes(file);
    if (bytes.open(QIODevice::ReadOnly))
        input.bytes = bytes.readAll();
    return input;
}

// Registers count messages numbered from first, committing every batch;
// the rate, or nullopt when one fails.
std::optional<double> registerAll(TDm_Ldb& dm, int first, int count, int batch, const QString& file)
{
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = dm.database();
    for (int i = first; i < first + count; ++i) {
        const bool batched = batch > 1;
        if (batched && (i - first) % batch == 0)
            db.transaction();
        if (!Registration::registerMessage(dm, inputFor(i, file), {}, batched).ok())
            return std::nullopt;
        if (batched && ((i - first) % batch == batch - 1 || i == first + count - 1)) {
            if (!db.commit())
                return std::nullopt;
            Registration::settleBodyIndex(dm);
        }
    }
    return count * 1000.0 / qMax<qint64>(1, timer.elapsed());
}

// Inserts the rows registration writes through the driver alone, one
// transaction per message; the rate.
double bareInsertRate(ChildProcessRunner& runner, const QString& path, int size, const QString& mail,
                      bool withoutBodyIndex)
{
    TDm_Ldb raw(runner, QString());
    raw.pointConnection(ArchiveTarget{QString(), path});
    raw.open();
    QSqlDatabase db = raw.database();
    if (withoutBodyIndex) {
        QSqlQuery drop(db);
        for (const QString& statement : BodyIndex::dropStatements())
            drop.exec(statement);
    }
    QFile f(mail);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    QSqlQuery index(db);
    QSqlQuery data(db);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < size; ++i) {
        const Registration::Input in = inputFor(i, mail);
        db.transaction();
        index.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID,Message_Date,Sender_Name,Sender_Address,"
                                     "Recieve_Address,Message_Subject,Message_dtype,Message_ftype,MailBody) values "
                                     "(?,?,?,?,?,?,'1','1',?)"));
        index.addBindValue(in.fields.Message_ID);
        index.addBindValue(MessageFields::parseMessageDate(in.fields.Message_Date));
        index.addBindValue(in.fields.Sender_Name);
        index.addBindValue(in.fields.Sender_Address);
        index.addBindValue(in.fields.Recieve_Address);
        index.addBindValue(in.fields.Message_Subject);
        index.addBindValue(in.mailBody);
        index.exec();
        data.prepare(QStringLiteral("insert into Message_DatTBL (Message_ID,Message_Date,Message_FileName,"
                                    "Message_FileExt,MailDat) values (?,?,'message.eml','.eml',?)"));
        data.addBindValue(in.fields.Message_ID);
        data.addBindValue(MessageFields::parseMessageDate(in.fields.Message_Date));
        data.addBindValue(bytes);
        data.exec();
        db.commit();
    }
    index.finish();
    data.finish();
    return size * 1000.0 / qMax<qint64>(1, timer.elapsed());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<int> sizes = archiveSizes(argc, argv, {10000});
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString mail = dir.filePath(QStringLiteral("message.eml"));
    {
        QFile f(mail);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'm'));
    }
    for (const int size : sizes) {
        const QString registered = dir.filePath(QStringLiteral("registered-%1.fdb").arg(size));
        const QString bare = dir.filePath(QStringLiteral("bare-%1.fdb").arg(size));
        const QString batched = dir.filePath(QStringLiteral("batched-%1.fdb").arg(size));
        const QString bareWithoutIndex = dir.filePath(QStringLiteral("bare-without-index-%1.fdb").arg(size));
        if (!createArchive(ArchiveTarget{QString(), registered}).isEmpty()
            || !createArchive(ArchiveTarget{QString(), bareWithoutIndex}).isEmpty()
            || !createArchive(ArchiveTarget{QString(), batched}).isEmpty()
            || !createArchive(ArchiveTarget{QString(), bare}).isEmpty()) {
            out << "cannot create archives\n";
            return 1;
        }
        bool terminated = false;
        ChildProcessRunner runner(terminated);

        // Registration, one transaction per message as the program does,
        // then in batches of 100 as "register --commit-every 100" does.
        TDm_Ldb dm(runner, QString());
        dm.pointConnection(ArchiveTarget{QString(), registered});
        dm.open();
        QElapsedTimer timer;
        const std::optional<double> registerRate = registerAll(dm, 0, size, 1, mail);
        TDm_Ldb batchDm(runner, QString());
        batchDm.pointConnection(ArchiveTarget{QString(), batched});
        batchDm.open();
        const std::optional<double> batchRate = registerAll(batchDm, 0, size, 100, mail);
        batchDm.close();
        if (!registerRate || !batchRate) {
            out << "registration failed\n";
            return 1;
        }

        // The same rows through the driver alone, into an archive with the
        // body index (its trigger numbers each row) and into one without.
        const double bareRate = bareInsertRate(runner, bare, size, mail, false);
        const double bareWithoutIndexRate = bareInsertRate(runner, bareWithoutIndex, size, mail, true);
        dm.close();

        const long before = residentKb();
        TDm_Ldb listDm(runner, QString());
        listDm.pointConnection(ArchiveTarget{QString(), registered});
        timer.restart();
        listDm.openList();
        const qint64 openMs = timer.elapsed();
        ArchiveListModel* list = listDm.FDTbl1();
        // The grid draws the first screenful, bodies included.
        for (int r = 0; r < qMin(40, list->rowCount()); ++r)
            list->data(list->index(r, ArchiveListModel::BodyColumn));
        timer.restart();
        list->sort(list->columnOf(QStringLiteral("MESSAGE_SUBJECT")), Qt::AscendingOrder);
        const qint64 sortMs = timer.elapsed();
        const long after = residentKb();

        out << QString::asprintf("%7d messages: registration %7.1f msg/s, bare insert %7.1f msg/s (ratio %.2f), "
                                 "without the body index %7.1f msg/s (ratio %.2f); in batches of 100 %7.1f msg/s; "
                                 "open list %5lld ms, sort by subject %5lld ms, list memory %6ld KB (process %ld KB)\n",
                                 size, *registerRate, bareRate, *registerRate / bareRate, bareWithoutIndexRate,
                                 *registerRate / bareWithoutIndexRate, *batchRate, static_cast<long long>(openMs),
                                 static_cast<long long>(sortMs), after - before, after);
        out.flush();
    }
    return 0;
}
