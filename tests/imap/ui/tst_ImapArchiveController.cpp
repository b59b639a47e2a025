/*
 * GUI tests of the window's IMAP archive action against a real Dovecot. Each test drives the
 * account dialog through the controller's runDialog callable, setting it to fill fields and click
 * buttons. init() creates a fresh server, test environment, empty archive database and window with
 * subsystems attached, and cleanup() destroys them in reverse, so each slot starts with no saved
 * accounts and no stored messages. Outcomes are read from the RecordingPrompt's messages, the
 * archiveEnded signal, the saved accounts and a row count of Message_IdxTbl. The whole case is
 * skipped when Dovecot is not installed.
 */
#include "app/ui/Subsystems.h"
#include "archive/ArchiveListModel.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "frame/ui/MainActions.h"
#include "imap/ImapAccounts.h"
#include "imap/ImapTexts.h"
#include "imap/ui/ImapAccountDialog.h"
#include "imap/ui/ImapArchiveController.h"
#include "settings/AppSettings.h"
#include "support/Controls.h"
#include "support/DovecotTestServer.h"
#include "support/GuiTest.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTcpServer>

// The window's IMAP archive: the account dialog with the server's folders
// and their default ticks, the run on its own thread with a progress
// window that can cancel, the account kept for next time, and what a
// refused login says.
class TestImapArchiveController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void foldersAreTickedAndTheTickedOnesArchived();
    void cancelledRunKeepsWhatCameAndTheNextCompletes();
    void refusedLoginIsSaidInTheDialog();
    void silentServerHoldsNeitherDialogNorWindow();

private:
    // Fills the dialog's controls for the test server's account.
    void fillAccount(ImapAccountDialog& dialog, const QString& name, const QString& password);
    // Returns the captions of the list items whose tick state equals ticked.
    QStringList folderCaptions(ImapAccountDialog& dialog, bool ticked);
    // Delivers count messages with Message-IDs w<first> to w<first+count-1>.
    void deliver(const QString& folder, int count, int first);
    int rows();

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<DovecotTestServer> m_server;
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    Subsystems m_s;
    QString m_db;
};

void TestImapArchiveController::initTestCase()
{
    useProcessWideFirebirdLockFolder();
    if (!DovecotTestServer::available())
        QSKIP("Dovecot is not installed");
}

void TestImapArchiveController::init()
{
    m_server = std::make_unique<DovecotTestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    m_env = std::make_unique<TestEnvironment>();
    // Cleared so that prompts from an earlier slot are not counted.
    m_prompt = RecordingPrompt();
    m_db = m_env->root() + QStringLiteral("/archive.fdb");
    // createArchive returns an empty string on success.
    QCOMPARE(createArchive(ArchiveTarget{QString(), m_db}), QString());
    m_env->pointAtArchive(m_db);
    m_window = makeTestWindow(*m_env, m_prompt);
    m_s = attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_window->show();
}

void TestImapArchiveController::cleanup()
{
    if (m_window)
        m_window->close();
    // Teardown runs window, then environment, then server, the reverse of creation order.
    m_window.reset();
    m_env.reset();
    m_server.reset();
}

void TestImapArchiveController::fillAccount(ImapAccountDialog& dialog, const QString& name, const QString& password)
{
    control<QLineEdit>(dialog, "NameEdit")->setText(name);
    control<QLineEdit>(dialog, "HostEdit")->setText(QStringLiteral("127.0.0.1"));
    control<QComboBox>(dialog, "TlsBox")->setCurrentIndex(1); // STARTTLS
    // STARTTLS starts on the plain port and upgrades there.
    control<QSpinBox>(dialog, "PortSpin")->setValue(m_server->plainPort());
    control<QLineEdit>(dialog, "UserEdit")->setText(DovecotTestServer::kUser);
    control<QLineEdit>(dialog, "PasswordEdit")->setText(password);
    // The test CA lets the server's certificate verify.
    control<QLineEdit>(dialog, "CertificateEdit")->setText(m_server->caFile());
}

