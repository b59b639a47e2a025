/*
 * Drives the mail sender mode of the main window through its widgets, as a user would, and checks
 * the recipient list, the composition panel, the attachment panel and the two send pages. Before
 * each test, init builds a fresh TestEnvironment, creates an empty archive database in it and
 * opens a window; cleanup closes the window and drops both. Dialogs go to a RecordingPrompt: its
 * queued answers supply the user's replies, and its lists record every message and question shown.
 * The desktop editor is an EditingShell that writes a given replacement into the file it is asked
 * to open. Tests that check storage close the window, read the files in the individual folder, and
 * call openWindow again to see what a new run reads back.
 */
#include "admin/ui/BackupController.h"
#include "app/ui/Subsystems.h"
#include "app/ui/TFrmQuillet.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "frame/ui/MainActions.h"
#include "platform/OutlookAutomation.h"
#include "reading/ui/ReadingController.h"
#include "sender/PassCode.h"
#include "sender/SmtpClient.h"
#include "sender/ui/CompositionPanel.h"
#include "sender/ui/DirectSendPage.h"
#include "sender/ui/MailerSendPage.h"
#include "sender/ui/RecipientPanel.h"
#include "sender/ui/SenderAttachmentPanel.h"
#include "sender/ui/SenderController.h"
#include "settings/AppSettings.h"
#include "support/Controls.h"
#include "support/GuiTest.h"
#include "support/SmtpTestServer.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <tuple>

namespace {

// The desktop's editor, played by the test: it rewrites the file it is given.
// An Outlook that is there but never answers: enough for the choice rules.
class PresentOutlook final : public Outlook::ApplicationSource
{
public:
    // Both lookups return null, so no application object is ever obtained; the test uses this
    // class only so that an Outlook source is set when the mail client is chosen.
    std::shared_ptr<Outlook::SendingApplication> getActiveObject(const QString&) override { return nullptr; }
    std::shared_ptr<Outlook::SendingApplication> createObject(const QString&) override { return nullptr; }
};

// Installed as the sender's shell in openWindow. Each call records the path; unless canStart is
// false, it also overwrites that file with replacement and reports success, so the editor round
// trip runs without a real program.
class EditingShell final : public Shell
{
public:
    // Bytes written as they are into the opened file; a test sets them before it clicks the edit
    // button.
    QByteArray replacement;
    // Every path passed in, in call order, including calls made while canStart is false.
    QStringList opened;
    // When false, the call still records the path but leaves the file untouched and returns false,
    // like an editor that could not start.
    bool canStart = true;
    bool openAndWait(const QString& path) override
    {
        opened << path;
        if (!canStart)
            return false;
        TestEnvironment::writeFile(path, replacement);
        return true;
    }
};

// Returns only the ticked entries; entries() returns every entry, ticked or not.
QStringList ticked(const RecipientPanel* p)
{
    return p->tickedEntries();
}

} // namespace

// The sender mode in the main window: the recipient list, the composition
// and the attachments, kept across the mode and stored at close.
class TestSenderController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, unlike init, which runs before each one.
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void entersAndLeavesTheMode();
    void addsTicksAndMovesRecipients();
    void ownAddressIsProtected();
    void loadsSavesAndEditsTheList();
    void composesBodyAndAttachments();
    void fontBarActsOnTheBodyInSenderMode();
    void buttonsHideAsTheRowNarrows();
    void everythingIsKeptAndStored();
    // Supplies the rows for ticksMatchEntriesByPosition; QtTest runs that test once per row.
    void ticksMatchEntriesByPosition_data();
    void ticksMatchEntriesByPosition();
    void directPageRulesAndPassword();
    void mailerChoiceRules();
    void sendsToARealServerFromTheWindow();

private:
    // Builds the window on the current m_env and m_prompt. init calls it, and storage tests call
    // it again after dropping the window to see what a new run reads back.
    void openWindow();
    // The panels of the sender mode, found in the window as a user finds them.
    RecipientPanel* recipients() const { return control<RecipientPanel>(m_window); }
    CompositionPanel* composition() const { return control<CompositionPanel>(m_window); }
    SenderAttachmentPanel* attachments() const { return control<SenderAttachmentPanel>(m_window); }
    DirectSendPage* direct() const { return control<DirectSendPage>(m_window); }
    MailerSendPage* mailer() const { return control<MailerSendPage>(m_window); }
    // Types the text into the entry field and presses Add. Whether the text was taken shows in
    // entries() and in the recorded informations.
    void add(const QString& text)
    {
        control<QLineEdit>(recipients(), "EntryField")->setText(text);
        control<QPushButton>(recipients(), "AddButton")->click();
    }

    // Recreated by init and dropped in cleanup after the window; the archive and the files each
    // test writes live under its root.
    std::unique_ptr<TestEnvironment> m_env;
    // Queued answers, saveAnswers and fileAnswers supply the replies to questions and file
    // dialogs, while informations, errors and questions record what was shown.
    RecordingPrompt m_prompt;
    // Owns the window; it is reset before openWindow builds a new one.
    std::unique_ptr<TFrmQuillet> m_window;
    // Set again on each openWindow call from the Subsystems attached to the new window.
    ArchiveController* m_archive = nullptr;
    SenderController* m_sender = nullptr;
    // Points at the EditingShell whose ownership moved into the sender. Tests keep it to set
    // replacement and canStart and to read opened.
    EditingShell* m_shell = nullptr;
};

// createArchive returns an empty string on success, so any error text it returns fails the test
// here, before a window exists.
void TestSenderController::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // A fresh RecordingPrompt drops the answers and messages left by the previous test.
    m_prompt = RecordingPrompt();
    const QString db = m_env->root() + QStringLiteral("/db/archive.fdb");
    // The folder has to exist before the archive can be created in it.
    QDir().mkpath(QFileInfo(db).absolutePath());
    QCOMPARE(createArchive(ArchiveTarget{QString(), db}), QString());
    m_env->pointAtArchive(db);
    openWindow();
}

