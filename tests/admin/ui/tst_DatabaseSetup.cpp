/*
 * Tests for the database setup dialog, TDBSetFrm, opened by the DBFileSet command against two real
 * embedded archives and a temporary services file. Before firing the command, runDialog hands the
 * controller a callback that acts on the dialog, so each test presses the dialog's buttons and
 * then checks the result. The results checked are the window state, the open archive, the lock
 * file beside each archive, the window title and the stored form title. Messages and questions go
 * to m_prompt, whose canned file paths and answers stand in for the user. The services file tests
 * are data-driven and check both the dialog's label and the bytes written.
 */
#include "admin/ServicesFile.h"
#include "admin/ui/DatabaseSetupController.h"
#include "admin/ui/TDBSetFrm.h"
#include "app/ui/Subsystems.h"
#include "app/ui/TFrmQuillet.h"
#include "archive/EmbeddedLock.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "frame/ui/MainActions.h"
#include "reading/ui/ReadingController.h"
#include "settings/ListFiles.h"
#include "support/Controls.h"
#include "support/GuiTest.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// "DB設定" on real embedded archives, and the services file.
class TestDatabaseSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void okWithoutAChangeRetakesTheLock();
    void okMovesToAnotherArchive();
    void wholePathShows();
    void folderHeldElsewhereBringsTheOldSettingsBack();
    void fileThatCannotBeOpened();
    void newFileNamedInTheDialogBecomesAnArchive();
    void cancelReopens();
    void oldStructureIsConvertedOnlyAfterYes();
    void servicesFile_data();
    void servicesFile();
    void servicesFileNotWritable();

private:
    // Stores the callback on the controller, then fires the DB設定 command. The controller calls the
    // callback with the dialog, so the test's clicks and checks run while the command is being
    // handled.
    void runDialog(const std::function<void(TDBSetFrm&)>& inDialog);
    // Path of the lock file that EmbeddedLock keeps for an archive. The tests expect it to exist
    // only beside the archive in use.
    QString lockIn(const QString& archive) const { return EmbeddedLock::lockFilePath(archive); }

    std::unique_ptr<TestEnvironment> m_env;
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    ArchiveController* m_archive = nullptr;
    DatabaseSetupController* m_setup = nullptr;
    QString m_first;
    QString m_second;
    QString m_services;
};

void TestDatabaseSetup::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompt = RecordingPrompt();
    m_first = m_env->root() + QStringLiteral("/a/archive.fdb");
    m_second = m_env->root() + QStringLiteral("/b/other.fdb");
    // Two archives in separate folders, so that moving between them also moves the lock.
    for (const QString& path : {m_first, m_second}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QCOMPARE(createArchive(ArchiveTarget{QString(), path}), QString());
    }
    m_services = m_env->root() + QStringLiteral("/services");
    // Begins with a gds-db line, so the port counts as registered unless a test rewrites the file.
    TestEnvironment::writeFile(m_services, "ssh             22/tcp\ngds-db          3050/tcp        gds_db\n");
    m_env->pointAtArchive(m_first);
    m_window = makeTestWindow(*m_env, m_prompt);
    const Subsystems s = attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_archive = s.archive;
    m_setup = s.databaseSetup;
    // Points registration at the test's own copy of the services file.
    m_setup->servicesPath = m_services;
    // The window holds the lock on the first archive from the start.
    QVERIFY(m_window->state.Semafore_Flg);
}

void TestDatabaseSetup::cleanup()
{
    m_window->close();
    m_window.reset();
    m_env.reset();
}

void TestDatabaseSetup::runDialog(const std::function<void(TDBSetFrm&)>& inDialog)
{
    m_setup->runDialog = inDialog;
    m_window->actions()->DBFileSet->trigger();
}

void TestDatabaseSetup::okWithoutAChangeRetakesTheLock()
{
    // OK with the path unchanged keeps the lock and the open archive without any message. The
    // stored form title names the file, not its folder.
    runDialog([](TDBSetFrm& d) { control<QPushButton>(d, "OkButton")->click(); });
    QVERIFY(m_window->state.Semafore_Flg);
    QVERIFY(m_archive->semafore().held());
    QVERIFY(QFileInfo::exists(lockIn(m_first)));
    QVERIFY(m_archive->database().isOpen());
    QVERIFY(m_prompt.everything().isEmpty());
    QCOMPARE(ListFiles::readFormTitle(m_window->state.MyAppDataPath), QStringLiteral("Tallowin 管理 -- archive.fdb"));
}

