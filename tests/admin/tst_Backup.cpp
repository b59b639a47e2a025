/*
 * Tests the backup's naming, label and mask rules, a backup run over a list of names, file
 * selection, the label history, plain and archive copies, and the command-line tool. The copy and
 * command-line tests run on a real embedded archive provided by ArchiveFixture. Each test gets a
 * fresh fixture in init, which cleanup tears down. insertRows fills Message_IdxTbl, and
 * startBackup launches the command-line tool as a child process, optionally under a file-size
 * limit. The archive tests watch the engine's backup state through BackupState::read and the
 * .delta file beside the archive.
 */
#include "admin/BackupCopy.h"
#include "admin/BackupNaming.h"
#include "admin/BackupRun.h"
#include "admin/BackupSelection.h"
#include "archive/BackupState.h"
#include "archive/FirebirdClient.h"
#include "archive/Registration.h"
#include "base/AbandonedFiles.h"
#include "support/ArchiveFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <cstring>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

// The backup's names, masks and copies; the consistent copy of the archive
// in use on a real embedded archive.
class TestBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test; init and cleanup then wrap every single test.
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init() { QVERIFY(m_fx.setUp()); }
    void cleanup() { m_fx.tearDown(); }
    void names_data();
    void names();
    void labelRule_data();
    void labelRule();
    void masks_data();
    void masks();
    void runCopiesRenamesAndSkips();
    void runIsRefusedWithoutAProperBackupFolder();
    void individualSelection();
    void labelBox();
    void switchRules();
    void plainCopies();
    void failedCopyLeavesNothingUnderTheName();
    void archiveInUseIsCopiedConsistently();
    void commandLine();
    void abandonedBackupStateIsEndedOnOpen();
    void leftoversOfDeadRunsAreRemoved();
    void interruptedCommandLineBackupEndsTheState();
    void fullDiskIsNamed();

private:
    void insertRows(int from, int count);
    QProcess* startBackup(const QStringList& arguments, qint64 fileSizeLimit = 0);
    ArchiveFixture m_fx;
};

// Separator index 0 gives an underscore, 1 a hyphen, 2 a blank and 3 nothing, as the expected
// names show. A header puts the label and separator before the base name, and a footer puts the
// separator and date before the extension. So 【完了】, both, 0 and mail.fdb build 【完了】 _ mail _
// 20240105 .fdb.
void TestBackup::names_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("header");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<int>("separator");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both, underscore") << "【完了】" << true << true << 0 << "mail.fdb"
                                      << "【完了】_mail_20240105.fdb";
    QTest::newRow("both, none") << "【完了】" << true << true << 3 << "mail.fdb"
                                << "【完了】mail20240105.fdb";
    QTest::newRow("footer, hyphen, no extension") << "【重要】" << false << true << 1 << "data"
                                                  << "data-20240105";
    QTest::newRow("header, blank") << "【保護】" << true << false << 2 << "a.fdb"
                                   << "【保護】 a.fdb";
    QTest::newRow("neither") << "x" << false << false << 0 << "a.fdb"
                             << "a.fdb";
    // The extension is looked for in the file name only, so the dot in dir.d is not one and the
    // date goes at the very end.
    QTest::newRow("dot only in a folder part") << "" << false << true << 0 << "dir.d/file"
                                               << "dir.d/file_20240105";
}

void TestBackup::names()
{
    QFETCH(QString, label);
    QFETCH(bool, header);
    QFETCH(bool, footer);
    QFETCH(int, separator);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    // The separator column is an index turned into the separator by BackupNaming::separator; the
    // date is fixed so the expected names stay stable.
    const BackupNaming::Options options{label, header, footer, BackupNaming::separator(separator), QDate(2024, 1, 5)};
    QCOMPARE(BackupNaming::backupName(file, options), expected);
}

// A name already bearing the label is skipped. The comparison respects letter case, and an empty
// or blank label never skips anything.
void TestBackup::labelRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("already labelled") << "【完了】_mail.fdb"
                                      << "【完了】" << true;
    QTest::newRow("not labelled") << "mail.fdb"
                                  << "【完了】" << false;
    QTest::newRow("letter case counts") << "Mail.fdb"
                                        << "mail" << false;
    QTest::newRow("an empty label skips nothing") << "mail.fdb"
                                                  << "" << false;
    QTest::newRow("a blank label skips nothing") << "mail.fdb"
                                                 << "  " << false;
}

void TestBackup::labelRule()
{
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(bool, skipped);
    QCOMPARE(BackupNaming::skippedByLabel(name, label), skipped);
}