QStringList TestImapArchiveController::folderCaptions(ImapAccountDialog& dialog, bool ticked)
{
    QStringList out;
    const QListWidget* list = control<QListWidget>(dialog, "FolderList");
    for (int i = 0; i < list->count(); ++i) {
        // Comparing the checked state with ticked lets one loop serve both lists.
        if ((list->item(i)->checkState() == Qt::Checked) == ticked)
            out << list->item(i)->text();
    }
    return out;
}

void TestImapArchiveController::deliver(const QString& folder, int count, int first)
{
    // The first numbers passed per folder (0, 100, 200, 300, 400) keep every Message-ID distinct
    // across folders.
    for (int i = first; i < first + count; ++i)
        m_server->deliver(folder,
                          QStringLiteral("Message-ID: <w%1@imap.test>\r\nDate: Tue, 2 Jan 2024 10:00:00 +0900\r\n"
                                         "From: a@example.jp\r\nSubject: 件名 %1\r\n"
                                         "Content-Type: text/plain; charset=UTF-8\r\n\r\n本文 %1\r\n")
                              .arg(i)
                              .toUtf8());
}

int TestImapArchiveController::rows()
{
    QSqlQuery q(m_s.archive->database().database());
    q.exec(QStringLiteral("select count(*) from Message_IdxTbl"));
    q.next();
    const int n = q.value(0).toInt();
    // finish() releases the result set so the query does not hold it open against the run.
    q.finish();
    return n;
}

void TestImapArchiveController::foldersAreTickedAndTheTickedOnesArchived()
{
    // Expected later: 3 + 2 + 5 = 10 rows from INBOX, Sent and the folder ticked by hand, with
    // Trash's and Junk's 8 left out.
    deliver(QString(), 3, 0);
    deliver(QStringLiteral("Sent"), 2, 100);
    deliver(QStringLiteral("Trash"), 4, 200);
    deliver(QStringLiteral("Junk"), 4, 300);
    deliver(QStringLiteral("アーカイブ/2025"), 5, 400);
    QStringList ticked;
    QStringList unticked;
    m_s.imapArchive->runDialog = [&](ImapAccountDialog& dialog) {
        dialog.show();
        fillAccount(dialog, QStringLiteral("会社"), DovecotTestServer::kPassword);
        QTest::mouseClick(control<QPushButton>(dialog, "ListFoldersButton"), Qt::LeftButton);
        // Listing is asynchronous, so this waits up to 30 s for items.
        QTRY_VERIFY_WITH_TIMEOUT(control<QListWidget>(dialog, "FolderList")->count() > 0, 30000);
        // The captions are read before the manual tick, so they show the defaults.
        ticked = folderCaptions(dialog, true);
        unticked = folderCaptions(dialog, false);
        QListWidget* list = control<QListWidget>(dialog, "FolderList");
        for (int i = 0; i < list->count(); ++i) {
            // Only the folder that is unticked by default gets ticked here.
            if (list->item(i)->text() == QStringLiteral("アーカイブ/2025"))
                list->item(i)->setCheckState(Qt::Checked);
        }
        QTest::mouseClick(control<QPushButton>(dialog, "RunButton"), Qt::LeftButton);
    };
    // An open list shows what came in.
    m_window->actions()->DBConnect->trigger();
    QVERIFY(m_s.archive->database().isListOpen());
    // The spy is created before the trigger so that it catches an end that comes quickly.
    QSignalSpy ended(m_s.imapArchive, &ImapArchiveController::archiveEnded);
    m_window->actions()->ArchiveFromImap->trigger();
    QCOMPARE(ticked, (QStringList{QStringLiteral("INBOX (受信トレイ)"), QStringLiteral("Sent (送信済み)")}));
    QVERIFY(unticked.contains(QStringLiteral("Trash (ごみ箱)")));
    QVERIFY(unticked.contains(QStringLiteral("Junk (迷惑メール)")));
    QVERIFY(unticked.contains(QStringLiteral("アーカイブ/2025")));
    // The run is either still on its thread or has already ended.
    QVERIFY(m_s.imapArchive->isRunning() || ended.count() == 1);
    // count() is checked first because wait() would miss a signal that has already been emitted.
    QVERIFY(ended.count() == 1 || ended.wait(60000));
    QCOMPARE(m_prompt.errors, QStringList());
    QCOMPARE(m_prompt.informations.size(), 1);
    QVERIFY2(m_prompt.informations.first().startsWith(QStringLiteral("127.0.0.1: 登録 10 通")),
             qPrintable(m_prompt.informations.first()));
    QCOMPARE(rows(), 10);
    QCOMPARE(m_s.archive->database().FDTbl1()->rowCount(), 10);
    QVERIFY(m_window->actions()->ArchiveFromImap->isEnabled());

    // The account was saved with its ticks, and is shown again next time.
    const std::optional<StoredImapAccount> saved
        = ImapAccounts::find(ImapAccounts::load(m_window->state.MyAppDataPath), QStringLiteral("会社"));
    QVERIFY(saved);
    // Saved folders are wire names without the captions' translations, including the one ticked by
    // hand.
    QCOMPARE(saved->folders,
             (QStringList{QStringLiteral("INBOX"), QStringLiteral("Sent"), QStringLiteral("アーカイブ/2025")}));
    QCOMPARE(saved->account.password, DovecotTestServer::kPassword);
    QCOMPARE(m_window->settings().imapAccount, QStringLiteral("会社"));
    // Adds w10 and w11 to INBOX; the second run must store just these two, making 12.
    deliver(QString(), 2, 10);
    QString shownHost;
    // The dialog opens filled from the saved account, and Run works without listing again.
    m_s.imapArchive->runDialog = [&](ImapAccountDialog& dialog) {
        shownHost = control<QLineEdit>(dialog, "HostEdit")->text();
        QTest::mouseClick(control<QPushButton>(dialog, "RunButton"), Qt::LeftButton);
    };
    m_window->actions()->ArchiveFromImap->trigger();
    QVERIFY(ended.count() == 2 || ended.wait(60000));
    QCOMPARE(shownHost, QStringLiteral("127.0.0.1"));
    QCOMPARE(rows(), 12);
}

