/*
 * Tests how the archive controller connects a main window to its Firebird archive. Each test
 * writes a settings file naming a server and a database path, builds the window through open(),
 * and checks the title, the DBConnect action, the status bar and what the RecordingPrompt caught.
 * init gives every test a fresh TestEnvironment holding an empty archive with a non-ASCII file
 * name, and cleanup drops it after that test's windows are gone. The lock test checks that a
 * running window holds a lock file beside the archive until it closes.
 */
#include "app/ui/TFrmQuillet.h"
#include "archive/EmbeddedLock.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "frame/ui/MainActions.h"
#include "settings/ListFiles.h"
#include "support/RecordingPrompt.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

class TestArchiveController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any test's init creates an archive.
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void startupConnectsAndNamesTheArchive();
    void startupWithoutDatabaseLeavesConnectDisabled();
    void connectionCheckOkAndNg();
    void lockHeldWhileRunningAndReleasedAtClose();
    void verifyFromTheDBFilePage();

private:
    // Writes the settings file, then builds the window and its controller; each call rewrites the
    // file, so a second open in one test sees only its own host and path.
    std::unique_ptr<TFrmQuillet> open(const QString& host, const QString& path);

    std::unique_ptr<TestEnvironment> m_env;
    RecordingPrompt m_prompt;
    QString m_archive;
};

void TestArchiveController::init()
{
    // A new environment per test keeps settings, archives and lock files from one test out of the
    // next.
    m_env = std::make_unique<TestEnvironment>();
    // Clears the messages and queued answers the previous test left in the prompt.
    m_prompt = RecordingPrompt();
    m_archive = m_env->root() + QStringLiteral("/data/メール.fdb");
    QDir().mkpath(m_env->root() + QStringLiteral("/data"));
    // An empty string from createArchive means the archive was made; any other text is the error
    // and fails the test here.
    QCOMPARE(createArchive(ArchiveTarget{QString(), m_archive}), QString());
}

void TestArchiveController::cleanup()
{
    // Each test's windows are locals already destroyed by now, so the environment goes only after
    // nothing uses its files.
    m_env.reset();
}

std::unique_ptr<TFrmQuillet> TestArchiveController::open(const QString& host, const QString& path)
{
    const SettingsFolders f = m_env->folders();
    QDir().mkpath(f.individual);
    // Written before the window is constructed, so connectAtStartup finds Server and DBPath; with
    // an empty host the lock test sees emb_Flg set.
    TestEnvironment::writeFile(f.individual + QStringLiteral("/tallowin.ini"),
                               QStringLiteral("[MailDB]\nServer=%1\nDBPath=%2\n").arg(host, path).toUtf8());
    QuilletOptions options;
    options.prompt = &m_prompt;
    options.folders = f;
    options.programFolder = m_env->programFolder();
    options.programFile = QStringLiteral("tallowin");
    auto window = std::make_unique<TFrmQuillet>(options);
    (new ArchiveController(*window))->connectAtStartup();
    return window;
}

void TestArchiveController::startupConnectsAndNamesTheArchive()
{
    auto w = open(QString(), m_archive);
    // The title carries the archive's file name, and the same title is saved for the list files in
    // MyAppDataPath.
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallowin 管理 -- メール.fdb"));
    QCOMPARE(ListFiles::readFormTitle(w->state.MyAppDataPath), QStringLiteral("Tallowin 管理 -- メール.fdb"));
    QVERIFY(w->actions()->DBConnect->isEnabled());
    auto* controller = w->findChild<ArchiveController*>();
    QVERIFY(controller->database().isOpen());
    // close() returning true means the window accepted closing, and that also closes the
    // controller's database.
    QVERIFY(w->close());
    QVERIFY(!controller->database().isOpen());
}