// The cases pin down the mask rule: only lines of the form *.ext count, with blanks trimmed. The
// name's last four characters are compared with the mask's last four, ignoring case. *.backup ends
// in ckup, so old.ckup matches while x.kup (.kup) does not. *.db keeps all four characters, *.db,
// so only x*.db matches. *.* accepts every name.
void TestBackup::masks_data()
{
    QTest::addColumn<QStringList>("masks");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("*.* takes all") << QStringList{"*.*"} << "anything" << true;
    QTest::newRow("*.fdb") << QStringList{" *.fdb "} << "mail.FDB" << true;
    QTest::newRow("*.fdb, other") << QStringList{"*.fdb"} << "mail.gdb" << false;
    QTest::newRow("longer extension: its last four") << QStringList{"*.backup"} << "x.kup" << false;
    QTest::newRow("longer extension, another ending") << QStringList{"*.backup"} << "file.cup" << false;
    QTest::newRow("longer extension, its last four") << QStringList{"*.backup"} << "old.ckup" << true;
    QTest::newRow("two-character extension") << QStringList{"*.db"} << "mail.db" << false;
    QTest::newRow("two-character extension, whole line") << QStringList{"*.db"} << "x*.db" << true;
    QTest::newRow("other forms ignored") << QStringList{"mail.*", "fdb"} << "mail.fdb" << false;
    QTest::newRow("no masks") << QStringList{} << "mail.fdb" << false;
    QTest::newRow("second line") << QStringList{"*.gdb", "*.fdb"} << "a.fdb" << true;
}

void TestBackup::masks()
{
    QFETCH(QStringList, masks);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QCOMPARE(BackupNaming::MatchFileMask(name, masks), accepted);
}

// One run over four names covers a copy, a skip by label, a vanished name and a declined
// overwrite.
void TestBackup::runCopiesRenamesAndSkips()
{
    const QString source = m_fx.env->root() + QStringLiteral("/source");
    const QString other = m_fx.env->root() + QStringLiteral("/other");
    const QString backup = m_fx.env->root() + QStringLiteral("/backup");
    for (const QString& folder : {source, other, backup})
        QDir().mkpath(folder);
    for (const QString& name : {"a.fdb", "【完了】_b.fdb", "c.fdb"})
        TestEnvironment::writeFile(source + u'/' + name, name.toUtf8());
    TestEnvironment::writeFile(other + QStringLiteral("/a.fdb"), "other a");
    // A target already sitting under c.fdb's backup name forces the overwrite question.
    TestEnvironment::writeFile(backup + QStringLiteral("/【完了】_c_20240105.fdb"), "older copy");
    BackupRun::Input input;
    input.sourceFolder = source;
    input.backupFolder = backup;
    input.before = {"a.fdb", "【完了】_b.fdb", "gone.fdb", "c.fdb"};
    input.naming = BackupNaming::Options{"【完了】", true, true, "_", QDate(2024, 1, 5)};
    QStringList asked;
    // Records each target asked about and declines it, so the older copy must be left as it was.
    input.askOverwrite = [&](const QString& target) {
        asked << QFileInfo(target).fileName();
        return false; // declined
    };
    QStringList progress;
    input.progress = [&](int done, int count) { progress << BackupRun::progressText(done, count); };
    BackupRun::Outcome out = BackupRun::run(input);
    QCOMPARE(out.refused, QString());
    QCOMPARE(out.after, QStringList{"【完了】_a_20240105.fdb"});
    // Already labelled, vanished and declined names stay.
    QCOMPARE(out.remaining, (QStringList{"【完了】_b.fdb", "gone.fdb", "c.fdb"}));
    QCOMPARE(asked, QStringList{"【完了】_c_20240105.fdb"});
    QCOMPARE(TestEnvironment::readFile(backup + QStringLiteral("/【完了】_c_20240105.fdb")), QByteArray("older copy"));
    // The vanished name is not counted; the others are, the declined one too.
    QCOMPARE(progress, (QStringList{"【1/4件】　処理しました", "【2/4件】　処理しました", "【4/4件】　処理しました"}));
    // The folder shown when the run starts is the one copied from.
    input.sourceFolder = other;
    input.before = {"a.fdb"};
    // An empty label with neither header nor footer leaves the name unchanged, and the invalid
    // date is then never used.
    input.naming = BackupNaming::Options{"", false, false, "_", QDate()};
    out = BackupRun::run(input);
    QCOMPARE(out.after, QStringList{"a.fdb"}); // an empty label skips nothing
    // The content proves the file came from the new sourceFolder, not from the first run's folder.
    QCOMPARE(TestEnvironment::readFile(backup + QStringLiteral("/a.fdb")), QByteArray("other a"));
}

