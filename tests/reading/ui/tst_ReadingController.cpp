/*
 * Drives the mail reading window end to end: each test builds a TFrmQuillet with a
 * ReadingController, gives it a message file or an archive row, and checks headers, panes,
 * attachment lists, action states, status text and the embedded web page. init and cleanup give
 * every test its own TestEnvironment folders, a reset RecordingPrompt, and a FailingShell whose
 * calls are recorded. The RecordingPrompt collects the errors and informations shown and hands out
 * queued save answers. Attachment commands are driven through the controller's attachments()
 * object. Web page checks wait for MailWebView::loadFinished and then query the page
 * asynchronously, so they keep the event loop running until the answer arrives.
 */
#include "app/ui/TFrmQuillet.h"
#include "app/ui/UiFont.h"
#include "frame/ui/MainActions.h"
#include "platform/Shell.h"
#include "reading/DisplayedMessage.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/MailWebView.h"
#include "reading/ui/ReadingController.h"
#include "support/GuiTest.h"
#include "support/RecordingPrompt.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTextEdit>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtTest>

namespace {

// A shell that can also fail to start anything.
class FailingShell final : public Shell
{
public:
    // Each path passed to openAndWait, in call order; tests read the first entry back to check the
    // file the controller wrote before opening it.
    QStringList opened;
    // Result of every openAndWait call; a test sets it false to get the report for a program that
    // cannot start, then sets it back.
    bool succeed = true;
    bool openAndWait(const QString& path) override
    {
        opened << path;
        return succeed;
    }
};

// An outer multipart/mixed holds a multipart/alternative body first: plain text of two lines, then
// HTML with a remote image. Three attachments follow: a base64 PDF named only by the RFC 2231
// filename* parameter, a plain-text part whose name climbs parent folders, and an
// OpenPGP-encrypted part. Tests expect the captions in that order and the PDF to decode to
// "%PDF-1.4".
const QByteArray kAlternativeWithAttachment
    = "Message-Id: <alt@example.jp>\r\n"
      "Date: Fri, 05 Jan 2024 09:03:07 +0000\r\n"
      "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\r\n"
      "To: taro@example.jp\r\n"
      "Subject: =?UTF-8?B?5qGI5YaF?=\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"OUT\"\r\n\r\n"
      "--OUT\r\nContent-Type: multipart/alternative; boundary=\"IN\"\r\n\r\n"
      "--IN\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nこんにちは\r\n二行目\r\n"
      "--IN\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n<p>こんにちは <b>HTML</b></p>"
      "<img src=\"http://tracker.example/pixel.gif\">\r\n"
      "--IN--\r\n"
      "--OUT\r\nContent-Type: application/pdf; name=\"見積.pdf\"\r\nContent-Disposition: attachment; "
      "filename*=UTF-8''%E8%A6%8B%E7%A9%8D.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQ=\r\n"
      "--OUT\r\nContent-Type: text/plain; name=\"../../escape.txt\"\r\nContent-Disposition: attachment; "
      "filename=\"../../escape.txt\"\r\n\r\nhostile\r\n"
      "--OUT\r\nContent-Type: application/pgp-encrypted; name=\"encrypted.asc\"\r\nContent-Disposition: attachment; "
      "filename=\"encrypted.asc\"\r\n\r\n-----BEGIN PGP MESSAGE-----\r\n"
      "--OUT--\r\n";

} // namespace

// Qt Test runs init before and cleanup after each private slot, so every test starts from a new
// window, controller and set of folders.
class TestReadingController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void displaysAlternativeMessageWithAttachments();
    void zoomRemembersTruncatedPercent();
    void zoomNotANumberStopsTheDisplay();
    void attachmentCommands();
    void openingKeepsHostileNamesInsideTheWorkFolder();
    void clearViewClosesWebViewAndEmptiesLists();
    void largeHtmlBodyShows();
    void emptyTextPaneSaysWhyNotDrop();
    void largeAttachmentShowsAndSavesWhole();
    void noScriptsAndNoRemoteContent();
    void inlinePicturesComeFromTheMessage();
    void archiveDisplayWithStandInFetch();
    void caretPositionInStatusBar();

private:
    QString writeMessage(const QString& name, const QByteArray& bytes);

    std::unique_ptr<TestEnvironment> m_env;
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    // The test object holds this pointer but never deletes it; init hands the controller the
    // window and the shell.
    ReadingController* m_reading = nullptr;
    // Points into the FailingShell that init moves into the controller, so it is valid only while
    // the controller keeps that shell.
    FailingShell* m_shell = nullptr;
};

