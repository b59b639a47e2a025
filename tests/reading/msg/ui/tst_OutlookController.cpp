/*
 * Drives the whole main window on .msg files. Each test builds a window over a freshly created
 * Firebird archive and opens files through the MessageOpen action, with RecordingPrompt answering
 * the file dialog. The tests then check header fields, panes, attachment lists and the archive
 * tables. Shell launches go to a RecordingShell, so opening an attachment records a path instead
 * of starting a program. Setup order matters: the archive exists and the environment points at it
 * before the window is made, and cleanup destroys the window before the temporary root.
 */
#include "app/ui/Subsystems.h"
#include "app/ui/TFrmQuillet.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/RegistrationController.h"
#include "frame/ui/MainActions.h"
#include "platform/Shell.h"
#include "reading/DisplayedMessage.h"
#include "reading/msg/MsgTexts.h"
#include "reading/msg/ui/OutlookController.h"
#include "reading/pgp/ui/PgpController.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/MailWebView.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"
#include "support/GpgTestHome.h"
#include "support/GuiTest.h"
#include "support/MsgBuilder.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTextEdit>
#include <QtTest>

// Outlook .msg files in the main window: shown, saved from, registered and
// shown again from a real embedded archive.
class TestOutlookController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once for the whole process, before any test creates an archive.
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void showsAMessageWithAnAttachmentAndSavesIt();
    void registersAndShowsAgainFromTheArchive();
    void htmlMessageShowsTheWebView();
    void damagedFileIsReported();
    void workCopiesOfEarlierDisplaysGo();
    void ascAttachmentDecryptsWithGnuPG();

private:
    QString write(const QString& name, const QByteArray& bytes);
    void open(const QString& path);

    std::unique_ptr<TestEnvironment> m_env;
    // Gives the window's dialogs queued answers and records every message box shown.
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    ReadingController* m_reading = nullptr;
    // Not owning: the shell itself is moved into attachSubsystems.
    RecordingShell* m_shell = nullptr;
    ArchiveController* m_archive = nullptr;
};

void TestOutlookController::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompt = RecordingPrompt();
    const QString db = m_env->root() + QStringLiteral("/archive.fdb");
    // An empty string from createArchive means success; any text is the error.
    QCOMPARE(createArchive(ArchiveTarget{QString(), db}), QString());
    m_env->pointAtArchive(db);
    m_window = makeTestWindow(*m_env, m_prompt);
    auto shell = std::make_unique<RecordingShell>();
    // The pointer is taken before the move, because the unique_ptr is empty afterwards.
    m_shell = shell.get();
    const Subsystems s = attachSubsystems(*m_window, {std::move(shell)});
    m_reading = s.reading;
    m_archive = s.archive;
    m_window->show();
}

void TestOutlookController::cleanup()
{
    m_window->close();
    // The window is destroyed before the environment that holds its files' root.
    m_window.reset();
    m_env.reset();
}

QString TestOutlookController::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_env->root() + QStringLiteral("/in/") + name;
    TestEnvironment::writeFile(path, bytes);
    return path;
}

void TestOutlookController::open(const QString& path)
{
    // The open dialog takes its answer from this queue, so triggering the action opens path
    // without a real dialog.
    m_prompt.openAnswers = {{path}};
    m_window->actions()->MessageOpen->trigger();
}

void TestOutlookController::showsAMessageWithAnAttachmentAndSavesIt()
{
    open(write(QStringLiteral("会議.msg"),
               sampleMessage().attachment(0, QStringLiteral("請求書.pdf"), "%PDF-1.4").bytes()));
    // By index, the header fields are 0 Message-ID, 1 date, 3 sender, 5 recipient and 7 subject,
    // as the checked values show.
    QCOMPARE(m_window->headerField(0)->text(), QStringLiteral("<msg@tallowin.example>"));
    QCOMPARE(m_window->headerField(1)->text(), MessageFields::formatMessageDate(kSampleDelivered.toLocalTime()));
    QCOMPARE(m_window->headerField(3)->text(), QStringLiteral("taro@tallowin.example"));
    QCOMPARE(m_window->headerField(5)->text(), QStringLiteral("鈴木 花子"));
    QCOMPARE(m_window->headerField(7)->text(), QStringLiteral("会議の件"));
    QCOMPARE(m_window->textPane()->toPlainText(), QStringLiteral("本文です"));
    QVERIFY(m_window->rawTextPane()->toPlainText().startsWith(QStringLiteral("Received: x")));
    QCOMPARE(captions(m_window->attachmentList(1)), QStringList{QStringLiteral("請求書.pdf")});
    // A message with attachments turns the window to the first attachment page.
    QCOMPARE(m_window->currentPage(), int(MainFrame::Attachment1Page));
    QCOMPARE(m_window->statusText(2), QStringLiteral("メッセージを表示しました"));
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
    QCOMPARE(m_reading->displayed()->MDatType(), 1);
    // No dialog at all was raised while opening.
    QVERIFY(m_prompt.everything().isEmpty());

    // Saved through the item, and opened with the desktop's program.
    m_window->attachmentList(1)->item(0)->setSelected(true);
    const QString target = m_env->root() + QStringLiteral("/saved.pdf");
    m_prompt.saveAnswers = {target};
    m_reading->attachments().SaveToDiskA1Execute();
    // The save dialog was offered the attachment's own name.
    QCOMPARE(m_prompt.saveSuggestions, QStringList{QStringLiteral("請求書.pdf")});
    QCOMPARE(TestEnvironment::readFile(target), QByteArray("%PDF-1.4"));
    m_reading->attachments().OpenWithA1Execute();
    QCOMPARE(m_shell->opened.size(), 1);
    // OpenWith writes the attachment to a file and hands that path to the shell; the file's bytes
    // equal the attachment.
    QCOMPARE(TestEnvironment::readFile(m_shell->opened.first()), QByteArray("%PDF-1.4"));
}

