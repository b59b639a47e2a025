// The window on a large archive (offscreen): the time from "OK" in DB検索
// to the list shown, for a search that finds nothing (the window's fixed
// cost), a subject, a body word and every message, each next to the bare
// SELECT COUNT(*) of the same condition; the list's first opening; and the
// longest the event loop stood still while the list opened and while a
// mailbox was imported through the window (with the merges of the body
// index it makes due).
//
//   QT_QPA_PLATFORM=offscreen bench_window [SIZE] [IMPORTED]
//   (default 100000 archived, 3000 imported)
#include "BenchArchive.h"
#include "BenchMessages.h"
#include "BenchProse.h"
#include "BenchStall.h"
#include "app/ui/Subsystems.h"
#include "archive/ArchiveListModel.h"
#include "archive/BodyIndex.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/MailboxImportController.h"
#include "archive/ui/SearchController.h"
#include "archive/ui/TDBSelectFrm.h"
#include "frame/ui/FolderBrowser.h"
#include "frame/ui/MainActions.h"
#include "settings/AppSettings.h"
#include "support/Controls.h"
#include "support/GuiTest.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextStream>

namespace {

// Seed 11 gives the same archive on every run. Subjects hold 請求 where i % 100 == 5, and bodies
// hold お見積り where i % 100 == 7.
bool fill(QSqlDatabase db, int size, QTextStream& out)
{
    QRandomGenerator random(11);
    const QString insert = QStringLiteral("insert into Message_IdxTbl (Message_ID,Message_Date,Sender_Name,"
                                          "Sender_Address,Message_Subject,MailBody) values (?,?,?,?,?,?)");
    return insertInBatches(
        db, insert, size,
        [&random](QSqlQuery& q, int i) {
            q.addBindValue(QStringLiteral("<window%1@example.jp>").arg(i));
            q.addBindValue(QDateTime(QDate(2010, 1, 1).addDays(i % 5000), QTime(i % 24, i % 60)));
            q.addBindValue(QStringLiteral("送信者 %1").arg(i % 500));
            q.addBindValue(QStringLiteral("sender%1@example.jp").arg(i % 500));
            q.addBindValue(i % 100 == 5 ? QStringLiteral("ご請求書送付のお知らせ %1").arg(i)
                                        : QStringLiteral("件名 %1 のお知らせ").arg(i));
            // From 300 to 1,499 characters of Japanese.
            QString body = japaneseBody(300 + int(random.bounded(1200)), random);
            if (i % 100 == 7)
                body.insert(int(random.bounded(int(body.size()))), QStringLiteral("お見積り"));
            q.addBindValue(body);
        },
        out);
}

// from and to are in the dialog's yyyy/MM/dd form, stored in the FromDate and ToDate settings the
// dialog reads. subject and body are what is typed into its two fields.
struct Case
{
    const char* name;
    QString from;
    QString to;
    QString subject;
    QString body;
    QString bare; // the same condition for the bare count
};

// The time covers running the count and fetching its single row. The count comes back through
// counted.
qint64 bareCount(QSqlDatabase db, const QString& condition, int* counted)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery count(db);
    count.exec(QStringLiteral("select count(*) from Message_IdxTbl where ") + condition);
    count.next();
    *counted = count.value(0).toInt();
    return timer.elapsed();
}

} // namespace