void TestReadingController::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // m_prompt is a member that outlives each test, so it is reassigned to drop recorded errors,
    // informations, queued saveAnswers and saveSuggestions left by the previous test.
    m_prompt = RecordingPrompt();
    QDir().mkpath(m_env->folders().individual);
    m_window = makeTestWindow(*m_env, m_prompt);
    // The shell is built here so the test can keep a raw pointer to it before ownership moves into
    // the ReadingController.
    auto shell = std::make_unique<FailingShell>();
    m_shell = shell.get();
    m_reading = new ReadingController(*m_window, std::move(shell));
    m_window->show();
}

void TestReadingController::cleanup()
{
    // The normal close: the web view goes, then its data folder.
    m_window->close();
    m_window.reset();
    // Released last, after the window whose web view and work files live in its folders.
    m_env.reset();
}

// Writes the bytes as a file directly under the environment root and returns that path for
// DispEmlFile; several tests reuse the name alt.eml and write it again before each display.
QString TestReadingController::writeMessage(const QString& name, const QByteArray& bytes)
{
    const QString path = m_env->root() + u'/' + name;
    TestEnvironment::writeFile(path, bytes);
    return path;
}

void TestReadingController::displaysAlternativeMessageWithAttachments()
{
    // The spy is attached before DispEmlFile because loading may finish inside that call; the
    // later check accepts a signal already recorded or waits for one.
    QSignalSpy loaded(m_reading->webView(), &MailWebView::loadFinished);
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    TFrmQuillet& w = *m_window;
    // Header fields are read by index: 0 message id, 1 the date as displayed, 3 and 4 sender name
    // and address with the encoded word decoded, 6 recipient, 7 decoded subject.
    QCOMPARE(w.headerField(0)->text(), QStringLiteral("<alt@example.jp>"));
    QCOMPARE(w.headerField(1)->text(), QStringLiteral("2024/01/05 9:03:07"));
    QCOMPARE(w.headerField(3)->text(), QStringLiteral("山田"));
    QCOMPARE(w.headerField(4)->text(), QStringLiteral("yamada@example.jp"));
    QCOMPARE(w.headerField(6)->text(), QStringLiteral("taro@example.jp"));
    QCOMPARE(w.headerField(7)->text(), QStringLiteral("案内"));
    // Only the text/plain alternative fills the text pane, with its CRLF line end turned into \n.
    QCOMPARE(w.textPane()->toPlainText(), QStringLiteral("こんにちは\n二行目"));
    QVERIFY(w.rawTextPane()->toPlainText().startsWith(QStringLiteral("Message-Id: <alt@example.jp>")));
    QCOMPARE(m_reading->displayed()->MDatType(), 2);
    QVERIFY(w.isPageVisible(TFrmQuillet::HtmlPage));
    QVERIFY(w.isPageVisible(TFrmQuillet::Attachment1Page));
    QCOMPARE(w.currentPage(), int(TFrmQuillet::Attachment1Page)); // the last part was an attachment
    // created() reports that a web view was built for this message; ClearMessageView later undoes
    // it.
    QVERIFY(m_reading->webView()->created());
    QVERIFY(m_reading->webView()->shownHtml().contains(QStringLiteral("<b>HTML</b>")));
    QVERIFY(w.actions()->Zoom_IncMgn->isEnabled());
    QStringList captions;
    for (int i = 0; i < w.attachmentList(1)->count(); ++i)
        captions << w.attachmentList(1)->item(i)->text();
    QCOMPARE(
        captions,
        (QStringList{QStringLiteral("見積.pdf"), QStringLiteral("../../escape.txt"), QStringLiteral("encrypted.asc")}));
    QVERIFY(!w.attachmentList(1)->item(0)->icon().isNull());
    // Large icons with captions, no columns.
    QCOMPARE(w.attachmentList(1)->viewMode(), QListView::IconMode);
    QVERIFY(w.attachmentList(1)->iconSize().width() >= 24);
    // DBUpdate is on for a message shown from a file; the archive test expects it off when the
    // message comes from the archive.
    QVERIFY(w.actions()->DBUpdate->isEnabled());
    QCOMPARE(w.statusText(2), QStringLiteral("メッセージを表示しました"));
    // The data folder of the view lies in the application data folder.
    QVERIFY(QFileInfo(w.state.MyAppDataPath + QStringLiteral("/tallowin.WebView2/EBWebView")).isDir());

    // The page loads; the remote image is not fetched and scripts are off.
    QWebEngineView* view = m_reading->webView()->view();
    // The first argument of loadFinished is the success flag, checked on the next line.
    QVERIFY(loaded.size() > 0 || loaded.wait(15000));
    QVERIFY(loaded.first().first().toBool());
    QString text;
    // toPlainText answers through its callback on a later event loop turn, so QTRY_VERIFY keeps
    // processing events until text is filled.
    view->page()->toPlainText([&text](const QString& t) { text = t; });
    QTRY_VERIFY(!text.isEmpty());
    // The markup is flattened to its visible words, showing the HTML alternative was rendered.
    QVERIFY(text.contains(QStringLiteral("こんにちは HTML")));
}