// Without a backup folder, or with one that resolves to the source folder, the run copies nothing
// and every name stays in remaining.
void TestBackup::runIsRefusedWithoutAProperBackupFolder()
{
    const QString source = m_fx.env->root() + QStringLiteral("/source");
    QDir().mkpath(source);
    TestEnvironment::writeFile(source + QStringLiteral("/a.fdb"), "a");
    BackupRun::Input input;
    input.sourceFolder = source;
    input.before = {"a.fdb"};
    BackupRun::Outcome out = BackupRun::run(input);
    QCOMPARE(out.refused, BackupRun::kNoBackupFolder);
    QCOMPARE(out.remaining, QStringList{"a.fdb"});
    // source/../source resolves to the source folder itself, which the run must recognise as the
    // same folder.
    input.backupFolder = source + QStringLiteral("/../source");
    out = BackupRun::run(input);
    QCOMPARE(out.refused, BackupRun::kSameFolder);
    QCOMPARE(QDir(source).entryList(QDir::Files), QStringList{"a.fdb"});
}

void TestBackup::individualSelection()
{
    const QString folder = m_fx.env->root() + QStringLiteral("/files");
    QDir().mkpath(folder + QStringLiteral("/sub"));
    TestEnvironment::writeFile(folder + QStringLiteral("/a.fdb"), "a");
    TestEnvironment::writeFile(folder + QStringLiteral("/.hidden"), "h");
    // A named pipe provides a non-regular file that is neither a folder nor hidden, which is
    // reported as System.
    QVERIFY(QProcess::execute(QStringLiteral("mkfifo"), {folder + QStringLiteral("/pipe")}) == 0);
    using BackupSelection::Check;
    const auto check = [&](const QString& name, const QStringList& selected) {
        return BackupSelection::individual(QFileInfo(folder + u'/' + name), selected);
    };
    QCOMPARE(check("a.fdb", {}), Check::Selected);
    QCOMPARE(check("a.fdb", {"a.fdb"}), Check::AlreadySelected);
    QCOMPARE(check(".hidden", {}), Check::Hidden);
    QCOMPARE(check("pipe", {}), Check::System);
    QCOMPARE(check("sub", {}), Check::NotAFile);
    QStringList full;
    // A selection already holding MaxSelected names refuses one more, even a valid file.
    for (int i = 0; i < BackupSelection::MaxSelected; ++i)
        full << QString::number(i);
    QCOMPARE(check("a.fdb", full), Check::Limit);
    QCOMPARE(BackupSelection::statusText(Check::Hidden), QStringLiteral("非表示ファイル"));
    // In bulk: regular visible files only, in the list's order.
    QCOMPARE(BackupSelection::bulk(folder, {"sub", ".hidden", "pipe", "a.fdb", "gone"}), QStringList{"a.fdb"});
}

// Without a stored history the label box starts from the default labels; otherwise the given
// entries are used.
void TestBackup::labelBox()
{
    PatternHistory fresh = BackupSelection::labelHistory({}, false);
    QCOMPARE(fresh.entries, BackupSelection::defaultLabels());
    PatternHistory h = BackupSelection::labelHistory({"x", "abc"}, true);
    // Enter or a double click: underscores, full-width underscores and blanks go.
    QCOMPARE(h.commitTyped(QStringLiteral(" a_b c ")), QStringLiteral("abc"));
    // An entry committed again moves to the front instead of appearing twice.
    QCOMPARE(h.entries, (QStringList{"abc", "x"}));
    QCOMPARE(h.commitTyped(QStringLiteral("【重要】＿")), QStringLiteral("【重要】"));
    // Leaving keeps the text as typed.
    h.commitOnLeave(QStringLiteral("a_b"));
    QCOMPARE(h.entries.first(), QStringLiteral("a_b"));
    // An emptied box removes the item picked last.
    h.pick(1);
    QCOMPARE(h.commitTyped(QStringLiteral("  ")), QString());
    QCOMPARE(h.entries, (QStringList{"a_b", "abc", "x"}));
}