void TestSenderController::openWindow()
{
    m_window = makeTestWindow(*m_env, m_prompt);
    // The sender starts with a RecordingShell; the lines below replace it with an EditingShell.
    const Subsystems s = attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_archive = s.archive;
    m_sender = s.sender;
    auto shell = std::make_unique<EditingShell>();
    // The raw pointer is taken before the move, because shell is empty afterwards and the sender
    // then owns the object.
    m_shell = shell.get();
    m_sender->setShell(std::move(shell));
    m_window->resize(1000, 700);
    m_window->show();
    m_window->activateWindow();
    // Waits for activation so that later clicks and focus changes reach the widgets the test
    // targets. The Del button, for one, depends on the list having had focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TestSenderController::cleanup()
{
    // Closing first lets the window store its state as it does on a normal close. The window is
    // then dropped before the environment whose files it uses.
    m_window->close();
    m_window.reset();
    m_env.reset();
}

void TestSenderController::entersAndLeavesTheMode()
{
    MainActions* a = m_window->actions();
    // Both status texts are set here so the test can see that entering the mode clears them.
    m_window->setStatusText(StatusPanel::Left, QStringLiteral("x"));
    m_window->setStatusText(StatusPanel::Message, QStringLiteral("y"));
    // Connects first so the test can check that entering the mode closes the open list.
    a->DBConnect->trigger();
    QVERIFY(m_archive->database().isListOpen());
    a->MLSender->trigger();
    QVERIFY(a->MLSender->isChecked());
    QCOMPARE(a->MLSender->toolTip(), QStringLiteral("Mail Sender"));
    QCOMPARE(m_window->upperPaneMode(), MainFrame::UpperPaneMode::Sender);
    QVERIFY(m_window->isPageVisible(MainFrame::MailSendPage));
    QCOMPARE(m_window->currentPage(), int(MainFrame::MailSendPage));
    QVERIFY(!m_archive->database().isListOpen());
    QVERIFY(!m_window->textPane()->isVisible());
    QCOMPARE(m_window->statusText(StatusPanel::Left), QString());
    QCOMPARE(m_window->statusText(StatusPanel::Message), QString());
    // Drops go to the attachments, not to the message display.
    QVERIFY(!m_window->dropTarget()->acceptDrops());
    QVERIFY(attachments()->acceptDrops());
    QVERIFY(recipients()->isVisible());

    // Backup mode takes the upper pane: the sender's command follows.
    a->DBBackup->trigger();
    // Backup checks its own command and unchecks the sender's. Drops go back to the message
    // display and the attachment panel stops accepting them; triggering the sender command again
    // reverses all of this.
    QVERIFY(!a->MLSender->isChecked());
    QVERIFY(a->DBBackup->isChecked());
    QVERIFY(!m_window->isPageVisible(MainFrame::MailSendPage));
    QVERIFY(m_window->dropTarget()->acceptDrops());
    QVERIFY(!attachments()->acceptDrops());
    a->MLSender->trigger();
    QVERIFY(!a->DBBackup->isChecked());
    QCOMPARE(m_window->upperPaneMode(), MainFrame::UpperPaneMode::Sender);

    // Triggering the checked command leaves the mode: the normal upper pane and the text pane
    // return, and the message display takes drops again.
    a->MLSender->trigger();
    QVERIFY(!a->MLSender->isChecked());
    QCOMPARE(m_window->upperPaneMode(), MainFrame::UpperPaneMode::Normal);
    QVERIFY(!m_window->isPageVisible(MainFrame::MailSendPage));
    QVERIFY(m_window->textPane()->isVisible());
    QVERIFY(m_window->dropTarget()->acceptDrops());
}

void TestSenderController::addsTicksAndMovesRecipients()
{
    m_window->actions()->MLSender->trigger();
    RecipientPanel* p = recipients();
    // Add stays disabled while the field is empty. In the four adds below, surrounding blanks are
    // trimmed, the exact same text is not added twice, a different letter case makes a new entry,
    // and a single full-width blank adds nothing and says nothing.
    QVERIFY(!control<QPushButton>(p, "AddButton")->isEnabled());
    add(QStringLiteral("  a@example.com  "));
    QVERIFY(control<QPushButton>(p, "AddButton")->isEnabled());
    add(QStringLiteral("a@example.com")); // the same text again
    add(QStringLiteral("A@example.com")); // another case is another entry
    add(QStringLiteral("\u3000"));        // one full-width blank: nothing
    // What is no single address is refused, saying why, and stays in the field.
    for (const QString& wrong :
         {QStringLiteral("not-an-address"), QStringLiteral("\u3000\u3000"),
          QStringLiteral("a@example.com b@example.com"), QStringLiteral("a@example.com,b@example.com")}) {
        // Cleared on each pass, so exactly one message is counted for each refused text.
        m_prompt.informations.clear();
        add(wrong);
        QCOMPARE(m_prompt.informations.size(), 1);
        QCOMPARE(control<QLineEdit>(p, "EntryField")->text(), wrong);
    }
    // After the loop only the last refusal, the comma-separated pair, is still recorded, so this
    // checks that message's wording.
    QVERIFY(m_prompt.informations.first().startsWith(QStringLiteral("1 件に 2 つ以上のアドレスがあります")));
    m_prompt.informations.clear();
    // An "@" in a name is no second address; a domain needs no dot.
    for (const QString& right :
         {QStringLiteral("営業@本社 <d@example.com>"), QStringLiteral("\"x@y.example\" <e@example.com>"),
          QStringLiteral("admin@localhost")}) {
        add(right);
        QVERIFY2(m_prompt.informations.isEmpty(), qPrintable(right + m_prompt.informations.join(u' ')));
        QCOMPARE(p->entries().last(), right);
        // takeItem hands the item back to the caller, so it is deleted here. This keeps each
        // accepted text out of the list compared further down.
        delete control<QListWidget>(p, "RecipientList")
            ->takeItem(control<QListWidget>(p, "RecipientList")->count() - 1);
    }
    add(QStringLiteral("\"taro@home\" <c@example.com>")); // an "@" in a quoted name is no address
    QVERIFY(m_prompt.informations.isEmpty());
    QCOMPARE(control<QLineEdit>(p, "EntryField")->text(), QString()); // added: the field is cleared
    // The result is the trimmed address, the other letter case and the quoted name, in the order
    // added; a duplicate or a refused text never lands in the list.
    QCOMPARE(p->entries(), (QStringList{"a@example.com", "A@example.com", "\"taro@home\" <c@example.com>"}));
    QCOMPARE(ticked(p), QStringList());

    // Select All ticks every entry and flips its caption; a second click unticks them all and
    // restores the caption.
    control<QPushButton>(p, "SelectAllButton")->click();
    QCOMPARE(ticked(p).size(), 3);
    QCOMPARE(control<QPushButton>(p, "SelectAllButton")->text(), QStringLiteral("全解除"));
    control<QPushButton>(p, "SelectAllButton")->click();
    QCOMPARE(ticked(p), QStringList());
    QCOMPARE(control<QPushButton>(p, "SelectAllButton")->text(), QStringLiteral("全選択"));

    // "Down" without a selection moves the first entry to the second place,
    // its tick with it.
    control<QListWidget>(p, "RecipientList")->item(0)->setCheckState(Qt::Checked);
    // Row -1 means no current row, which is the case the Down button treats as the first entry.
    control<QListWidget>(p, "RecipientList")->setCurrentRow(-1);
    control<QPushButton>(p, "DownButton")->click();
    QCOMPARE(p->entries(), (QStringList{"A@example.com", "a@example.com", "\"taro@home\" <c@example.com>"}));
    QCOMPARE(ticked(p), QStringList{"a@example.com"});
    QCOMPARE(control<QListWidget>(p, "RecipientList")->currentRow(), 1);
    QVERIFY(control<QPushButton>(p, "UpButton")->isEnabled());
    QVERIFY(control<QPushButton>(p, "DownButton")->isEnabled()); // the old index 0 was below count - 2
    // The list is now A, a, taro with row 1 current. Down moves a to row 2, giving A, taro, a, and
    // two Ups move it back to row 0, which disables Up.
    control<QPushButton>(p, "DownButton")->click();
    QCOMPARE(control<QListWidget>(p, "RecipientList")->currentRow(), 2);
    QVERIFY(!control<QPushButton>(p, "DownButton")->isEnabled()); // the old index 1 was not
    control<QPushButton>(p, "UpButton")->click();
    control<QPushButton>(p, "UpButton")->click();
    QCOMPARE(p->entries().first(), QStringLiteral("a@example.com"));
    QVERIFY(!control<QPushButton>(p, "UpButton")->isEnabled());

    // Clicking an entry copies it into the field and sets Up and Down.
    const QRect last
        = control<QListWidget>(p, "RecipientList")->visualItemRect(control<QListWidget>(p, "RecipientList")->item(2));
    // Row 2 holds the quoted-name entry at this point, so its text is what lands in the field.
    QTest::mouseClick(control<QListWidget>(p, "RecipientList")->viewport(), Qt::LeftButton, {}, last.center());
    QCOMPARE(control<QLineEdit>(p, "EntryField")->text(), QStringLiteral("\"taro@home\" <c@example.com>"));
    QVERIFY(control<QPushButton>(p, "UpButton")->isEnabled());
    QVERIFY(!control<QPushButton>(p, "DownButton")->isEnabled());
    QVERIFY(control<QPushButton>(p, "DelButton")->isEnabled()); // focus entered the list
    // An emptied field clears the selection.
    control<QLineEdit>(p, "EntryField")->clear();
    QCOMPARE(control<QListWidget>(p, "RecipientList")->selectedItems().size(), 0);
}

void TestSenderController::ownAddressIsProtected()
{
    m_window->actions()->MLSender->trigger();
    RecipientPanel* p = recipients();
    // The own address comes from the composition panel's field. Clearing that field later changes
    // what Clear keeps, so it is read when the button is pressed.
    control<QLineEdit>(composition(), "My_MailAddressStr")->setText(QStringLiteral("me@example.jp"));
    add(QStringLiteral("me@example.jp"));
    add(QStringLiteral("b@example.com"));
    QVERIFY(!control<QPushButton>(p, "DelButton")->isEnabled()); // until the list has had the focus
    // Clicking a row gives the list focus, which is what enables Del.
    QTest::mouseClick(control<QListWidget>(p, "RecipientList")->viewport(), Qt::LeftButton, {},
                      control<QListWidget>(p, "RecipientList")
                          ->visualItemRect(control<QListWidget>(p, "RecipientList")->item(1))
                          .center());
    QVERIFY(control<QPushButton>(p, "DelButton")->isEnabled());
    control<QListWidget>(p, "RecipientList")->setCurrentRow(-1);
    control<QPushButton>(p, "DelButton")->click(); // no selection: the first entry, the own address
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("My MailAddressは削除できません")});
    QCOMPARE(p->entries().size(), 2);
    // With row 1 selected, the other entry goes and Del stays enabled for the one left.
    control<QListWidget>(p, "RecipientList")->setCurrentRow(1);
    control<QPushButton>(p, "DelButton")->click();
    QCOMPARE(p->entries(), QStringList{QStringLiteral("me@example.jp")});
    QVERIFY(control<QPushButton>(p, "DelButton")->isEnabled());

    add(QStringLiteral("c@example.com"));
    // A No answer makes Clear do nothing. A Yes answer removes everything except the own address
    // and unticks what remains.
    m_prompt.answers = {Prompt::Answer::No};
    control<QPushButton>(p, "ClearListButton")->click();
    QCOMPARE(p->entries().size(), 2);
    m_prompt.answers = {Prompt::Answer::Yes};
    control<QPushButton>(p, "ClearListButton")->click();
    QCOMPARE(m_prompt.questions.last(),
             QStringLiteral("※（My MailAddress）を除く全てのリストを削除します。\r\n処理を行いますか？"));
    QCOMPARE(p->entries(), QStringList{QStringLiteral("me@example.jp")});
    QCOMPARE(ticked(p), QStringList());
    // Without an own address the list ends up empty.
    control<QLineEdit>(composition(), "My_MailAddressStr")->clear();
    m_prompt.answers = {Prompt::Answer::Yes};
    control<QPushButton>(p, "ClearListButton")->click();
    QCOMPARE(p->entries(), QStringList());
}