void TestReadingController::zoomRemembersTruncatedPercent()
{
    // ZoomFixed set to 0 lets zoom commands write their result back into the ZOOM parameter.
    m_window->settings().parameters.setValue(QStringLiteral("ZoomFixed"), QStringLiteral("0"));
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    // ZOOM was not set: 70 is applied and written into the table.
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("ZOOM")), QStringLiteral("70"));
    QCOMPARE(m_reading->webView()->zoomFactor(), 0.7);
    // One step up from 70 is stored as the whole number 76, and the HTML page comes to the front
    // so the change can be seen.
    m_window->actions()->Zoom_IncMgn->trigger();
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("ZOOM")), QStringLiteral("76"));
    QCOMPARE(m_window->currentPage(), int(TFrmQuillet::HtmlPage));

    // ZOOM is put back to 70 so the next step starts from the same value; one step down from 70 is
    // stored as 63.
    m_window->settings().parameters.setValue(QStringLiteral("ZOOM"), QStringLiteral("70"));
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    m_window->actions()->Zoom_DecMgn->trigger();
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("ZOOM")), QStringLiteral("63"));

    // Fixed zoom: the view changes, the setting does not.
    m_window->settings().parameters.setValue(QStringLiteral("ZoomFixed"), QStringLiteral("1"));
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    m_window->actions()->Zoom_IncMgn->trigger();
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("ZOOM")), QStringLiteral("63"));
    // The view factor moves past 0.63 although the parameter keeps 63.
    QVERIFY(m_reading->webView()->zoomFactor() > 0.63);
}

void TestReadingController::zoomNotANumberStopsTheDisplay()
{
    // A ZOOM value that is not a number makes DispEmlFile report exactly one error and stop before
    // it fills the headers or enables DBUpdate.
    m_window->settings().parameters.setValue(QStringLiteral("ZOOM"), QStringLiteral("abc"));
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    QCOMPARE(m_prompt.errors.size(), 1);
    QVERIFY(m_window->headerField(0)->text().isEmpty());
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
}