void TestImapArchiveController::cancelledRunKeepsWhatCameAndTheNextCompletes()
{
    // 800 messages make a run long enough to cancel in the middle.
    deliver(QString(), 800, 0);
    StoredImapAccount stored;
    stored.name = QStringLiteral("大量");
    stored.account.host = QStringLiteral("127.0.0.1");
    stored.account.port = m_server->implicitPort();
    stored.account.user = DovecotTestServer::kUser;
    stored.account.password = DovecotTestServer::kPassword;
    stored.account.caFile = m_server->caFile();
    // Saved before the trigger so the dialog opens filled and can run straight away.
    QVERIFY(ImapAccounts::save(m_window->state.MyAppDataPath, {stored}));
    m_s.imapArchive->runDialog = [](ImapAccountDialog& dialog) {
        QTest::mouseClick(control<QPushButton>(dialog, "RunButton"), Qt::LeftButton);
    };
    QSignalSpy ended(m_s.imapArchive, &ImapArchiveController::archiveEnded);
    m_window->actions()->ArchiveFromImap->trigger();
    // Cancelled once the first messages are in: the window's thread is free
    // to show the progress and hear the cancel while the run goes on.
    QProgressDialog* progress = control<QProgressDialog>(m_window, "ImapProgress");
    QTRY_VERIFY_WITH_TIMEOUT(progress->labelText().contains(QStringLiteral("INBOX: ")) && progress->value() > 0, 30000);
    // The progress dialog's only push button is its cancel.
    QTest::mouseClick(control<QPushButton>(progress), Qt::LeftButton);
    QVERIFY(ended.count() == 1 || ended.wait(60000));
    const int kept = rows();
    QVERIFY2(kept > 0 && kept < 800, qPrintable(QString::number(kept)));
    // A cancelled run still reports once.
    QCOMPARE(m_prompt.informations.size(), 1);

    m_window->actions()->ArchiveFromImap->trigger();
    QVERIFY(ended.count() == 2 || ended.wait(120000));
    QCOMPARE(rows(), 800);
    // The second run registers only what the first left out: if 300 were kept, it says 登録 500 通.
    QVERIFY2(m_prompt.informations.last().startsWith(QStringLiteral("127.0.0.1: 登録 %1 通").arg(800 - kept)),
             qPrintable(m_prompt.informations.last()));
}