void TestSenderController::loadsSavesAndEditsTheList()
{
    m_window->actions()->MLSender->trigger();
    RecipientPanel* p = recipients();
    add(QStringLiteral("\"山田 太郎\" <taro@example.jp>>J"));
    add(QStringLiteral("hanako@example.com"));
    // Everything is ticked before saving, to show that neither the saved file nor the later load
    // carries ticks.
    control<QPushButton>(p, "SelectAllButton")->click();
    const QString saved = m_env->root() + QStringLiteral("/lists/recipients");
    QDir().mkpath(QFileInfo(saved).absolutePath());
    // The save dialog answer has no extension. The file is written with .txt added, and its folder
    // becomes the settings' ldPath.
    m_prompt.saveAnswers = {saved};
    control<QPushButton>(p, "SaveListButton")->click();
    // One entry per line, each ended by CRLF including the last; the quoted name is kept exactly
    // as typed.
    QCOMPARE(TestEnvironment::readFile(saved + QStringLiteral(".txt")),
             QByteArray("\xEF\xBB\xBF\"\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E\" <taro@example.jp>>J\r\n"
                        "hanako@example.com\r\n"));
    QCOMPARE(m_window->settings().ldPath, QFileInfo(saved).absolutePath());
    // A list that cannot be written is said to be so, with the reason.
    TestEnvironment::writeFile(m_env->root() + QStringLiteral("/not-a-folder"), "x");
    m_prompt.saveAnswers = {m_env->root() + QStringLiteral("/not-a-folder/recipients.txt")};
    control<QPushButton>(p, "SaveListButton")->click();
    QCOMPARE(m_prompt.errors.size(), 1);
    QVERIFY2(m_prompt.errors.first().startsWith(QStringLiteral("ファイルを書き込めません: ")),
             qPrintable(m_prompt.errors.first()));
    m_prompt.errors.clear();

    // Loaded back: the same entries, all unticked.
    m_prompt.fileAnswers = {saved + QStringLiteral(".txt")};
    control<QPushButton>(p, "LoadListButton")->click();
    QCOMPARE(p->entries(), (QStringList{"\"山田 太郎\" <taro@example.jp>>J", "hanako@example.com"}));
    QCOMPARE(ticked(p), QStringList());
    QCOMPARE(control<QPushButton>(p, "SelectAllButton")->text(), QStringLiteral("全選択"));

    // A Shift_JIS file is refused and the list stays.
    const QString sjis = m_env->root() + QStringLiteral("/lists/sjis.txt");
    TestEnvironment::writeFile(sjis, "\x8E\x52\x93\x63 <y@example.jp>\r\n");
    m_prompt.fileAnswers = {sjis};
    control<QPushButton>(p, "LoadListButton")->click();
    QCOMPARE(m_prompt.informations.last(), QStringLiteral("utf-8文字コードセットで保存してください"));
    QCOMPARE(p->entries().size(), 2);

    // Edited in the desktop's editor: the file it wrote comes back, unticked.
    control<QPushButton>(p, "SelectAllButton")->click();
    m_shell->replacement = "\xEF\xBB\xBF"
                           "edited@example.com\r\nsecond@example.com\r\n";
    control<QPushButton>(p, "EditListButton")->click();
    QCOMPARE(m_shell->opened.size(), 1);
    // The editor gets the list file named $MailAddressList.txt, the same name the window writes at
    // close in everythingIsKeptAndStored.
    QVERIFY(m_shell->opened.first().endsWith(QStringLiteral("/$MailAddressList.txt")));
    QCOMPARE(p->entries(), (QStringList{"edited@example.com", "second@example.com"}));
    QCOMPARE(ticked(p), QStringList());
    QVERIFY(control<QPushButton>(p, "EditListButton")->isEnabled());
    // An editor that cannot start is said; the file is still read back.
    m_shell->canStart = false;
    control<QPushButton>(p, "EditListButton")->click();
    QCOMPARE(m_prompt.informations.last(), QStringLiteral("プログラムが起動できませんでした"));
    QCOMPARE(p->entries().size(), 2);
}

