// Registration at scale: for generated archives of the given sizes, the
// rate of registration one transaction a message and in batches of 100,
// next to the bare insert rate of the same rows through the database
// driver (into an archive with the body index, whose trigger queues each
// row, and into one without), then the time to open the list, to sort it
// by subject, and the resident memory (bench_list measures the list at
// 100,000 without registering every row).
//
// The four archives fill in turns of 500 messages each (runInTurns).
//
//   bench_archive [SIZE...]   (default 10000)
#include "BenchArchive.h"
#include "BenchArguments.h"
#include "BenchBareInsert.h"
#include "BenchMemory.h"
#include "BenchTurns.h"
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

constexpr int kTurn = 500;

// Registers the messages, committing every batch; the time taken, or
// nullopt when one fails.
std::optional<qint64> registerAll(TDm_Ldb& dm, const QList<Registration::Input>& inputs, int batch)
{
    QElapsedTimer timer;
    timer.start();
    QSqlDatabase db = dm.database();
    const bool batched = batch > 1;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        if (batched && i % batch == 0)
            db.transaction();
        if (!Registration::registerMessage(dm, inputs.at(i), {}, batched).ok())
            return std::nullopt;
        if (batched && (i % batch == batch - 1 || i == inputs.size() - 1)) {
            if (!db.commit())
                return std::nullopt;
            Registration::settleBodyIndex(dm);
        }
    }
    return timer.elapsed();
}

QList<Registration::Input> inputsFor(int first, int count, const QString& file)
{
    QList<Registration::Input> inputs;
    for (int i = first; i < first + count; ++i)
        inputs << inputFor(i, file);
    return inputs;
}

double rate(int count, qint64 ms)
{
    return count * 1000.0 / qMax<qint64>(1, ms);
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
        bool terminated = false;
        ChildProcessRunner runner(terminated);

        // Registration, one transaction per message as the program does,
        // and in batches of 100 as "register --commit-every 100" does; the
        // same rows through the driver alone, into an archive with the body
        // index (its trigger queues each row) and into one without.
        const std::unique_ptr<TDm_Ldb> dm = createBenchArchive(runner, registered);
        const std::unique_ptr<TDm_Ldb> batchDm = createBenchArchive(runner, batched);
        const std::unique_ptr<TDm_Ldb> bareDm = createBenchArchive(runner, bare);
        const std::unique_ptr<TDm_Ldb> withoutDm = createBenchArchive(runner, bareWithoutIndex, BodyIndexKept::No);
        if (!dm || !batchDm || !bareDm || !withoutDm) {
            out << "cannot create archives\n";
            return 1;
        }
        const auto bareRun = [&](TDm_Ldb& into) -> TimedRun {
            return [&into, &mail](int first, int count) {
                return std::optional<qint64>(bareInsertRows(into.database(), inputsFor(first, count, mail)));
            };
        };
        const std::optional<QList<qint64>> ms = runInTurns(
            {[&](int first, int count) { return registerAll(*dm, inputsFor(first, count, mail), 1); },
             [&](int first, int count) { return registerAll(*batchDm, inputsFor(first, count, mail), 100); },
             bareRun(*bareDm), bareRun(*withoutDm)},
            size, kTurn);
        if (!ms) {
            out << "registration failed\n";
            return 1;
        }
        batchDm->close();
        bareDm->close();
        withoutDm->close();
        const double registerRate = rate(size, ms->at(0));
        const double batchRate = rate(size, ms->at(1));
        const double bareRate = rate(size, ms->at(2));
        const double bareWithoutIndexRate = rate(size, ms->at(3));
        dm->close();
        QElapsedTimer timer;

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
                                 size, registerRate, bareRate, registerRate / bareRate, bareWithoutIndexRate,
                                 registerRate / bareWithoutIndexRate, batchRate, static_cast<long long>(openMs),
                                 static_cast<long long>(sortMs), after - before, after);
        out.flush();
    }
    return 0;
}