void TestReadingController::largeAttachmentShowsAndSavesWhole()
{
    // 3 MB of every byte value: the source is not laid out until its page is
    // shown, and the attachment is read from the bytes the message shares.
    QByteArray content(3 * 1024 * 1024, Qt::Uninitialized);
    // Bytes follow (i*7 + i/251) & 0xff, so the content is not a short repeating pattern; for
    // example i = 251 gives (1757 + 1) & 0xff = 222.
    for (qsizetype i = 0; i < content.size(); ++i)
        content[i] = char((i * 7 + i / 251) & 0xff);
    QByteArray encoded;
    const QByteArray base64 = content.toBase64();
    // The Base64 text is cut into 76-character lines ended by CRLF, the way a mail body carries
    // it.
    for (qsizetype i = 0; i < base64.size(); i += 76)
        encoded += base64.mid(i, 76) + "\r\n";
    const QByteArray mail = "Message-Id: <large@example.jp>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0900\r\n"
                            "From: a@example.jp\r\nSubject: large\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                            "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
        + QStringLiteral("図面です").toUtf8()
        + "\r\n--b\r\nContent-Type: application/octet-stream\r\n"
          "Content-Disposition: attachment; filename=\"drawing.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + encoded + "--b--\r\n";
    // DispEmlFile returns whether the message was displayed; it must succeed with an attachment of
    // several megabytes.
    QVERIFY(m_reading->DispEmlFile(writeMessage(QStringLiteral("large.eml"), mail)));
    QCOMPARE(m_window->textPane()->toPlainText(), QStringLiteral("図面です"));
    QCOMPARE(captions(m_window->attachmentList(1)), QStringList{QStringLiteral("drawing.bin")});
    // The raw source pane stays empty until its page is made visible and shown.
    QVERIFY(m_window->rawTextPane()->toPlainText().isEmpty());
    m_window->setPageVisible(TFrmQuillet::DataPage, true);
    m_window->showPage(TFrmQuillet::DataPage);
    // Once shown, the raw pane holds the whole message with every CR removed.
    QVERIFY(m_window->rawTextPane()->toPlainText() == QString::fromUtf8(mail).remove(u'\r'));

    const QString target = m_env->root() + QStringLiteral("/drawing.bin");
    // saveAnswers queues the path the save dialog will return, so SavetoDisk writes there without
    // user input.
    m_prompt.saveAnswers = {target};
    // The command is triggered with the item selected and the attachment page in front, as a user
    // would do it.
    m_window->attachmentList(1)->setCurrentItem(m_window->attachmentList(1)->item(0));
    m_window->showPage(TFrmQuillet::Attachment1Page);
    m_reading->attachments().trigger(AttachmentController::Command::SavetoDisk);
    // The saved file must equal the original 3 MB, so the whole base64 part was decoded.
    QCOMPARE(TestEnvironment::readFile(target), content);
}

void TestReadingController::attachmentCommands()
{
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    QListWidget* list = m_window->attachmentList(1);
    list->setCurrentItem(list->item(2)); // encrypted.asc
    // For the OpenPGP part, saving and both decrypt commands are on but OpenWith is off; selecting
    // an item also puts its name in status field 2.
    QVERIFY(m_reading->attachments().isEnabled(AttachmentController::Command::SavetoDisk));
    QVERIFY(!m_reading->attachments().isEnabled(AttachmentController::Command::OpenWith));
    QVERIFY(m_reading->attachments().isEnabled(AttachmentController::Command::DecryptGpg));
    QVERIFY(m_reading->attachments().isEnabled(AttachmentController::Command::SaveToDiskDGpg));
    QCOMPARE(m_window->statusText(2), QStringLiteral("encrypted.asc"));

    list->setCurrentItem(list->item(0)); // 見積.pdf
    // A PDF can be opened but not decrypted.
    QVERIFY(m_reading->attachments().isEnabled(AttachmentController::Command::OpenWith));
    QVERIFY(!m_reading->attachments().isEnabled(AttachmentController::Command::DecryptGpg));

    // Saving writes the decoded content under the chosen name.
    const QString target = m_env->root() + QStringLiteral("/saved.pdf");
    m_prompt.saveAnswers = {target};
    m_window->showPage(TFrmQuillet::Attachment1Page);
    m_reading->attachments().trigger(AttachmentController::Command::SavetoDisk);
    // The save dialog is offered the name decoded from filename*, and the file receives the
    // decoded base64 bytes.
    QCOMPARE(m_prompt.saveSuggestions, QStringList{QStringLiteral("見積.pdf")});
    QCOMPARE(TestEnvironment::readFile(target), QByteArray("%PDF-1.4"));

    // Double click opens with the associated program.
    m_reading->attachments().ListView1DblClick();
    // The shell gets the path of a work copy; reading that file shows the decoded content was
    // written before the open.
    QCOMPARE(m_shell->opened.size(), 1);
    QCOMPARE(TestEnvironment::readFile(m_shell->opened.first()), QByteArray("%PDF-1.4"));

    // OpenPGP names are refused for opening.
    list->setCurrentItem(list->item(2));
    m_reading->attachments().OpenWithA1Execute();
    QCOMPARE(m_prompt.informations.last(), QStringLiteral("このファイルは起動できる規定のプログラムがありません"));

    // A program that cannot start is reported.
    m_shell->succeed = false;
    list->setCurrentItem(list->item(0));
    m_reading->attachments().OpenWithA1Execute();
    QCOMPARE(m_prompt.informations.last(), QStringLiteral("プログラムが起動できませんでした"));
    m_shell->succeed = true;

    // A write that fails (here: a file where the folder should be) is said
    // with the system's reason, and nothing is opened.
    const QString blocked = m_env->root() + QStringLiteral("/not-a-folder");
    TestEnvironment::writeFile(blocked, "x");
    m_prompt.saveAnswers = {blocked + QStringLiteral("/saved.pdf")};
    m_window->showPage(TFrmQuillet::Attachment1Page);
    m_reading->attachments().trigger(AttachmentController::Command::SavetoDisk);
    // errors was empty before this save, so this is the first error; it begins with the fixed text
    // and goes on with the system's reason.
    QCOMPARE(m_prompt.errors.size(), 1);
    QVERIFY2(m_prompt.errors.last().startsWith(QStringLiteral("ファイルを書き込めません: ")),
             qPrintable(m_prompt.errors.last()));
    // The work folder for opened attachments is replaced by a plain file so no work copy can be
    // written; OpenWithA1Execute must then add a second error and leave the shell untouched.
    const QString attachmentFolder = m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/att");
    QDir(attachmentFolder).removeRecursively();
    TestEnvironment::writeFile(attachmentFolder, "in the way");
    const qsizetype openedBefore = m_shell->opened.size();
    m_reading->attachments().OpenWithA1Execute();
    QCOMPARE(m_prompt.errors.size(), 2);
    QCOMPARE(m_shell->opened.size(), openedBefore);
    // The blocking file and the recorded errors are removed so the last checks see no leftovers.
    QFile::remove(attachmentFolder);
    m_prompt.errors.clear();

    // Leaving the list with nothing selected disables the commands.
    list->clearSelection();
    m_reading->attachments().ListView1MouseLeave();
    QVERIFY(!m_reading->attachments().isEnabled(AttachmentController::Command::SavetoDisk));
    QVERIFY(!m_reading->attachments().isEnabled(AttachmentController::Command::OpenWith));
}