void TestSenderController::composesBodyAndAttachments()
{
    m_window->actions()->MLSender->trigger();
    CompositionPanel* c = composition();
    // InsertC1 goes at the start and InsertC2 and InsertC3 at the end. The cursor is moved before
    // each group because each insert goes at the cursor.
    control<QTextEdit>(c, "BodyEditor")->setPlainText(QStringLiteral("こんにちは"));
    QTextCursor cursor = control<QTextEdit>(c, "BodyEditor")->textCursor();
    cursor.movePosition(QTextCursor::Start);
    control<QTextEdit>(c, "BodyEditor")->setTextCursor(cursor);
    control<QAction>(c, "InsertC1")->trigger();
    cursor.movePosition(QTextCursor::End);
    control<QTextEdit>(c, "BodyEditor")->setTextCursor(cursor);
    control<QAction>(c, "InsertC2")->trigger();
    control<QAction>(c, "InsertC3")->trigger();
    // No blank at the start of a line or beside Japanese text; one beside a Latin word.
    QCOMPARE(c->bodyText(), QStringLiteral("[$ToName]こんにちは[$FrmName][$FrmAddress]"));
    // After a Latin word the inserted field gets one blank before it, unlike after Japanese text.
    control<QTextEdit>(c, "BodyEditor")->setPlainText(QStringLiteral("Dear"));
    cursor = control<QTextEdit>(c, "BodyEditor")->textCursor();
    cursor.movePosition(QTextCursor::End);
    control<QTextEdit>(c, "BodyEditor")->setTextCursor(cursor);
    control<QAction>(c, "InsertC1")->trigger();
    QCOMPARE(c->bodyText(), QStringLiteral("Dear [$ToName]"));

    // The sender name keeps its last value when the field is cleared.
    control<QLineEdit>(c, "Msg_FromNameStr")->setText(QStringLiteral("山田 太郎"));
    control<QLineEdit>(c, "Msg_FromNameStr")->clear();
    QCOMPARE(m_window->settings().connection.fromName, QStringLiteral("山田 太郎"));
    control<QLineEdit>(c, "My_MailSubjectStr")->setText(QStringLiteral("件名"));
    control<QLineEdit>(c, "My_MailSubjectStr")->clear();
    QCOMPARE(m_window->settings().connection.myMailSubject, QString());

    // A No answer leaves the body as it is; only a Yes answer clears it.
    m_prompt.answers = {Prompt::Answer::No};
    control<QPushButton>(c, "ClearBodyButton")->click();
    QVERIFY(!c->bodyText().isEmpty());
    m_prompt.answers = {Prompt::Answer::Yes};
    control<QPushButton>(c, "ClearBodyButton")->click();
    QCOMPARE(m_prompt.questions.last(), QStringLiteral("メッセージの内容を削除します。\r\n処理を行いますか？"));
    QVERIFY(c->bodyText().isEmpty());

    // Two attachments of one name from two folders, and "Del" on the newer.
    const QString older = m_env->root() + QStringLiteral("/a/報告書.pdf");
    const QString newer = m_env->root() + QStringLiteral("/b/報告書.pdf");
    TestEnvironment::writeFile(older, "old");
    TestEnvironment::writeFile(newer, "new");
    SenderAttachmentPanel* att = attachments();
    m_prompt.fileAnswers = {older};
    // The load button takes its file from the recorded file answer, while addFiles adds the second
    // file directly.
    control<QToolButton>(att, "AttachLoadButton")->click();
    att->addFiles({newer});
    QCOMPARE(captions(control<QListWidget>(att, "SenderAttachmentView")), (QStringList{"報告書.pdf", "報告書.pdf"}));
    // The view shows both entries by file name only; the full path and the detected MIME type are
    // kept in the item roles.
    QCOMPARE(
        control<QListWidget>(att, "SenderAttachmentView")->item(0)->data(SenderAttachmentPanel::PathRole).toString(),
        newer);
    QCOMPARE(control<QListWidget>(att, "SenderAttachmentView")
                 ->item(1)
                 ->data(SenderAttachmentPanel::MimeTypeRole)
                 .toString(),
             QStringLiteral("application/pdf"));
    QCOMPARE(m_sender->attachmentPaths(), (QStringList{newer, newer}));
    control<QListWidget>(att, "SenderAttachmentView")->item(1)->setSelected(true);
    control<QToolButton>(att, "AttachDelButton")->click();
    QCOMPARE(captions(control<QListWidget>(att, "SenderAttachmentView")), QStringList{"報告書.pdf"});
    QCOMPARE(m_sender->attachmentPaths(), QStringList{older});
    control<QToolButton>(att, "AttachDelButton")->click(); // nothing selected: nothing happens
    QCOMPARE(control<QListWidget>(att, "SenderAttachmentView")->count(), 1);

    // Files dropped on the panel are added in the order given.
    const QString dropped = m_env->root() + QStringLiteral("/c/見積.xlsx");
    TestEnvironment::writeFile(dropped, "x");
    QMimeData data;
    // Two local files in one drop, the new one listed first.
    data.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(older)});
    // The drag enters first: Qt delivers the drop to the widget that took it.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(att, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(att, &drop);
    QCOMPARE(captions(control<QListWidget>(att, "SenderAttachmentView")),
             (QStringList{"報告書.pdf", "見積.xlsx", "報告書.pdf"}));
    // Outside sender mode the panel takes no drops (what is dropped there
    // goes on to the upper pane, which reads it as mail).
    m_window->actions()->MLSender->trigger();
    QVERIFY(!att->acceptDrops());
    // The drop is sent even though the panel now refuses drops, to show that it adds nothing.
    QDropEvent ignored(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(att, &ignored);
    QCOMPARE(control<QListWidget>(att, "SenderAttachmentView")->count(), 3);
}

