// Imports a generated mbox file of COUNT messages (10,000 by default) as
// "archive import" does, and inserts the same messages' rows through the
// driver alone in the same batches; prints both rates and their ratio.
#include "BenchMessages.h"
#include "archive/ArchiveTarget.h"
#include "archive/FirebirdClient.h"
#include "archive/MailboxImport.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// The bare insert below commits after the same number of rows, so both timings share one commit
// pattern.
constexpr int kBatch = 50; // as the window's import commits

// One generator serves both the mbox file and the bare insert's MailDat, so both paths store the
// same bytes.
QByteArray message(int i)
{
    return benchMessage(QStringLiteral("import"), i, 100);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString box = dir.filePath(QStringLiteral("Inbox"));
    {
        QFile f(box);
        f.open(QIODevice::WriteOnly);
        for (int i = 0; i < count; ++i)
            f.write("From bench Fri Jan  5 09:03:07 2024\n" + message(i) + "\n");
    }
    const QString imported = dir.filePath(QStringLiteral("imported.fdb"));
    const QString bare = dir.filePath(QStringLiteral("bare.fdb"));
    if (!createArchive(ArchiveTarget{QString(), imported}).isEmpty()
        || !createArchive(ArchiveTarget{QString(), bare}).isEmpty()) {
        out << "cannot create archives\n";
        return 1;
    }
    bool terminated = false;
    ChildProcessRunner runner(terminated);

    TDm_Ldb dm(runner, QString());
    dm.pointConnection(ArchiveTarget{QString(), imported});
    MailboxImport::Options options;
    options.commitEvery = kBatch;
    QElapsedTimer timer;
    timer.start();
    // The clock covers only the import call, not writing the mbox or creating the archives.
    const MailboxImport::Summary summary = MailboxImport::import(dm, box, options);
    // The floor of 1 ms avoids a division by zero; 10,000 messages in 5,000 ms give 2,000 msg/s.
    const double importRate = summary.registered * 1000.0 / qMax<qint64>(1, timer.elapsed());
    dm.close();

    // The same rows through the driver alone, in the same batches: the
    // parsing, deriving and checks are what the import adds.
    TDm_Ldb raw(runner, QString());
    raw.pointConnection(ArchiveTarget{QString(), bare});
    raw.open();
    QSqlDatabase db = raw.database();
    // Two queries on the same connection, one per table, as each message needs a row in both.
    QSqlQuery index(db);
    QSqlQuery data(db);
    timer.restart();
    for (int i = 0; i < count; ++i) {
        // A transaction opens at rows 0, 50, 100 and so on; with 120 rows the commits fall after
        // rows 49, 99 and 119, so a partial last batch is committed too.
        if (i % kBatch == 0)
            db.transaction();
        const QString id = QStringLiteral("<import%1@example.jp>").arg(i);
        // The time of day comes from i: for i = 3725 it is 01:02:05, and it stays distinct for the
        // first 86,400 rows.
        const QDateTime date(QDate(2024, 1, 5), QTime(i / 3600 % 24, i / 60 % 60, i % 60));
        // Sender name, recipient and types are fixed literals in the statement; only the varying
        // columns are bound.
        index.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID,Message_Date,Sender_Name,Sender_Address,"
                                     "Recieve_Address,Message_Subject,Message_dtype,Message_ftype,MailBody) values "
                                     "(?,?,'山田',?,'me@example.jp',?,'1','1',?)"));
        index.addBindValue(id);
        index.addBindValue(date);
        // The 500 sender addresses repeat, so many rows share a sender.
        index.addBindValue(QStringLiteral("sender%1@example.jp").arg(i % 500));
        index.addBindValue(QStringLiteral("件名 %1").arg(i));
        // The same short sentence repeated 100 times gives every row a body of the same length.
        index.addBindValue(QStringLiteral("本文です。").repeated(100));
        index.exec();
        data.prepare(QStringLiteral("insert into Message_DatTBL (Message_ID,Message_Date,Message_FileName,"
                                    "Message_FileExt,MailDat) values (?,?,'Inbox_000001.eml','.eml',?)"));
        data.addBindValue(id);
        data.addBindValue(date);
        data.addBindValue(message(i));
        data.exec();
        if (i % kBatch == kBatch - 1 || i == count - 1)
            db.commit();
    }
    index.finish();
    data.finish();
    // The bare rate counts every loop iteration, whatever each exec returned.
    const double bareRate = count * 1000.0 / qMax<qint64>(1, timer.elapsed());
    out << QString::asprintf("%d messages: import %.1f msg/s (%d registered, %d refused), bare insert %.1f msg/s, "
                             "ratio %.2f\n",
                             count, importRate, summary.registered, summary.refusedCount(), bareRate,
                             bareRate > 0 ? importRate / bareRate : 0.0);
    // The exit code is 0 only when the import registered every generated message.
    return summary.registered == count ? 0 : 1;
}