void TestArchiveController::startupWithoutDatabaseLeavesConnectDisabled()
{
    auto w = open(QString(), QString());
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallowin 管理"));
    // With no database path nothing connects, so DBConnect stays disabled and no message is shown.
    QVERIFY(!w->actions()->DBConnect->isEnabled());
    QVERIFY(m_prompt.everything().isEmpty());
    QVERIFY(w->close());

    auto missing = open(QString(), m_env->root() + QStringLiteral("/nothing.fdb"));
    QCOMPARE(missing->windowTitle(), QStringLiteral("Tallowin 管理"));
    QVERIFY(!missing->actions()->DBConnect->isEnabled());
    QVERIFY(m_prompt.everything().isEmpty()); // no message box at start-up
    // A path that does not exist is reported only in status pane 2.
    QVERIFY(!missing->statusText(2).isEmpty());
}

void TestArchiveController::connectionCheckOkAndNg()
{
    auto w = open(QString(), QString());
    auto* controller = w->findChild<ArchiveController*>();
    controller->hostField()->setText(QStringLiteral("localhost"));
    controller->fileField()->setText(m_env->root() + QStringLiteral("/wrong.fdb"));
    // A check against a missing file reports NG and leaves the button usable for another try.
    controller->checkButton()->click();
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("Data Base 接続NG!!")});
    QVERIFY(controller->checkButton()->isEnabled());
    // The wrong path stays in the settings.
    QCOMPARE(w->state.Ldb_Path1, m_env->root() + QStringLiteral("/wrong.fdb"));
    QCOMPARE(w->state.Ldb_Host1, QStringLiteral("localhost"));

    // The browse button takes its path from the next queued file answer, and the dialog's filter
    // must offer .fdb files.
    m_prompt.fileAnswers = {m_archive};
    w->findChild<QPushButton*>(QStringLiteral("DBFileBrowse"))->click();
    QCOMPARE(controller->fileField()->text(), m_archive);
    QVERIFY(m_prompt.fileDialogs.first().contains(QStringLiteral("Firebird DBファイル (*.fdb)")));
    controller->checkButton()->click();
    QCOMPARE(m_prompt.informations.last(), QStringLiteral("Data Base 接続OK!!"));
    // The window started without a database, so a successful check leaves no connection open, yet
    // the new file name reaches the title.
    QVERIFY(!controller->database().isOpen());
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallowin 管理 -- メール.fdb"));
    QVERIFY(w->close());
}

void TestArchiveController::verifyFromTheDBFilePage()
{
    auto w = open(QString(), m_archive);
    auto* controller = w->findChild<ArchiveController*>();
    QCOMPARE(controller->verifyButton()->text(), QStringLiteral("アーカイブの検証"));
    // The verify button must live on the DB file page.
    QVERIFY(w->page(TFrmQuillet::DBFilePage)->isAncestorOf(controller->verifyButton()));
    controller->verifyButton()->click();
    QVERIFY2(m_prompt.errors.isEmpty(), qPrintable(m_prompt.errors.join(u'\n')));
    // An empty archive verifies with zero messages counted, and status pane 2 repeats the message.
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("アーカイブに問題はありません (0 通を確認しました)")});
    QCOMPARE(w->statusText(2), m_prompt.informations.first());
    QVERIFY(controller->verifyButton()->isEnabled());
    QVERIFY(controller->database().isOpen()); // connected again afterwards
    QVERIFY(w->close());
}

void TestArchiveController::lockHeldWhileRunningAndReleasedAtClose()
{
    // The lock file sits in the archive's own folder.
    const QString lockFile = m_env->root() + QStringLiteral("/data/Semafore");
    auto w = open(QString(), m_archive);
    QVERIFY(w->state.emb_Flg);
    QVERIFY(w->state.Semafore_Flg);
    QVERIFY(QFileInfo::exists(lockFile));
    EmbeddedLock second;
    // While the window runs, a second lock on the same archive must fail; after close the file is
    // gone and the lock can be taken.
    QVERIFY(!second.acquire(m_archive));
    QVERIFY(w->close());
    QVERIFY(!QFileInfo::exists(lockFile));
    QVERIFY(second.acquire(m_archive));
}

QTEST_MAIN(TestArchiveController)
#include "tst_ArchiveController.moc"