int main(int argc, char** argv)
{
    prepareGuiApplication();
    QApplication app(argc, argv);
    installUiFont();
    QTextStream out(stdout);
    const int size = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int imported = argc > 2 ? QByteArray(argv[2]).toInt() : 3000;

    TestEnvironment env;
    RecordingPrompt prompt;
    const QString db = env.root() + QStringLiteral("/archive.fdb");
    {
        bool terminated = false;
        ChildProcessRunner runner(terminated);
        const std::unique_ptr<TDm_Ldb> filled = createBenchArchive(runner, db);
        QElapsedTimer timer;
        timer.start();
        if (!filled || !fill(filled->database(), size, out)) {
            out << "cannot fill the archive\n";
            return 1;
        }
        // Rebuilt before the window opens, so the body searches below can use the index.
        const BodyIndex::RebuildResult rebuilt = BodyIndex::rebuild(filled->database());
        if (!rebuilt.ok) {
            out << "index rebuild failed: " << rebuilt.error << '\n';
            return 1;
        }
        out << QString::asprintf("%d messages generated and indexed in %.1f s\n", size, timer.elapsed() / 1000.0);
        out.flush();
    }
    env.pointAtArchive(db);
    std::unique_ptr<TFrmQuillet> window = makeTestWindow(env, prompt);
    const Subsystems s = attachSubsystems(*window, {std::make_unique<RecordingShell>()});
    window->resize(1366, 768);
    window->show();
    QSqlDatabase connection = s.archive->database().database();

    StallMeter meter;
    QElapsedTimer timer;
    timer.start();
    bool opened = false;
    qint64 openMs = 0;
    // openMs is measured inside the work, and the returned stall is the longest time the event
    // loop stood still until opened is set.
    const qint64 openStall = meter.measure(
        [&] {
            timer.restart();
            s.list->DBConnectExecute();
            openMs = timer.elapsed();
            opened = true;
        },
        [&] { return opened; });
    out << QString::asprintf("list of %d opened in %lld ms (the loop stood still %lld ms)\n",
                             s.archive->database().FDTbl1()->rowCount(), static_cast<long long>(openMs),
                             static_cast<long long>(openStall));

    // Covers every generated date: 2010-01-01 plus at most 4,999 days.
    const QString all = QStringLiteral("Message_Date >= '2000-01-01' and Message_Date < '2030-01-02'");
    const QList<Case> cases{
        {"nothing found (fixed cost)",
         QStringLiteral("2099/01/01"),
         QStringLiteral("2099/12/31"),
         {},
         {},
         QStringLiteral("Message_Date >= '2099-01-01' and Message_Date < '2100-01-01'")},
        {"subject *請求*",
         QStringLiteral("2000/01/01"),
         QStringLiteral("2030/01/01"),
         QStringLiteral("*請求*"),
         {},
         all + QStringLiteral(" and Message_Subject like '%請求%'")},
        {"body 見積",
         QStringLiteral("2000/01/01"),
         QStringLiteral("2030/01/01"),
         {},
         QStringLiteral("見積"),
         all + QStringLiteral(" and MailBody like '%見積%'")},
        {"every message", QStringLiteral("2000/01/01"), QStringLiteral("2030/01/01"), {}, {}, all},
    };
    for (const Case& c : cases) {
        qint64 windowMs = 0;
        // Twice; the second is reported, the pages cached as for a user
        // who searches again.
        for (int run = 0; run < 2; ++run) {
            window->settings().parameters.setValue(QStringLiteral("FromDate"), c.from);
            window->settings().parameters.setValue(QStringLiteral("ToDate"), c.to);
            // Stands in for showing the dialog: it fills the subject and body fields, then
            // restarts the clock right before clicking OK, so the time runs from OK.
            s.search->runDialog = [&](TDBSelectFrm& dialog) {
                dialog.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setEditText(c.subject);
                dialog.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->setPlainText(c.body);
                timer.restart();
                dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
            };
            s.search->DBSelectExecute();
            // The pending paint is processed before the clock is read, so the time includes the
            // list being shown.
            QCoreApplication::processEvents(); // the list painted
            windowMs = timer.elapsed();
        }
        int counted = 0;
        // Counted on the window's own connection, after the window's search, so both read the same
        // pages.
        const qint64 bareMs = bareCount(connection, c.bare, &counted);
        out << QString::asprintf("search %-28s OK to list shown %5lld ms (%6d rows), bare count %5lld ms (%6d), "
                                 "difference %lld ms\n",
                                 c.name, static_cast<long long>(windowMs), s.archive->database().FDTbl1()->rowCount(),
                                 static_cast<long long>(bareMs), counted, static_cast<long long>(windowMs - bareMs));
        out.flush();
    }

    // A search that reads every body (one character: the index cannot
    // narrow it) still runs on the window's thread: how long it stands.
    {
        window->settings().parameters.setValue(QStringLiteral("FromDate"), QStringLiteral("2000/01/01"));
        window->settings().parameters.setValue(QStringLiteral("ToDate"), QStringLiteral("2030/01/01"));
        s.search->runDialog = [&](TDBSelectFrm& dialog) {
            dialog.findChild<QComboBox*>(QStringLiteral("ComboBox1"))->setEditText(QString());
            dialog.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->setPlainText(QStringLiteral("見"));
            dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        };
        bool searched = false;
        qint64 searchMs = 0;
        const qint64 searchStall = meter.measure(
            [&] {
                timer.restart();
                s.search->DBSelectExecute();
                searchMs = timer.elapsed();
                searched = true;
            },
            [&] { return searched; });
        out << QString::asprintf("search reading every body (%d rows) took %lld ms: the loop stood still %lld ms\n",
                                 s.archive->database().FDTbl1()->rowCount(), static_cast<long long>(searchMs),
                                 static_cast<long long>(searchStall));
        out.flush();
    }

    // A mailbox imported through the window: registration, commits and
    // (past 2,048 waiting rows) merges, all on the import's thread. The
    // list is closed first: reopening it afterwards is the list's opening,
    // measured above.
    s.list->closeList();
    QByteArray mbox;
    // Each message is preceded by an mbox "From " separator line and followed by a blank line.
    for (int i = 0; i < imported; ++i)
        mbox += "From sender@example.jp Fri Jan  5 09:00:00 2024\n" + benchMessage(QStringLiteral("mbox"), i, 100)
            + '\n';
    const QString mboxPath = env.root() + QStringLiteral("/import.mbox");
    TestEnvironment::writeFile(mboxPath, mbox);
    bool importDone = false;
    qint64 importMs = 0;
    const qint64 importStall = meter.measure(
        [&] {
            timer.restart();
            // importMs counts the whole import, from the call until it returns.
            s.mailboxImport->importMailbox(mboxPath);
            importMs = timer.elapsed();
            importDone = true;
        },
        [&] { return importDone; });
    out << QString::asprintf("mailbox of %d imported through the window in %.1f s: the loop stood still at most "
                             "%lld ms\n",
                             imported, importMs / 1000.0, static_cast<long long>(importStall));
    out.flush();

    // A gigabyte backed up through the backup tool, its copy on a worker.
    const QString source = env.root() + QStringLiteral("/big");
    const QString target = env.root() + QStringLiteral("/copies");
    QDir().mkpath(source);
    QDir().mkpath(target);
    {
        QFile big(source + QStringLiteral("/big.fdb"));
        big.open(QIODevice::WriteOnly);
        const QByteArray block(8 * 1024 * 1024, 'b');
        // 128 blocks of 8 MiB, 1,073,741,824 bytes.
        for (int i = 0; i < 128; ++i)
            big.write(block);
    }
    // The copies folder is set as the backup path before the tool opens. The source file is then
    // browsed to, selected and set with FileSetS, so that RunButton starts the copy.
    window->settings().buPath = target;
    window->actions()->DBBackup->trigger();
    control<FolderBrowser>(window.get())->browse(source);
    control<FolderBrowser>(window.get())->selectFile(QStringLiteral("big.fdb"));
    control<QPushButton>(window.get(), "FileSetS")->click();
    bool backedUp = false;
    qint64 backupMs = 0;
    const qint64 backupStall = meter.measure(
        [&] {
            timer.restart();
            control<QPushButton>(window.get(), "RunButton")->click();
            backupMs = timer.elapsed();
            backedUp = true;
        },
        [&] { return backedUp; });
    out << QString::asprintf("1 GB backed up through the window in %.1f s (%s): the loop stood still at most %lld ms\n",
                             backupMs / 1000.0,
                             QFileInfo::exists(target + QStringLiteral("/big.fdb")) ? "copied" : "NOT copied",
                             static_cast<long long>(backupStall));
    window->close();
    return 0;
}