void TestDatabaseSetup::okMovesToAnotherArchive()
{
    runDialog([this](TDBSetFrm& d) {
        // The field starts with the current archive's full path.
        QCOMPARE(control<QLineEdit>(d, "FileEdit")->text(), m_first);
        control<QLineEdit>(d, "FileEdit")->setText(m_second);
        control<QPushButton>(d, "OkButton")->click();
    });
    QCOMPARE(m_window->state.Ldb_Path1, m_second);
    QCOMPARE(m_archive->database().target().path, m_second);
    QVERIFY(m_archive->database().isOpen());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tallowin 管理 -- other.fdb"));
    // After the move, a lock file exists only beside the second archive.
    QVERIFY(!QFileInfo::exists(lockIn(m_first)));
    QVERIFY(QFileInfo::exists(lockIn(m_second)));
    QVERIFY(m_window->actions()->DBConnect->isEnabled());
    QCOMPARE(ListFiles::readFormTitle(m_window->state.MyAppDataPath), QStringLiteral("Tallowin 管理 -- other.fdb"));
}

// A long path is read from its end, where the file's name is: the field
// shows all of it, and a path chosen with "…" too.
void TestDatabaseSetup::wholePathShows()
{
    const QString deep = m_env->root() + QStringLiteral("/アーカイブ/営業部/archive-2026.fdb");
    m_prompt.fileAnswers = {deep};
    runDialog([&](TDBSetFrm& d) {
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* field = control<QLineEdit>(d, "FileEdit");
        // The path counts as shown when the field's text is the path and the field is wider than
        // the path plus one average character, so nothing is cut off.
        const auto shows = [field](const QString& path) {
            return field->text() == path
                && field->width()
                > field->fontMetrics().horizontalAdvance(path) + field->fontMetrics().averageCharWidth();
        };
        QVERIFY(shows(m_first));
        // The browse button takes its path from fileAnswers; processEvents lets the field lay out
        // the new text before it is measured.
        control<QPushButton>(d, "BrowseButton")->click();
        QApplication::processEvents();
        QVERIFY(shows(deep));
        // Widening the dialog for a long path must not push it past the screen.
        QVERIFY(d.frameGeometry().width() <= d.screen()->availableGeometry().width());
        control<QPushButton>(d, "CloseButton")->click();
    });
}

void TestDatabaseSetup::folderHeldElsewhereBringsTheOldSettingsBack()
{
    // A lock on the second archive held from outside makes the move fail.
    EmbeddedLock otherProgram;
    QVERIFY(otherProgram.acquire(m_second));
    runDialog([this](TDBSetFrm& d) {
        control<QLineEdit>(d, "FileEdit")->setText(m_second);
        control<QPushButton>(d, "OkButton")->click();
        // On refusal, the dialog field, the state, the lock and the open archive all go back to
        // the first archive.
        QCOMPARE(control<QLineEdit>(d, "FileEdit")->text(), m_first); // shown again in the dialog
    });
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("他のアクセスがあります、設定をもどします")});
    QCOMPARE(m_window->state.Ldb_Path1, m_first);
    QVERIFY(m_window->state.Semafore_Flg);
    QVERIFY(m_archive->semafore().held());
    QCOMPARE(m_archive->database().target().path, m_first);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tallowin 管理 -- archive.fdb"));
}

void TestDatabaseSetup::fileThatCannotBeOpened()
{
    runDialog([this](TDBSetFrm& d) {
        // The folder does not exist, so the archive cannot open, the title falls back and
        // DBConnect is disabled.
        control<QLineEdit>(d, "FileEdit")->setText(m_env->root() + QStringLiteral("/none/missing.fdb"));
        control<QPushButton>(d, "OkButton")->click();
    });
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("Mail LDBに接続できません")});
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Mail DB"));
    QVERIFY(!m_window->actions()->DBConnect->isEnabled());
    // The new values stay, to be stored at exit.
    QCOMPARE(m_window->state.Ldb_Path1, m_env->root() + QStringLiteral("/none/missing.fdb"));
}