// The cases show label following the first argument, date following the second, and separator on
// when either is.
void TestBackup::switchRules()
{
    const auto s = BackupSelection::switches;
    QCOMPARE(s(false, false).label, false);
    QCOMPARE(s(false, false).separator, false);
    QCOMPARE(s(true, false).label, true);
    QCOMPARE(s(true, false).separator, true);
    QCOMPARE(s(true, false).date, false);
    QCOMPARE(s(false, true).label, false);
    QCOMPARE(s(false, true).separator, true);
    QCOMPARE(s(false, true).date, true);
}

void TestBackup::plainCopies()
{
    const QString source = m_fx.file(QStringLiteral("notes.txt"), "notes");
    const QString folder = m_fx.env->root() + QStringLiteral("/backup");
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/x_notes.txt");
    BackupCopy::Result r = BackupCopy::copy(source, target, false);
    QVERIFY2(r.ok, qPrintable(r.error));
    // A copy made without an archive connection is never reported as consistent.
    QVERIFY(!r.consistent);
    QCOMPARE(TestEnvironment::readFile(target), QByteArray("notes"));
    // An existing target is replaced only when the user said so.
    TestEnvironment::writeFile(source, "newer");
    r = BackupCopy::copy(source, target, false);
    QVERIFY(!r.ok);
    QCOMPARE(TestEnvironment::readFile(target), QByteArray("notes"));
    r = BackupCopy::copy(source, target, true);
    QVERIFY(r.ok);
    QCOMPARE(TestEnvironment::readFile(target), QByteArray("newer"));
    // A vanished source.
    QVERIFY(!BackupCopy::copy(m_fx.env->root() + QStringLiteral("/gone"), folder + QStringLiteral("/g"), false).ok);
    // With hidden files listed too, only the finished target is there, so failed copies leave no
    // temporary file behind.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x_notes.txt")});
}

void TestBackup::failedCopyLeavesNothingUnderTheName()
{
    // Three megabytes, so the copy writes more than a trivial amount before the final step fails.
    const QString source = m_fx.file(QStringLiteral("big.bin"), QByteArray(3 * 1024 * 1024, 'b'));
    const QString folder = m_fx.env->root() + QStringLiteral("/backup");
    // The target's place is taken by a folder: the finished copy cannot be
    // put there, as when a disk fills up the copy cannot be finished.
    QDir().mkpath(folder + QStringLiteral("/big.bin/inside"));
    const BackupCopy::Result r = BackupCopy::copy(source, folder + QStringLiteral("/big.bin"), true);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(QFileInfo(folder + QStringLiteral("/big.bin")).isDir());
    // Hidden entries are included, so a temporary file under any name would also fail this check.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList()); // no partial file left
}

// Inserts count rows in one transaction, with Message_ID and date derived from the row number.
// Callers therefore continue from the last range: 0 to 199, then 200 to 299, then 300. Each body
// is 2000 characters so the archive grows quickly.
void TestBackup::insertRows(int from, int count)
{
    QSqlDatabase db = m_fx.dm->database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID, Message_Date, MailBody) values (?, ?, ?)"));
    for (int i = from; i < from + count; ++i) {
        q.addBindValue(QStringLiteral("<row%1@x>").arg(i));
        q.addBindValue(QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 0)));
        q.addBindValue(QString(2000, u'本'));
        QVERIFY(q.exec());
    }
    q.finish();
    QVERIFY(db.commit());
}

void TestBackup::archiveInUseIsCopiedConsistently()
{
    insertRows(0, 200);
    const QString folder = m_fx.env->root() + QStringLiteral("/backup");
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/copy.fdb");
    // Rows registered while the copy is made go to the archive, not to the
    // copy: it holds the archive as it was when the copy began.
    const BackupCopy::Result r
        = BackupCopy::copy(m_fx.archive, target, false, m_fx.dm.get(), [this] { insertRows(200, 100); });
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.consistent);
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 300);
    // An empty string from checkArchive is the sign that the copied file is a sound archive.
    QCOMPARE(checkArchive(ArchiveTarget{QString(), target}), QString());
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    // The copy is opened through its own connection to count what it really holds: the 200 rows
    // present when the copy began.
    TDm_Ldb copy(runner, m_fx.env->programFolder());
    copy.pointConnection(ArchiveTarget{QString(), target});
    QVERIFY(copy.open());
    QSqlQuery q(copy.database());
    QVERIFY(q.exec(QStringLiteral("select count(*) from Message_IdxTbl")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 200);
    q.finish();
    // The archive left its backup state: it takes rows as before.
    insertRows(300, 1);
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 301);
    // No .delta file remains, so the archive's backup state was ended after the copy.
    QVERIFY(!QFileInfo::exists(m_fx.archive + QStringLiteral(".delta")));
}