void TestImapArchiveController::refusedLoginIsSaidInTheDialog()
{
    QString status;
    bool ran = false;
    m_s.imapArchive->runDialog = [&](ImapAccountDialog& dialog) {
        dialog.show();
        fillAccount(dialog, QStringLiteral("間違い"), QStringLiteral("wrong"));
        QTest::mouseClick(control<QPushButton>(dialog, "ListFoldersButton"), Qt::LeftButton);
        QLabel* label = control<QLabel>(dialog, "StatusLabel");
        // The refusal appears in the dialog's status label; no prompt is raised.
        QTRY_VERIFY_WITH_TIMEOUT(label->text().startsWith(QStringLiteral("ログインできません")), 30000);
        status = label->text();
        // The button is enabled again after the failure, so the user can try again.
        QVERIFY(control<QPushButton>(dialog, "ListFoldersButton")->isEnabled());
        // Without a name nothing is saved, and the run does not start.
        control<QLineEdit>(dialog, "NameEdit")->clear();
        QTest::mouseClick(control<QPushButton>(dialog, "RunButton"), Qt::LeftButton);
        // ran is true only if Run closed the dialog.
        ran = !dialog.isVisible();
        QCOMPARE(label->text(), ImapTexts::kNoName);
    };
    m_window->actions()->ArchiveFromImap->trigger();
    QVERIFY(!ran);
    QVERIFY(!m_s.imapArchive->isRunning());
    QVERIFY(ImapAccounts::load(m_window->state.MyAppDataPath).isEmpty());
    QVERIFY(m_prompt.everything().isEmpty());
}

// A server that takes the connection and never says a word: closing the
// dialog, 中止 and quitting each let go of it at once, not after the
// minute's timeout.
void TestImapArchiveController::silentServerHoldsNeitherDialogNorWindow()
{
    // It listens but never writes, so the client waits for a greeting that never comes.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    StoredImapAccount stored;
    stored.name = QStringLiteral("無言");
    stored.account.host = QStringLiteral("127.0.0.1");
    stored.account.port = silent.serverPort();
    // Plain connection, which is allowed here because the host is loopback.
    stored.account.tls = ImapAccount::Tls::None;
    stored.account.user = QStringLiteral("user");
    stored.account.password = QStringLiteral("password");
    QVERIFY(ImapAccounts::save(m_window->state.MyAppDataPath, {stored}));

    // The folder list asked for, and the dialog closed before the answer.
    QElapsedTimer took;
    m_s.imapArchive->runDialog = [&](ImapAccountDialog& dialog) {
        dialog.show();
        QTest::mouseClick(control<QPushButton>(dialog, "ListFoldersButton"), Qt::LeftButton);
        // The pause leaves the folder request waiting on the silent server when the dialog closes.
        QTest::qWait(300);
        took.start();
    };
    m_window->actions()->ArchiveFromImap->trigger();

    // A run, cancelled while it waits for the greeting.
    m_s.imapArchive->runDialog = [](ImapAccountDialog& dialog) {
        QTest::mouseClick(control<QPushButton>(dialog, "RunButton"), Qt::LeftButton);
    };
    QSignalSpy ended(m_s.imapArchive, &ImapArchiveController::archiveEnded);
    m_window->actions()->ArchiveFromImap->trigger();
    // By now the run is waiting for the server's greeting.
    QTest::qWait(300);
    took.restart();
    QTest::mouseClick(control<QPushButton>(control<QProgressDialog>(m_window, "ImapProgress")), Qt::LeftButton);
    QVERIFY(ended.count() == 1 || ended.wait(10000));
    // A tenth of a second here; before, the minute's timeout.
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));

    // Quit while a run waits on it.
    m_window->actions()->ArchiveFromImap->trigger();
    // The third run is still waiting when the window is closed.
    QVERIFY(m_s.imapArchive->isRunning());
    QTest::qWait(300);
    took.restart();
    m_window->close();
    // Destroying the window must let go of the waiting run within 5 s; cleanup then finds m_window
    // empty.
    m_window.reset();
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
}

TALLOWIN_GUI_TEST_MAIN(TestImapArchiveController)
#include "tst_ImapArchiveController.moc"