void TestOutlookController::registersAndShowsAgainFromTheArchive()
{
    const QString file = write(QStringLiteral("会議.msg"), sampleMessage().bytes());
    open(file);
    // DBUpdate registers the displayed message in the archive.
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(m_window->statusText(2), QStringLiteral("DB更新が完了しました"));
    QSqlQuery q(m_archive->database().database());
    QVERIFY(q.exec(QStringLiteral("select i.Message_dtype, i.Message_ftype, i.MailBody, d.Message_FileName, "
                                  "d.Message_FileExt, d.MailDat from Message_IdxTbl i join Message_DatTBL d on "
                                  "d.Message_ID = i.Message_ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("2")); // an Outlook message
    QCOMPARE(q.value(2).toString(), QStringLiteral("本文です"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("会議.msg"));
    QCOMPARE(q.value(4).toString(), QStringLiteral(".msg"));
    // The archive keeps the original .msg bytes unchanged.
    QCOMPARE(q.value(5).toByteArray(), TestEnvironment::readFile(file));
    // finish releases the query's result before the window uses the database again.
    q.finish();

    // Listed, fetched and shown again.
    m_window->actions()->DBConnect->trigger();
    // Clearing the view first ensures that what is shown next comes from the archive.
    m_window->ClearMessageView();
    m_window->actions()->DispMsgDat->trigger();
    QVERIFY(m_reading->displayed());
    QVERIFY(m_reading->displayed()->fromArchive);
    QCOMPARE(m_window->headerField(7)->text(), QStringLiteral("会議の件"));
    QCOMPARE(m_window->textPane()->toPlainText(), QStringLiteral("本文です"));
    QCOMPARE(m_reading->displayed()->bytes(), TestEnvironment::readFile(file));
}

void TestOutlookController::htmlMessageShowsTheWebView()
{
    MsgBuilder m = sampleMessage();
    m.binary(0x1013, "<html><body><p>HTML 本文</p></body></html>");
    open(write(QStringLiteral("html.msg"), m.bytes()));
    QCOMPARE(m_reading->displayed()->MDatType(), 2);
    QVERIFY(m_reading->webView()->shownHtml().contains(QStringLiteral("HTML 本文")));
    QVERIFY(m_window->isPageVisible(MainFrame::HtmlPage));
}

void TestOutlookController::damagedFileIsReported()
{
    // Only the first 700 bytes of the file.
    open(write(QStringLiteral("damaged.msg"), sampleMessage().bytes().left(700)));
    QCOMPARE(m_prompt.informations.size(), 1);
    // Exactly one information box, starting with the fixed .msg failure prefix followed by the
    // reason.
    QVERIFY2(m_prompt.informations.first().startsWith(QStringLiteral("Outlook メッセージ(.msg)として読めません: ")),
             qPrintable(m_prompt.informations.first()));
    QVERIFY(!m_reading->displayed());
    // Nothing is displayed, so registration is not offered.
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
}

void TestOutlookController::workCopiesOfEarlierDisplaysGo()
{
    // Each display keeps a tmp_ copy in mail_dat, and opening the next message removes the earlier
    // copy.
    const QString work = m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/");
    open(write(QStringLiteral("a.msg"), sampleMessage().bytes()));
    QVERIFY(QFileInfo::exists(work + QStringLiteral("tmp_a.msg")));
    open(write(QStringLiteral("b.msg"), sampleMessage().bytes()));
    QVERIFY(!QFileInfo::exists(work + QStringLiteral("tmp_a.msg")));
    QVERIFY(QFileInfo::exists(work + QStringLiteral("tmp_b.msg")));
}

void TestOutlookController::ascAttachmentDecryptsWithGnuPG()
{
    GpgTestHome gpg(m_env->root());
    QVERIFY(gpg.ready());
    // GPGPath points the window at the test keyring's gpg.
    m_window->settings().parameters.setValue(QStringLiteral("GPGPath"), GpgTestHome::gpg());
    MsgBuilder m = sampleMessage();
    m.attachment(0, QStringLiteral("msg.asc"), gpg.encrypt("Outlook の暗号文"), QStringLiteral(".asc"));
    open(write(QStringLiteral("pgp.msg"), m.bytes()));
    // An .asc attachment makes the message type 3.
    QCOMPARE(m_reading->displayed()->MDatType(), 3);
    QCOMPARE(captions(m_window->attachmentList(1)), QStringList{QStringLiteral("msg.asc")});
    m_window->attachmentList(1)->item(0)->setSelected(true);
    // Double-clicking the .asc decrypts it into the text pane, followed by one completion notice.
    m_reading->attachments().ListView1DblClick();
    QCOMPARE(m_window->textPane()->toPlainText(), QStringLiteral("Outlook の暗号文"));
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("復号完了")});
}

TALLOWIN_GUI_TEST_MAIN(TestOutlookController)
#include "tst_OutlookController.moc"