void TestSenderController::fontBarActsOnTheBodyInSenderMode()
{
    m_window->actions()->MLSender->trigger();
    // In sender mode the window's active editor is the body editor, so the shared font bar acts on
    // it.
    QTextEdit* body = control<QTextEdit>(composition(), "BodyEditor");
    QCOMPARE(m_window->activeEditor(), body);
    body->setPlainText(QStringLiteral("太字にする"));
    QTextCursor cursor = body->textCursor();
    cursor.select(QTextCursor::Document);
    body->setTextCursor(cursor);
    auto* sizes = m_window->findChild<QComboBox*>(QStringLiteral("FontSizeBox"));
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("20"))); // picked from the list
    // Only the selected body text changes size; the text pane's font keeps its own size.
    QCOMPARE(body->textCursor().charFormat().fontPointSize(), 20.0);
    QVERIFY(m_window->textPane()->font().pointSize() != 20);
    // Leaving the mode hands the active editor back to the text pane.
    m_window->actions()->MLSender->trigger();
    QCOMPARE(m_window->activeEditor(), m_window->textPane());
}

void TestSenderController::buttonsHideAsTheRowNarrows()
{
    m_window->actions()->MLSender->trigger();
    RecipientPanel* p = recipients();
    // The row widget itself is resized: the buttons' visibility follows the row's width, not the
    // window's.
    QWidget* row = p->findChild<QWidget*>(QStringLiteral("RecipientButtons"));
    QVERIFY(row);
    row->resize(600, row->height());
    QVERIFY(control<QPushButton>(p, "DelButton")->isVisible()
            && control<QPushButton>(p, "ClearListButton")->isVisible());
    // At 450 the Del, Up and Down buttons are hidden while Load stays. At 290 Clear is hidden as
    // well, and widening to 700 brings them all back.
    row->resize(450, row->height());
    QVERIFY(!control<QPushButton>(p, "DelButton")->isVisible());
    QVERIFY(!control<QPushButton>(p, "UpButton")->isVisible());
    QVERIFY(!control<QPushButton>(p, "DownButton")->isVisible());
    QVERIFY(control<QPushButton>(p, "LoadListButton")->isVisible());
    row->resize(290, row->height());
    QVERIFY(!control<QPushButton>(p, "ClearListButton")->isVisible());
    row->resize(700, row->height());
    QVERIFY(control<QPushButton>(p, "DelButton")->isVisible()
            && control<QPushButton>(p, "ClearListButton")->isVisible());
}