void TestDatabaseSetup::newFileNamedInTheDialogBecomesAnArchive()
{
    // A name typed into the file chooser that no file has yet.
    const QString fresh = m_env->root() + QStringLiteral("/新規/2027.fdb");
    // The chooser answers with a path that has no file yet, and the question about creating it is
    // answered yes.
    m_prompt.fileAnswers = {fresh};
    m_prompt.answers = {Prompt::Answer::Yes};
    runDialog([](TDBSetFrm& d) {
        QCOMPARE(control<QLineEdit>(d, "HostEdit")->text(), QString());
        control<QPushButton>(d, "BrowseButton")->click();
        control<QPushButton>(d, "OkButton")->click();
    });
    QCOMPARE(m_prompt.questions.size(), 1);
    QVERIFY(m_prompt.questions.first().contains(fresh));
    // An empty result from checkArchive shows that a real archive was made at the new path, which
    // is then opened and locked.
    QCOMPARE(checkArchive(ArchiveTarget{QString(), fresh}), QString());
    QCOMPARE(m_window->state.Ldb_Path1, fresh);
    QVERIFY(m_archive->database().isOpen());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Tallowin 管理 -- 2027.fdb"));
    QVERIFY(QFileInfo::exists(lockIn(fresh)));
    QVERIFY(m_prompt.informations.isEmpty() && m_prompt.errors.isEmpty());

    // A file that cannot be made keeps the dialog open and says why.
    const QString impossible = m_env->root() + QStringLiteral("/services/x.fdb"); // under a file
    m_prompt.answers = {Prompt::Answer::Yes};
    bool stillOpen = false;
    runDialog([&](TDBSetFrm& d) {
        control<QLineEdit>(d, "FileEdit")->setText(impossible);
        control<QPushButton>(d, "OkButton")->click();
        // Read before Close: after the failed OK the dialog has not been accepted.
        stillOpen = d.outcome() != TDBSetFrm::Outcome::Accepted;
        control<QPushButton>(d, "CloseButton")->click();
    });
    QVERIFY(stillOpen);
    QCOMPARE(m_prompt.errors.size(), 1);
    QVERIFY(m_prompt.errors.first().startsWith(QStringLiteral("アーカイブを作成できません")));
    // The failed attempt leaves the archive that was chosen before.
    QCOMPARE(m_window->state.Ldb_Path1, fresh);
}

void TestDatabaseSetup::cancelReopens()
{
    // The archive is closed first so that Cancel has something to reopen, and the typed m_second
    // is thrown away.
    m_archive->database().close();
    runDialog([this](TDBSetFrm& d) {
        control<QLineEdit>(d, "FileEdit")->setText(m_second);
        control<QPushButton>(d, "CancelButton")->click();
        QCOMPARE(control<QLineEdit>(d, "FileEdit")->text(), m_first);
    });
    QCOMPARE(m_window->state.Ldb_Path1, m_first);
    QVERIFY(m_archive->database().isOpen());
    QVERIFY(m_window->actions()->DBConnect->isEnabled());
    QVERIFY(m_prompt.everything().isEmpty());

    // Nothing to reopen: the server message.
    m_archive->database().close();
    // With the file moved away, Cancel has nothing to reopen; the file is put back before the test
    // ends.
    QFile::rename(m_first, m_first + QStringLiteral(".away"));
    runDialog([](TDBSetFrm& d) { control<QPushButton>(d, "CancelButton")->click(); });
    QCOMPARE(m_prompt.informations,
             QStringList{QStringLiteral("ＤＢサーバーに接続できません。ＤＢサーバーが停止している可能性があります")});
    QVERIFY(!m_window->actions()->DBConnect->isEnabled());
    QFile::rename(m_first + QStringLiteral(".away"), m_first);
}

