// Starts the real program, under a file name of its own so that the test
// never meets a copy the user is running.
#include "archive/ArchiveTarget.h"
#include "archive/DefaultArchive.h"
#include "archive/FirebirdClient.h"
#include "settings/IniFile.h"
#include "settings/ListFiles.h"
#include "settings/SettingsFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

// Each test runs the built program in a child process, watching only its exit status, its files
// and the ini it leaves.
class TestProgramStart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void secondStartEndsAndFirstKeepsRunning();
    void crashLeavesNothingThatBlocksTheNextStart();
    void terminationClosesLikeTheWindow();
    void opensConfiguredArchiveAndReleasesItAtClose();
    void firstStartMakesArchiveAndSettings();
    void htmlMailAsRootKeepsTheWindow();

private:
    // Started as the menu starts it; sandboxSwitch false: without the
    // variable that lets the web view run as root.
    QProcess* start(const QStringList& arguments = {}, bool sandboxSwitch = true);
    // Returns true once the work folder exists. It tries at most 200 times at 50 ms, about 10
    // seconds, and returns false early if the process has ended.
    bool waitUntilUp(QProcess& process);
    QString workFolder() const { return m_appData + QStringLiteral("/mail_dat"); }

    std::unique_ptr<TestEnvironment> m_env;
    QString m_program;
    // The processes have no parent and are owned through this list; cleanup kills any still
    // running and deletes each.
    QList<QProcess*> m_running;
    QString m_appData;
};

void TestProgramStart::initTestCase()
{
    // Runs once so that this process and the programs it starts share one Firebird lock folder.
    useProcessWideFirebirdLockFolder();
}

void TestProgramStart::init()
{
    m_env = std::make_unique<TestEnvironment>();
    const QString binDir = qEnvironmentVariable("TALLOWIN_BIN_DIR");
    QVERIFY2(!binDir.isEmpty(), "TALLOWIN_BIN_DIR names the folder of the built program");
    // The copy's name carries this test's process id, so two test runs at once never share one
    // program file.
    m_program = m_env->programFolder() + QStringLiteral("tallowin-test-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(QFile::copy(binDir + QStringLiteral("/tallowin"), m_program));
    // The copy's result is not checked; the program is expected to start whether or not this image
    // file is present.
    QFile::copy(binDir + QStringLiteral("/Tallowin.jpg"), m_env->programFolder() + QStringLiteral("Tallowin.jpg"));
    // A start without settings makes the user's own (and an archive).
    m_appData = m_env->folders().individual;
}

void TestProgramStart::cleanup()
{
    for (QProcess* p : m_running) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            // Waits up to 5 seconds after the kill so the environment's folders are not removed
            // while the child still has them open.
            p->waitForFinished(5000);
        }
        delete p;
    }
    m_running.clear();
    m_env.reset();
}

QProcess* TestProgramStart::start(const QStringList& arguments, bool sandboxSwitch)
{
    auto* process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create its window without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!sandboxSwitch)
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    process->setProcessEnvironment(env);
    // The child's stderr goes to the test's own stderr, so program warnings show in the test log.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(m_program, arguments);
    m_running << process;
    return process;
}

bool TestProgramStart::waitUntilUp(QProcess& process)
{
    // The work folder is made at the end of the window's creation.
    for (int i = 0; i < 200 && process.state() != QProcess::NotRunning; ++i) {
        if (QFileInfo(workFolder()).isDir())
            return true;
        QTest::qWait(50);
    }
    return false;
}

// The second start must end by itself with code 0 while the first keeps running.
void TestProgramStart::secondStartEndsAndFirstKeepsRunning()
{
    auto first = start();
    QVERIFY(waitUntilUp(*first));
    auto second = start();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);
}

void TestProgramStart::crashLeavesNothingThatBlocksTheNextStart()
{
    auto first = start();
    QVERIFY(waitUntilUp(*first));
    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(5000));
    // The work folder is removed by hand so that waitUntilUp on the next start sees only a folder
    // the new process made.
    QDir(workFolder()).removeRecursively();

    auto next = start();
    QVERIFY(waitUntilUp(*next));
    // The short wait catches a start that creates its work folder and then exits.
    QTest::qWait(300);
    QCOMPARE(next->state(), QProcess::Running);
}