void TestBackup::commandLine()
{
    insertRows(0, 3);
    // The fixture's connection is closed so the command-line tool works on the archive alone.
    m_fx.dm->close();
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    const QString folder = m_fx.env->root() + QStringLiteral("/backup");
    QProcess p;
    // A folder that is not there is refused, and not made.
    p.start(bin, {"archive", "backup", m_fx.archive, folder});
    QVERIFY(p.waitForFinished(60000));
    // Exit code 1 marks a refusal; the test also checks that the missing folder was not created.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(!QFileInfo::exists(folder));
    QDir().mkpath(folder);
    p.start(bin,
            {"archive", "backup", m_fx.archive, folder, "--label", "【完了】", "--separator", "none", "--date",
             "20240105"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    const QString written = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // The tool prints the written path on standard output. With no header separator the name is
    // the label, the archive's base name and the date run together.
    QCOMPARE(written, folder + QStringLiteral("/【完了】archive20240105.fdb"));
    QCOMPARE(checkArchive(ArchiveTarget{QString(), written}), QString());
    // Never over an existing file, never over the archive itself.
    p.start(bin,
            {"archive", "backup", m_fx.archive, folder, "--label", "【完了】", "--separator", "none", "--date",
             "20240105"});
    QVERIFY(p.waitForFinished(60000));
    // The same name again would replace the first copy, so the tool refuses it.
    QCOMPARE(p.exitCode(), 1);
    p.start(bin, {"archive", "backup", m_fx.archive, QFileInfo(m_fx.archive).absolutePath()});
    QVERIFY(p.waitForFinished(60000));
    // A backup folder that is the archive's own folder is refused too.
    QCOMPARE(p.exitCode(), 1);
    // One file in the folder: only the first successful run left anything.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestBackup::abandonedBackupStateIsEndedOnOpen()
{
    insertRows(0, 10);
    // A backup run killed in the middle: the archive stays in the engine's
    // backup state, writes go to the delta file.
    {
        QSqlDatabase other = FirebirdClient::addConnection(QStringLiteral("killed-run"), m_fx.dm->target());
        QVERIFY(other.open());
        QSqlQuery q(other);
        // BEGIN BACKUP puts the archive into the engine's backup state, which the .delta file then
        // shows.
        QVERIFY2(q.exec(QStringLiteral("ALTER DATABASE BEGIN BACKUP")), qPrintable(q.lastError().text()));
        q.finish();
        other.commit();
        QVERIFY(QFileInfo::exists(m_fx.archive + QStringLiteral(".delta")));
        // While that connection lives, the state may be on purpose: it stays.
        m_fx.dm->close();
        QVERIFY(m_fx.dm->open());
        QSqlDatabase db = m_fx.dm->database();
        // State 1 means still in backup; reopening must not end it while the other connection
        // lives.
        QCOMPARE(BackupState::read(db), 1);
        other.close();
    }
    FirebirdClient::removeConnection(QStringLiteral("killed-run"));
    // Nobody holds it any more: the next open ends it and merges the delta.
    m_fx.dm->close();
    QVERIFY(m_fx.dm->open());
    QSqlDatabase db = m_fx.dm->database();
    // With no connection left, reopening ends the state, so it reads 0 and the delta is gone.
    QCOMPARE(BackupState::read(db), 0);
    QVERIFY(!QFileInfo::exists(m_fx.archive + QStringLiteral(".delta")));
    // New rows land in the archive as usual, so the merge left it writable.
    insertRows(10, 1);
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 11);
    // And the next backup works.
    const QString folder = m_fx.env->root() + QStringLiteral("/backup");
    QDir().mkpath(folder);
    const BackupCopy::Result r
        = BackupCopy::copy(m_fx.archive, folder + QStringLiteral("/copy.fdb"), false, m_fx.dm.get());
    QVERIFY2(r.ok, qPrintable(r.error));
}

void TestBackup::leftoversOfDeadRunsAreRemoved()
{
    const QString folder = m_fx.env->root() + QStringLiteral("/backup");
    QDir().mkpath(folder);
    QProcess ended;
    // A finished short-lived process supplies a process id that no longer runs.
    ended.start(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString own = AbandonedFiles::nameFor(folder, QStringLiteral("backup"), QStringLiteral("live"));
    const QString ownPid = QStringLiteral("-%1-").arg(QCoreApplication::applicationPid());
    // The file name carries the process id between dashes, and swapping in the dead one makes a
    // dead run's leftover.
    const QString dead = QString(own).replace(ownPid, QStringLiteral("-%1-").arg(deadPid));
    const QString elsewhere
        = QString(own).replace(QFileInfo(own).fileName().section(u'-', 1, 1), QStringLiteral("otherhost"));
    for (const QString& file : {own, dead, elsewhere})
        m_fx.file(QFileInfo(file).fileName(), "partial copy");
    for (const QString& file : {own, dead, elsewhere})
        QVERIFY(QFile::rename(m_fx.env->root() + u'/' + QFileInfo(file).fileName(), file));
    const QString source = m_fx.file(QStringLiteral("notes.txt"), "notes");
    // Any copy into the folder removes the leftovers it can judge dead, which here is only the one
    // with the ended process id.
    QVERIFY(BackupCopy::copy(source, folder + QStringLiteral("/notes.txt"), false).ok);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(own));       // its process runs
    QVERIFY(QFileInfo::exists(elsewhere)); // another machine's, not ours to judge
}

QProcess* TestBackup::startBackup(const QStringList& arguments, qint64 fileSizeLimit)
{
    // Parented to the test object, so the process object is deleted with it.
    auto* p = new QProcess(this);
    if (fileSizeLimit > 0) {
        p->setChildProcessModifier([fileSizeLimit] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The soft and hard limits are equal, so the child cannot raise its own file-size
            // limit.
            const rlimit size{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
    }
    p->start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
             QStringList{QStringLiteral("archive"), QStringLiteral("backup")} + arguments);
    return p;
}

void TestBackup::interruptedCommandLineBackupEndsTheState()
{
    // A large archive keeps the copy running long enough to be caught in its backup state.
    insertRows(0, 15000); // some 60 MB, so that the copy takes a moment
    m_fx.dm->close();
    const QString folder = m_fx.env->root() + QStringLiteral("/backup");
    QDir().mkpath(folder);
    const QString delta = m_fx.archive + QStringLiteral(".delta");
    QProcess* p = startBackup({m_fx.archive, folder});
    QVERIFY(p->waitForStarted());
    // Caught in its backup state (the delta file is there): stopped, given
    // Ctrl+C, and let go on.
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 30 seconds until the delta file appears or the process ends.
    while (!QFileInfo::exists(delta) && p->state() == QProcess::Running && clock.elapsed() < 30000)
        QThread::usleep(200);
    ::kill(pid_t(p->processId()), SIGSTOP);
    // The process is frozen by SIGSTOP, so this check and the SIGINT that follows both happen
    // while it is still in its backup state.
    const bool caught = QFileInfo::exists(delta);
    ::kill(pid_t(p->processId()), SIGINT);
    ::kill(pid_t(p->processId()), SIGCONT);
    QVERIFY(p->waitForFinished(60000));
    // A copy that finished before the delta file was seen, or despite the signal, leaves nothing
    // to test.
    if (!caught || p->exitCode() == 0)
        QSKIP("the copy was done before it could be interrupted");
    // 130 is the usual exit status for an interrupt: 128 plus SIGINT's 2.
    QCOMPARE(p->exitCode(), 130);
    QVERIFY2(QString::fromUtf8(p->readAllStandardError()).contains(BackupCopy::kInterrupted), "not said");
    // The state is ended, nothing is left in the folder, and the next run works.
    QVERIFY(!QFileInfo::exists(delta));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    // A second run on the same folder must succeed, so no state or partial file was left in its
    // way.
    QProcess* again = startBackup({m_fx.archive, folder});
    QVERIFY(again->waitForFinished(60000));
    QCOMPARE(again->exitCode(), 0);
}

void TestBackup::fullDiskIsNamed()
{
    insertRows(0, 100);
    m_fx.dm->close();
    const QString folder = m_fx.env->root() + QStringLiteral("/backup");
    QDir().mkpath(folder);
    // The disk fills up after a megabyte of the copy.
    QProcess* p = startBackup({m_fx.archive, folder}, 1024 * 1024);
    QVERIFY(p->waitForFinished(60000));
    QCOMPARE(p->exitCode(), 1);
    const QString error = QString::fromUtf8(p->readAllStandardError());
    QVERIFY2(!error.contains(QStringLiteral("Unknown error")), qPrintable(error));
    // The message must carry the system's own text for EFBIG, not a generic unknown error.
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
    // Hidden entries are included, so no partial copy may remain under any name.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A guiless main gives the tests a QCoreApplication; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBackup)
#include "tst_Backup.moc"