void TestDatabaseSetup::oldStructureIsConvertedOnlyAfterYes()
{
    // The archive reports the on-disk structure that is converted.
    m_archive->database().setOdsProbe([] { return std::optional<TDm_Ldb::OdsVersion>(TDm_Ldb::OdsVersion{13, 0}); });
    // No leaves the structure as it is and the archive open, with no message.
    m_prompt.answers = {Prompt::Answer::No};
    runDialog([this](TDBSetFrm& d) {
        control<QLineEdit>(d, "FileEdit")->setText(m_second);
        control<QPushButton>(d, "OkButton")->click();
    });
    QCOMPARE(m_prompt.questions.size(), 1);
    QVERIFY2(m_prompt.questions.first().startsWith(QStringLiteral("【データベース名】：\r\n")),
             qPrintable(m_prompt.questions.first()));
    QVERIFY(m_prompt.questions.first().endsWith(QStringLiteral("\r\nFirebird 5.0 バージョンに更新しますか?")));
    QVERIFY(m_prompt.informations.isEmpty());
    QVERIFY(m_archive->database().isOpen());
    // Yes: the upgrade tool runs, then the archive opens again.
    m_prompt.answers = {Prompt::Answer::Yes};
    runDialog([this](TDBSetFrm& d) {
        control<QLineEdit>(d, "FileEdit")->setText(m_first);
        control<QPushButton>(d, "OkButton")->click();
    });
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("更新完了しました")});
    QVERIFY(m_archive->database().isOpen());
    QCOMPARE(m_archive->database().target().path, m_first);
}

void TestDatabaseSetup::servicesFile_data()
{
    // Each row gives the services file content, the label the dialog should show and whether the
    // register button should be visible.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("button");
    QTest::newRow("Debian's alias") << QByteArray("gds-db 3050/tcp gds_db\n") << "gds_db(3050) 登録されています"
                                    << false;
    // Any line naming gds_db counts, even a comment written in capitals.
    QTest::newRow("a comment counts") << QByteArray("# GDS_DB was here\n") << "gds_db(3050) 登録されています" << false;
    // This content has no final line break, so registration adds one first: ssh 22/tcp, a newline,
    // the registration line, then a newline.
    QTest::newRow("missing") << QByteArray("ssh 22/tcp") << "登録ボタンをクリックしてください" << true;
}

void TestDatabaseSetup::servicesFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, label);
    QFETCH(bool, button);
    TestEnvironment::writeFile(m_services, content);
    runDialog([&](TDBSetFrm& d) {
        d.show();
        QCOMPARE(control<QLabel>(d, "ServiceLabel")->text(), label);
        QCOMPARE(control<QPushButton>(d, "RegisterButton")->isVisible(), button);
        if (button) {
            control<QPushButton>(d, "RegisterButton")->click();
            QCOMPARE(control<QLabel>(d, "ServiceLabel")->text(), QStringLiteral("gds_db(3050) 登録済み"));
            QVERIFY(!control<QPushButton>(d, "RegisterButton")->isVisible());
        }
        control<QPushButton>(d, "CloseButton")->click();
    });
    // Only a registration changes the file; otherwise it must match the bytes written, byte for
    // byte.
    if (button)
        QCOMPARE(TestEnvironment::readFile(m_services),
                 content + "\n" + ServicesFile::kRegistrationLine.toUtf8() + "\n");
    else
        QCOMPARE(TestEnvironment::readFile(m_services), content);
}

void TestDatabaseSetup::servicesFileNotWritable()
{
    TestEnvironment::writeFile(m_services, "ssh 22/tcp\n");
    // The file stays read-only while readOnly lives, so the registration write fails.
    ReadOnlyFile readOnly(m_services);
    QVERIFY(readOnly.active());
    runDialog([](TDBSetFrm& d) {
        control<QPushButton>(d, "RegisterButton")->click();
        control<QPushButton>(d, "CloseButton")->click();
    });
    // The failed write gives one message and leaves the file unregistered.
    QCOMPARE(m_prompt.informations,
             QStringList{QStringLiteral("この操作はプログラムを管理モードで起動後実行してください")});
    QCOMPARE(ServicesFile::check(m_services), ServicesFile::State::NotRegistered);
    // No services file at all: nothing is said or written.
    QCOMPARE(ServicesFile::registerService(m_env->root() + QStringLiteral("/none")), ServicesFile::Outcome::NoFile);
}

QTEST_MAIN(TestDatabaseSetup)
#include "tst_DatabaseSetup.moc"