void TestProgramStart::terminationClosesLikeTheWindow()
{
    auto program = start();
    QVERIFY(waitUntilUp(*program));
    // The splash's one-second wait comes before the window takes signals.
    QTest::qWait(1500);
    // terminate() sends SIGTERM; the normal exit and the removed work folder show the signal ran
    // the same close as the window.
    program->terminate();
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFileInfo::exists(workFolder()));
    const QString ini = configFilePath(m_appData, QFileInfo(m_program).fileName());
    IniFile settings;
    QVERIFY(settings.load(ini));
    // The window's geometry is stored as it closed (its first start's size).
    QVERIFY(settings.readInteger(QStringLiteral("Window"), QStringLiteral("Width"), 0) >= 640);
    QVERIFY(settings.hasKey(QStringLiteral("Condition"), QStringLiteral("ExpFileName")));
}

void TestProgramStart::opensConfiguredArchiveAndReleasesItAtClose()
{
    const QString archive = m_env->root() + QStringLiteral("/data/Tallowin.fdb");
    QDir().mkpath(m_env->root() + QStringLiteral("/data"));
    // createArchive returns an empty string on success; the empty server field means a local file.
    QCOMPARE(createArchive(ArchiveTarget{QString(), archive}), QString());
    m_appData = m_env->folders().individual;
    TestEnvironment::writeFile(configFilePath(m_appData, QFileInfo(m_program).fileName()),
                               QStringLiteral("[MailDB]\nServer=\nDBPath=%1\n").arg(archive).toUtf8());

    auto program = start();
    QVERIFY(waitUntilUp(*program));
    QTRY_COMPARE_WITH_TIMEOUT(ListFiles::readFormTitle(m_appData), QStringLiteral("Tallowin 管理 -- Tallowin.fdb"),
                              10000);
    // The Semafore file beside the archive exists only while the program holds it open, and close
    // must remove it.
    QVERIFY(QFileInfo::exists(m_env->root() + QStringLiteral("/data/Semafore")));
    QTest::qWait(1500);
    program->terminate();
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFileInfo::exists(m_env->root() + QStringLiteral("/data/Semafore")));
    QVERIFY(!QFileInfo::exists(workFolder()));
}

void TestProgramStart::firstStartMakesArchiveAndSettings()
{
    // Started as the menu entry starts it: no settings, no archive, no script.
    const QString archive = m_env->root() + QStringLiteral("/home/.local/share/Brenvale/Ledgerbox/Tallowin.fdb");
    QVERIFY(!QFileInfo::exists(m_env->folders().individual));
    // The default path is derived from the environment's root, so the archive is made inside the
    // test's own tree.
    QCOMPARE(defaultArchivePath(), archive);
    auto program = start();
    QVERIFY(waitUntilUp(*program));
    QTRY_COMPARE_WITH_TIMEOUT(ListFiles::readFormTitle(m_appData), QStringLiteral("Tallowin 管理 -- Tallowin.fdb"),
                              10000);
    QTest::qWait(1500);
    program->terminate();
    QVERIFY(program->waitForFinished(10000));
    IniFile settings;
    QVERIFY(settings.load(configFilePath(m_appData, QFileInfo(m_program).fileName())));
    QCOMPARE(settings.readString(QStringLiteral("MailDB"), QStringLiteral("DBPath"), QString()), archive);

    // The second start uses what the first made.
    QVERIFY(QFile::remove(QDir(m_appData).filePath(QStringLiteral("$FormTitle.txt"))));
    auto again = start();
    QVERIFY(waitUntilUp(*again));
    QTRY_COMPARE_WITH_TIMEOUT(ListFiles::readFormTitle(m_appData), QStringLiteral("Tallowin 管理 -- Tallowin.fdb"),
                              10000);
    QTest::qWait(1500);
    again->terminate();
    QVERIFY(again->waitForFinished(10000));
    // Checked last: this process's engine keeps a file it opened to itself.
    QCOMPARE(checkArchive(ArchiveTarget{QString(), archive}), QString());
}

void TestProgramStart::htmlMailAsRootKeepsTheWindow()
{
    // Only root meets the web view's refusal, so the test is skipped for any other user.
    if (geteuid() != 0)
        QSKIP("only the root user meets the web view's refusal");
    const QString mail = m_env->root() + QStringLiteral("/html.eml");
    TestEnvironment::writeFile(mail,
                               "From: a@x.jp\r\nSubject: html\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n"
                               "<p>HTML</p>\r\n");
    // The mail file is passed as an argument, and the sandbox variable is removed so the web view
    // faces the root refusal.
    auto program = start({mail}, false);
    QVERIFY(waitUntilUp(*program));
    // The view is made with the first HTML mail, shown once the window is up.
    QTest::qWait(5000);
    // Still running after the wait shows the refusal did not end the program.
    QCOMPARE(program->state(), QProcess::Running);
    program->terminate();
    QVERIFY(program->waitForFinished(10000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
}

QTEST_GUILESS_MAIN(TestProgramStart)
#include "tst_ProgramStart.moc"