void TestSenderController::everythingIsKeptAndStored()
{
    MainActions* a = m_window->actions();
    a->MLSender->trigger();
    add(QStringLiteral("a@example.com"));
    add(QStringLiteral("\"鈴木 花子\" <hanako@example.com>>U"));
    add(QStringLiteral("c@example.com"));
    // Only the second entry is ticked, so the stored keys must read ADRS0=0, ADRS1=1 and ADRS2=0.
    control<QListWidget>(recipients(), "RecipientList")->item(1)->setCheckState(Qt::Checked);
    CompositionPanel* c = composition();
    control<QLineEdit>(c, "Msg_FromNameStr")->setText(QStringLiteral("山田 太郎"));
    control<QLineEdit>(c, "My_MailAddressStr")->setText(QStringLiteral("taro@example.jp"));
    control<QLineEdit>(c, "My_MailSubjectStr")->setText(QStringLiteral("ご案内"));
    control<QTextEdit>(c, "BodyEditor")->setPlainText(QStringLiteral("[$ToName]様\nよろしくお願いします。"));
    // Index 1 of the encoding box becomes connection.mailEncode, and at close it is written as
    // Mail_Encode=1.
    control<QComboBox>(direct(), "EncodingBox")->setCurrentIndex(1);
    const QString file = m_env->root() + QStringLiteral("/att/資料.txt");
    TestEnvironment::writeFile(file, "x");
    attachments()->addFiles({file});

    // Leaving and re-entering the mode keeps the list, the ticks, the body, the attachment and the
    // encoding.
    a->MLSender->trigger();
    a->MLSender->trigger();
    QCOMPARE(recipients()->entries().size(), 3);
    QCOMPARE(ticked(recipients()), QStringList{"\"鈴木 花子\" <hanako@example.com>>U"});
    QCOMPARE(c->bodyText(), QStringLiteral("[$ToName]様\nよろしくお願いします。"));
    QCOMPARE(m_sender->attachmentPaths(), QStringList{file});
    QCOMPARE(m_sender->profile().connection.mailEncode, 1);

    // Closing writes the list, the tick keys, the encoding and the body as RTF into the individual
    // folder, and the checks below read them there.
    QVERIFY(m_window->close());
    const QString folder = m_env->folders().individual;
    QCOMPARE(TestEnvironment::readFile(folder + QStringLiteral("/$MailAddressList.txt")),
             QByteArray("\xEF\xBB\xBF"
                        "a@example.com\r\n\"\xE9\x88\xB4\xE6\x9C\xA8 \xE8\x8A\xB1\xE5\xAD\x90\" "
                        "<hanako@example.com>>U\r\nc@example.com\r\n"));
    const QByteArray ini = TestEnvironment::readFile(folder + QStringLiteral("/tallowin.ini"));
    QVERIFY(ini.contains("ADRS0=0"));
    QVERIFY(ini.contains("ADRS1=1"));
    QVERIFY(ini.contains("ADRS2=0"));
    QVERIFY(ini.contains("Mail_Encode=1"));
    QVERIFY(TestEnvironment::readFile(folder + QStringLiteral("/$MailBody.rtf")).startsWith("{\\rtf1"));

    // The next run finds it all again.
    m_window.reset();
    openWindow();
    QCOMPARE(recipients()->entries().size(), 3);
    QCOMPARE(ticked(recipients()), QStringList{"\"鈴木 花子\" <hanako@example.com>>U"});
    // One tick out of three entries leaves the Select All caption unflipped.
    QCOMPARE(control<QPushButton>(recipients(), "SelectAllButton")->text(), QStringLiteral("全選択"));
    QCOMPARE(composition()->bodyText(), QStringLiteral("[$ToName]様\nよろしくお願いします。"));
    QCOMPARE(control<QLineEdit>(composition(), "Msg_FromNameStr")->text(), QStringLiteral("山田 太郎"));
    QCOMPARE(control<QLineEdit>(composition(), "My_MailAddressStr")->text(), QStringLiteral("taro@example.jp"));
    QCOMPARE(control<QLineEdit>(composition(), "My_MailSubjectStr")->text(), QStringLiteral("ご案内"));
    QCOMPARE(control<QComboBox>(direct(), "EncodingBox")->currentIndex(), 1);
    QCOMPARE(control<QListWidget>(attachments(), "SenderAttachmentView")->count(), 0); // attachments are not stored
}

void TestSenderController::ticksMatchEntriesByPosition_data()
{
    // Each row holds the ADRS lines appended to the ini, the entries expected to be ticked from
    // the list a, b, c, and the Select All caption expected afterwards.
    QTest::addColumn<QByteArray>("ticks");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QString>("caption");
    // Five keys for three entries: ADRS0 to ADRS2 tick all three and the extra keys add nothing,
    // so the caption is the all-ticked one.
    QTest::newRow("more keys than entries")
        << QByteArray("ADRS0=1\nADRS1=1\nADRS2=1\nADRS3=1\nADRS4=0\n") << QStringList{"a", "b", "c"} << "全解除";
    // One key: only a is ticked, while b and c have no key and stay unticked.
    QTest::newRow("fewer keys than entries") << QByteArray("ADRS0=1\n") << QStringList{"a"} << "全選択";
    QTest::newRow("no keys") << QByteArray() << QStringList{} << "全選択";
}