void TestReadingController::openingKeepsHostileNamesInsideTheWorkFolder()
{
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    QListWidget* list = m_window->attachmentList(1);
    list->setCurrentItem(list->item(1)); // ../../escape.txt
    // OpenWithA1Execute writes the attachment into the work folder before handing its path to the
    // shell.
    m_reading->attachments().OpenWithA1Execute();
    // Attachments are opened from their own folder inside the work folder.
    const QString work = QFileInfo(m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/att")).absoluteFilePath();
    QCOMPARE(m_shell->opened.size(), 1);
    // The written file's folder must be the work folder itself, so the ../../ in the attachment
    // name did not move the file upward.
    QCOMPARE(QFileInfo(m_shell->opened.first()).absolutePath(), work);
    QCOMPARE(TestEnvironment::readFile(m_shell->opened.first()), QByteArray("hostile"));
    // Neither the folder above the work folder nor the environment root may receive an escape.txt.
    QVERIFY(!QFileInfo::exists(QFileInfo(work).absolutePath() + QStringLiteral("/../escape.txt")));
    QVERIFY(!QFileInfo::exists(m_env->root() + QStringLiteral("/escape.txt")));
}

void TestReadingController::clearViewClosesWebViewAndEmptiesLists()
{
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    m_window->attachmentList(1)->setCurrentItem(m_window->attachmentList(1)->item(0));
    m_reading->attachments().OpenWithA1Execute();
    // ExecuteFile holds the path of the work copy last handed to the shell.
    const QString opened = m_reading->attachments().ExecuteFile;
    QVERIFY(QFileInfo::exists(opened));
    // ClearMessageView must delete that work copy, drop the web view, empty the attachment list,
    // hide the HTML page and disable zoom.
    m_window->ClearMessageView();
    QVERIFY(!m_reading->webView()->created());
    QCOMPARE(m_window->attachmentList(1)->count(), 0);
    QVERIFY(!QFileInfo::exists(opened));
    QVERIFY(!m_window->isPageVisible(TFrmQuillet::HtmlPage));
    QVERIFY(!m_window->actions()->Zoom_IncMgn->isEnabled());
}

void TestReadingController::largeHtmlBodyShows()
{
    QByteArray big = "Content-Type: text/html; charset=UTF-8\r\n\r\n<p>start</p>";
    // Filler paragraphs are added until the body passes 3 MB; the end mark after them shows the
    // page was not cut short.
    while (big.size() < 3 * 1024 * 1024)
        big += "<p>line of filler text for a large body 大きな本文</p>\r\n";
    big += "<p>THE-END-MARK</p>";
    QSignalSpy loaded(m_reading->webView(), &MailWebView::loadFinished);
    m_reading->DispEmlFile(writeMessage(QStringLiteral("big.eml"), big));
    // The wait is longer than in the other tests to allow for the size of the page.
    QVERIFY(loaded.size() > 0 || loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
    QString text;
    m_reading->webView()->view()->page()->toPlainText([&text](const QString& t) { text = t; });
    QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 15000);
    QVERIFY(text.contains(QStringLiteral("THE-END-MARK")));
}

void TestReadingController::emptyTextPaneSaysWhyNotDrop()
{
    QCOMPARE(m_window->textPane()->placeholderText(),
             QStringLiteral("ここにメッセージ(ファイル)をドロップしてください"));
    // An HTML-only mail: the text pane is empty, and does not ask for a drop.
    QVERIFY(m_reading->DispEmlFile(
        writeMessage(QStringLiteral("html.eml"), "Content-Type: text/html; charset=UTF-8\r\n\r\n<p>HTML</p>")));
    QVERIFY(m_window->textPane()->toPlainText().isEmpty());
    QCOMPARE(m_window->textPane()->placeholderText(), QStringLiteral("（このメールにはテキスト部分がありません）"));
    // Nothing shown: the drop prompt again.
    m_window->ClearMessageView();
    QCOMPARE(m_window->textPane()->placeholderText(),
             QStringLiteral("ここにメッセージ(ファイル)をドロップしてください"));
}

void TestReadingController::noScriptsAndNoRemoteContent()
{
    // A local listening socket takes the part of the remote server: any fetch of the stylesheet or
    // image would show up as a pending connection.
    QTcpServer remote;
    QVERIFY(remote.listen(QHostAddress::LocalHost));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(remote.serverPort());
    // The page carries a remote stylesheet, a remote image, an inline data: image and a script
    // that would rename the title.
    const QByteArray html = "Content-Type: text/html; charset=UTF-8\r\n\r\n<html><head><title>before</title>"
                            "<link rel=stylesheet href=\""
        + base.toLatin1()
        + "/s.css\"></head><body>"
          "<img src=\""
        + base.toLatin1()
        + "/p.gif\"><img src=\"data:image/gif;base64,"
          "R0lGODlhAQABAAAAACw=\"><script>document.title='scripted'</script>text</body></html>";
    QSignalSpy loaded(m_reading->webView(), &MailWebView::loadFinished);
    m_reading->DispEmlFile(writeMessage(QStringLiteral("remote.eml"), html));
    QVERIFY(loaded.size() > 0 || loaded.wait(15000));
    // The pause gives late requests and the script time to run before the checks.
    QTest::qWait(500);
    // The title still reads before, so the script never ran.
    QCOMPARE(m_reading->webView()->view()->title(), QStringLiteral("before"));
    QVERIFY(!remote.hasPendingConnections());
    // A further 200 ms wait must also see no connection.
    QVERIFY(!remote.waitForNewConnection(200));
}

void TestReadingController::inlinePicturesComeFromTheMessage()
{
    // A signature's logo: multipart/related, the HTML naming its part by Content-ID.
    const QByteArray gif = "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";
    // The HTML refers to one part that exists, by its Content-ID, and to one that does not.
    const QByteArray mail
        = "Content-Type: multipart/related; boundary=\"r\"\r\n\r\n--r\r\n"
          "Content-Type: text/html; charset=UTF-8\r\n\r\n<html><body>"
          "<img id=a src=\"cid:logo.1@example.jp\"><img id=b src=\"cid:missing@example.jp\">"
          "text</body></html>\r\n--r\r\nContent-Type: image/gif\r\nContent-ID: <logo.1@example.jp>\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n"
        + gif + "\r\n--r--\r\n";
    QSignalSpy loaded(m_reading->webView(), &MailWebView::loadFinished);
    m_reading->DispEmlFile(writeMessage(QStringLiteral("logo.eml"), mail));
    QVERIFY(loaded.size() > 0 || loaded.wait(15000));
    QWebEnginePage* page = m_reading->webView()->view()->page();
    // The picture of the message loads; the one it lacks does not.
    QString widths;
    // The pictures may finish decoding after loadFinished, so the widths are read again up to 50
    // times, 100 ms apart, until they read 1,0: the picture from the message reports width 1, the
    // missing one 0.
    for (int attempt = 0; attempt < 50 && widths != QLatin1String("1,0"); ++attempt) {
        QVariant answer;
        // The script runs in the application world, apart from the page's own scripts, and its
        // result arrives later through the callback.
        page->runJavaScript(QStringLiteral("[document.getElementById('a').naturalWidth, "
                                           "document.getElementById('b').naturalWidth].join(',')"),
                            QWebEngineScript::ApplicationWorld, [&answer](const QVariant& v) { answer = v; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.isValid(), 10000);
        widths = answer.toString();
        QTest::qWait(100);
    }
    QCOMPARE(widths, QStringLiteral("1,0"));
}

void TestReadingController::archiveDisplayWithStandInFetch()
{
    // These locals decide what StandIn answers; the lambdas capture them by reference, so changing
    // them between calls changes what the controller sees.
    bool open = false;
    QString rowId = QStringLiteral("<alt@example.jp>");
    bool rowReadable = true;
    int fetches = 0;
    QString fetchedName = QStringLiteral("fetched.eml");
    // The archive list's side, standing in for it.
    struct StandIn final : ArchiveRows
    {
        std::function<bool()> open;
        std::function<bool(QString*, QDateTime*)> row;
        std::function<QString()> fetch;
        bool listOpen() const override { return open(); }
        bool currentRow(QString* id, QDateTime* date) const override { return row(id, date); }
        QString fetchToWorkFolder(const QString&, const QDateTime&) override { return fetch(); }
    } rows;
    rows.open = [&open] { return open; };
    rows.row = [&](QString* id, QDateTime* date) {
        *id = rowId;
        *date = QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7));
        return rowReadable;
    };
    // Each fetch counts itself, writes the sample message into mail_dat under fetchedName and
    // returns that path.
    rows.fetch = [&] {
        ++fetches;
        const QString path = m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/") + fetchedName;
        TestEnvironment::writeFile(path, kAlternativeWithAttachment);
        return path;
    };
    m_reading->setArchiveRows(&rows);

    m_window->actions()->DispMsgDat->setEnabled(true);
    m_reading->DispMsgDatExecute();
    // With the list closed nothing is fetched, yet pmode already carries ShownFromArchive.
    QCOMPARE(fetches, 0); // the list is not open
    QVERIFY(m_window->state.pmode & PMode::ShownFromArchive);

    open = true;
    m_reading->DispMsgDatExecute();
    // Once the list is open the current row is fetched once and shown, with the row's id in the
    // first header field.
    QCOMPARE(fetches, 1);
    QCOMPARE(m_window->headerField(0)->text(), rowId);
    QVERIFY(!QFileInfo::exists(m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/")
                               + fetchedName)); // the work copy is deleted again
    QVERIFY(m_reading->displayed()->fromArchive);
    QVERIFY(m_window->actions()->MessageSave->isEnabled());
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled()); // shown from the archive

    // The same row again: no fetch, the HTML page comes forward.
    m_window->showPage(TFrmQuillet::Attachment1Page);
    m_reading->DispMsgDatExecute();
    QCOMPARE(fetches, 1);
    QCOMPARE(m_window->currentPage(), int(TFrmQuillet::HtmlPage));

    // A new row id forces a new fetch; the fetched bytes are the same message that was accepted
    // before, so the refusal comes from the .txt name alone.
    rowId = QStringLiteral("<other@x>");
    fetchedName = QStringLiteral("fetched.txt");
    m_reading->DispMsgDatExecute();
    QCOMPARE(m_prompt.informations.last(), QStringLiteral("メールファイルではありません"));

    // When currentRow reports failure, a database error is shown instead.
    rowReadable = false;
    m_reading->DispMsgDatExecute();
    QCOMPARE(m_prompt.informations.last(), QStringLiteral("データベースデータError"));
    m_reading->setArchiveRows(nullptr); // the stand-in ends with this test
}

void TestReadingController::caretPositionInStatusBar()
{
    m_reading->DispEmlFile(writeMessage(QStringLiteral("alt.eml"), kAlternativeWithAttachment));
    // EditorEnterOn is set before the caret moves; the status field is expected to follow the
    // caret move.
    m_window->state.EditorEnterOn = true;
    QTextCursor cursor = m_window->textPane()->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_window->textPane()->setTextCursor(cursor);
    QCOMPARE(m_window->statusText(0), QStringLiteral("Line:   2 Col:   4"));
}

TALLOWIN_GUI_TEST_MAIN(TestReadingController)

#include "tst_ReadingController.moc"