void TestSenderController::ticksMatchEntriesByPosition()
{
    QFETCH(QByteArray, ticks);
    QFETCH(QStringList, ticked);
    QFETCH(QString, caption);
    // Closing before writing means the window's own store at close runs first and cannot overwrite
    // the list and keys written below.
    m_window->close();
    m_window.reset();
    const QString folder = m_env->folders().individual;
    TestEnvironment::writeFile(folder + QStringLiteral("/$MailAddressList.txt"),
                               "\xEF\xBB\xBF"
                               "a\r\nb\r\nc\r\n");
    QByteArray ini = TestEnvironment::readFile(folder + QStringLiteral("/tallowin.ini"));
    // A new [ADCondition] section holding the row's keys is appended after whatever the ini
    // already contains.
    ini += "\n[ADCondition]\n" + ticks;
    TestEnvironment::writeFile(folder + QStringLiteral("/tallowin.ini"), ini);
    openWindow();
    QCOMPARE(recipients()->tickedEntries(), ticked);
    QCOMPARE(control<QPushButton>(recipients(), "SelectAllButton")->text(), caption);
}

void TestSenderController::directPageRulesAndPassword()
{
    m_window->actions()->MLSender->trigger();
    DirectSendPage* d = direct();
    // Defaults before any edit: host localhost, port 25.
    QCOMPARE(control<QLineEdit>(d, "SMTP_HostStr")->text(), QStringLiteral("localhost"));
    QCOMPARE(control<QLineEdit>(d, "SMTP_PortStr")->text(), QStringLiteral("25"));
    // Host, port and user keep their last value when cleared.
    control<QLineEdit>(d, "SMTP_HostStr")->setText(QStringLiteral("mail.example.jp"));
    // Text made only of blanks counts as cleared, so the host setting keeps mail.example.jp.
    control<QLineEdit>(d, "SMTP_HostStr")->setText(QStringLiteral("  "));
    control<QLineEdit>(d, "SMTP_PortStr")->setText(QStringLiteral("587"));
    control<QLineEdit>(d, "SMTP_PortStr")->clear();
    control<QLineEdit>(d, "SMTP_UserStr")->setText(QStringLiteral("taro"));
    control<QLineEdit>(d, "SMTP_UserStr")->clear();
    // A reference to the live settings, so the checks see the values as they stand now.
    const ConnectionSettings& c = m_window->settings().connection;
    QCOMPARE(c.smtpHost, QStringLiteral("mail.example.jp"));
    QCOMPARE(c.smtpPort, QStringLiteral("587"));
    QCOMPARE(c.smtpUser, QStringLiteral("taro"));

    // The password: masked, shown by the eye, saved only by "保存".
    QCOMPARE(control<QLineEdit>(d, "PasswordField")->echoMode(), QLineEdit::Password);
    control<QToolButton>(d, "EyeButton")->click();
    QCOMPARE(control<QLineEdit>(d, "PasswordField")->echoMode(), QLineEdit::Normal);
    control<QToolButton>(d, "EyeButton")->click();
    QCOMPARE(control<QLineEdit>(d, "PasswordField")->echoMode(), QLineEdit::Password);
    const QString file = m_env->folders().individual + QStringLiteral("/$SMTPPass_Code");
    QCOMPARE(TestEnvironment::readFile(file), QByteArray()); // created empty at start-up
    control<QLineEdit>(d, "PasswordField")->setText(QStringLiteral(" パスワード "));
    QCOMPARE(d->smtpSettings().password, QStringLiteral(" パスワード ")); // as typed, saved or not
    control<QPushButton>(d, "SavePasswordButton")->click();
    const QByteArray saved = TestEnvironment::readFile(file);
    QCOMPARE(saved.size(), 8 + 10); // five characters in code page 932
    // The typed text had a blank on each side, but the decoded value has none, so saving drops
    // them.
    QCOMPARE(PassCode::Decrypt_PassCode(saved), QStringLiteral("パスワード"));
    control<QLineEdit>(d, "PasswordField")->clear();
    control<QPushButton>(d, "SavePasswordButton")->click(); // an empty field writes nothing
    QCOMPARE(TestEnvironment::readFile(file), saved);
    // Setting the SMTP_CAFile parameter to noverify turns certificate checking off in the settings
    // that the page returns.
    m_window->settings().parameters.setValue(QStringLiteral("SMTP_CAFile"), QStringLiteral("noverify"));
    QVERIFY(!d->smtpSettings().verify);

    // The next run reads the saved password back, masked.
    m_window->close();
    m_window.reset();
    openWindow();
    QCOMPARE(control<QLineEdit>(direct(), "PasswordField")->text(), QStringLiteral("パスワード"));
    QCOMPARE(control<QLineEdit>(direct(), "PasswordField")->echoMode(), QLineEdit::Password);
}

void TestSenderController::mailerChoiceRules()
{
    m_window->actions()->MLSender->trigger();
    MailerSendPage* m = mailer();
    QVERIFY(m_prompt.informations.isEmpty()); // start-up says nothing

    // Never chosen: Thunderbird where there is no Outlook and Thunderbird
    // is found; a stored choice stays.
    ConnectionSettings& c = m_window->settings().connection;
    // Each tuple is stored index, whether Thunderbird is found, and expected client: -1 with
    // Thunderbird found gives 1, -1 without it gives 0, and a stored 0 stays 0.
    for (const auto& [stored, found, chosen] : {std::tuple{-1, true, 1}, {-1, false, 0}, {0, true, 0}}) {
        c.mailerIndx = stored;
        m->setThunderbirdFound(found);
        m->loadFromSettings();
        QCOMPARE(m->client(), chosen);
    }

    // Where Outlook is there, its rules apply.
    m_sender->setOutlook(std::make_unique<PresentOutlook>());
    // Choosing client 1 disables the Exchanger account field and stores index 1 in the settings.
    m->chooseClient(1);
    QVERIFY(!control<QLineEdit>(m, "ExchangerAccountStr")->isEnabled());
    QCOMPARE(c.mailerIndx, 1);
    // With an own address outside outlook.com and an empty account, choosing client 0 shows both
    // messages in this order and enables the account field.
    control<QLineEdit>(composition(), "My_MailAddressStr")->setText(QStringLiteral("taro@example.jp"));
    m->chooseClient(0);
    QCOMPARE(
        m_prompt.informations,
        (QStringList{"送信アドレスを@outlook.com　に設定したください", "Exchanger Account Name:を入力してください"}));
    QVERIFY(control<QLineEdit>(m, "ExchangerAccountStr")->isEnabled());
    control<QLineEdit>(m, "ExchangerAccountStr")->setText(QStringLiteral("taro@outlook.com"));
    QCOMPARE(c.exchangerAccount, QStringLiteral("taro@outlook.com"));
    // Clearing the account switches to Thunderbird.
    control<QLineEdit>(m, "ExchangerAccountStr")->clear();
    QCOMPARE(m->client(), 1);
    QVERIFY(!control<QLineEdit>(m, "ExchangerAccountStr")->isEnabled());
    QCOMPARE(c.exchangerAccount, QStringLiteral("taro@outlook.com"));

    // On Linux there is no Outlook: choosing it says so, and a run sends
    // nothing and never reports success.
    m_sender->setOutlook(std::make_unique<Outlook::NoOutlook>());
    m_prompt.informations.clear();
    m->chooseClient(0);
    const QString unavailable
        = QStringLiteral("このシステムでは Outlook を使えません。送信メーラーに Thunderbird を選んでください");
    QCOMPARE(m_prompt.informations, QStringList{unavailable});
    add(QStringLiteral("a@example.com"));
    control<QPushButton>(recipients(), "SelectAllButton")->click();
    control<QLineEdit>(composition(), "My_MailSubjectStr")->setText(QStringLiteral("件名"));
    control<QTextEdit>(composition(), "BodyEditor")->setPlainText(QStringLiteral("本文"));
    // Every wait of the send run is set to zero, so the run does not pause between steps.
    m_sender->waits = SendRunWaits{0, 0, 0, 0, 0};
    m_prompt.informations.clear();
    // The Yes answer confirms the send. The run then records a failure for the ticked recipient
    // and shows its summary after the unavailable message.
    m_prompt.answers = {Prompt::Answer::Yes};
    control<QPushButton>(m, "MailerSendButton")->click();
    QCOMPARE(m_prompt.informations, (QStringList{unavailable, m_sender->lastReport.summary()}));
    QCOMPARE(m_sender->lastReport.sent, 0);
    QCOMPARE(m_sender->lastReport.failures, QStringList{"a@example.com: Outlook を使えないため送信していません"});
    QVERIFY(m_window->statusText(StatusPanel::Message) != QStringLiteral("メール送信完了"));
    // The send button is enabled again once the run is over.
    QVERIFY(control<QPushButton>(m, "MailerSendButton")->isEnabled());
}

void TestSenderController::sendsToARealServerFromTheWindow()
{
    // The test server's certificates go into a temporary folder, which is removed when the test
    // returns.
    QTemporaryDir certs;
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.port = 2541;
    QVERIFY(server.start(options, certs.path()));
    m_window->actions()->MLSender->trigger();
    // Tab 1 of SendPages is the direct page; choosing it is stored as mailTabindx 1, as the last
    // check shows.
    control<QTabWidget>(m_window, "SendPages")->setCurrentIndex(1);
    DirectSendPage* d = direct();
    control<QLineEdit>(d, "SMTP_HostStr")->setText(server.host());
    // The same fixed port the server was started on.
    control<QLineEdit>(d, "SMTP_PortStr")->setText(QStringLiteral("2541"));
    add(QStringLiteral("\"鈴木 花子様\" <hanako@example.com>"));
    add(QStringLiteral("ichiro@example.org"));
    // Only the first entry is ticked, so one message goes to it and the closing copy goes to the
    // own address.
    control<QListWidget>(recipients(), "RecipientList")->item(0)->setCheckState(Qt::Checked);
    CompositionPanel* c = composition();
    control<QLineEdit>(c, "Msg_FromNameStr")->setText(QStringLiteral("山田 太郎"));
    control<QLineEdit>(c, "My_MailAddressStr")->setText(QStringLiteral("taro@example.jp"));
    control<QLineEdit>(c, "My_MailSubjectStr")->setText(QStringLiteral("ご案内"));
    control<QTextEdit>(c, "BodyEditor")->setPlainText(QStringLiteral("[$ToName]様\nよろしくお願いします。"));
    const QString file = m_env->root() + QStringLiteral("/att/資料.txt");
    TestEnvironment::writeFile(file, "attached");
    attachments()->addFiles({file});
    m_sender->waits = SendRunWaits{0, 0, 0, 0, 0};
    m_prompt.answers = {Prompt::Answer::Yes};
    control<QPushButton>(d, "SmtpSendButton")->click();
    QCOMPARE(m_prompt.informations.last(), QStringLiteral("送信完了しました"));
    QCOMPARE(m_window->statusText(StatusPanel::Message), QStringLiteral("メール送信完了"));
    const QList<SmtpTestServer::Received> raw = server.received();
    QCOMPARE(raw.size(), 2); // the ticked entry and the closing copy
    QCOMPARE(raw.at(0).to, QStringList{QStringLiteral("hanako@example.com")});
    QCOMPARE(raw.at(1).to, QStringList{QStringLiteral("taro@example.jp")});
    // With a file attached, the first message has to be multipart/mixed.
    QVERIFY(raw.at(0).data.contains("multipart/mixed"));
    QCOMPARE(m_window->settings().connection.mailTabindx, 1);
}

TALLOWIN_GUI_TEST_MAIN(TestSenderController)
#include "tst_SenderController.moc"
