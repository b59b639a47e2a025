/*
 * Drives the reading window end to end on mails that carry TNEF data. Each test builds a multipart
 * mail from base64 parts, writes it to a file and has the ReadingController display it. It then
 * checks the two attachment lists, the unpacked folder, the prompts that were recorded and the
 * calls that reached the shell. Attachment list 1 holds the mail's own parts, and list 2 holds the
 * files unpacked from winmail.dat into mail_dat/2nd under the app data path. init builds a fresh
 * environment, window, ReadingController and TnefController for every test, and cleanup tears them
 * down again.
 */
#include "app/ui/TFrmQuillet.h"
#include "app/ui/UiFont.h"
#include "frame/ui/MainActions.h"
#include "platform/Shell.h"
#include "reading/DisplayedMessage.h"
#include "reading/tnef/TnefAttachmentParser.h"
#include "reading/tnef/TnefExtraction.h"
#include "reading/tnef/ui/TnefController.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/MailWebView.h"
#include "reading/ui/ReadingController.h"
#include "support/GuiTest.h"
#include "support/RecordingPrompt.h"
#include "support/TestEnvironment.h"
#include "support/TnefWriter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QtTest>

using namespace TnefWriter;

namespace {

// Builds one body part for boundary B, with the name in both Content-Type and Content-Disposition
// and the content base64 encoded; for example, content "%PDF" becomes "JVBERg==". The part opens
// with its delimiter line but has no closing boundary, so it is only usable inside message().
QByteArray part(const QByteArray& type, const QByteArray& name, const QByteArray& content)
{
    return "--B\r\nContent-Type: " + type + "; name=\"" + name + "\"\r\nContent-Disposition: attachment; filename=\""
        + name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + content.toBase64() + "\r\n";
}

// Wraps the parts in a multipart/mixed mail that has a plain-text body first, so every attachment
// comes after the body part.
QByteArray message(const QList<QByteArray>& parts)
{
    QByteArray m = "Subject: tnef\r\nContent-Type: multipart/mixed; boundary=B\r\n\r\n"
                   "--B\r\nContent-Type: text/plain\r\n\r\nbody\r\n";
    for (const QByteArray& p : parts)
        m += p;
    // The closing "--B--" is added once after all parts; without it the last part would not be
    // terminated.
    return m + "--B--\r\n";
}

} // namespace

class TestTnefController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void unpacksIntoSecondListAndFolder();
    void winmailDatSentAsOctetStreamIsUnpacked();
    void tooManyFilesAreBoundedAndSaid();
    void tnefAfterAnotherAttachmentAndTwoTnefParts();
    void damagedStreamEndsTheDisplay();
    void savingAndOpeningUnpackedFiles();

private:
    QString write(const QByteArray& bytes);

    std::unique_ptr<TestEnvironment> m_env;
    // Collects errors, informations and queued save answers instead of showing dialogs, so tests
    // can assert on what the user would have been told.
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    ReadingController* m_reading = nullptr;
    // Raw pointer kept after the RecordingShell is moved into the ReadingController; it is valid
    // only as long as that controller lives.
    RecordingShell* m_shell = nullptr;
};

void TestTnefController::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // Reset on every test, so errors and informations recorded by an earlier test never leak into
    // the next one's assertions.
    m_prompt = RecordingPrompt();
    // The individual folder is created before the window is built from the environment.
    QDir().mkpath(m_env->folders().individual);
    m_window = makeTestWindow(*m_env, m_prompt);
    auto shell = std::make_unique<RecordingShell>();
    // The pointer is taken before std::move hands the shell over, because the unique_ptr is empty
    // afterwards.
    m_shell = shell.get();
    m_reading = new ReadingController(*m_window, std::move(shell));
    // The TnefController is not stored; the tests reach its effects only through the window and
    // the reading controller.
    new TnefController(*m_window, *m_reading);
}

void TestTnefController::cleanup()
{
    // The window is closed and dropped before the environment it was built from.
    m_window->close();
    m_window.reset();
    m_env.reset();
}

// Every call overwrites the same m.eml in the environment root, so displaying a second message
// replaces the first message's file.
QString TestTnefController::write(const QByteArray& bytes)
{
    const QString path = m_env->root() + QStringLiteral("/m.eml");
    TestEnvironment::writeFile(path, bytes);
    return path;
}

void TestTnefController::unpacksIntoSecondListAndFolder()
{
    // A version record followed by two files; list 2 is expected to show them in stream order.
    const QByteArray tnef = Stream().version().file("PDF", "a.pdf").file("PNG", "b.png").bytes();
    m_reading->DispEmlFile(write(message({part("application/ms-tnef", "winmail.dat", tnef)})));
    // List 1 shows only the container, not its contents.
    QCOMPARE(captions(m_window->attachmentList(1)), QStringList{QStringLiteral("winmail.dat")});
    QCOMPARE(captions(m_window->attachmentList(2)), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("b.png")}));
    // Unpacking also makes the second attachment page visible and switches to it.
    QVERIFY(m_window->isPageVisible(TFrmQuillet::Attachment2Page));
    QCOMPARE(m_window->currentPage(), int(TFrmQuillet::Attachment2Page));
    QVERIFY(m_reading->displayed()->TnefFlg());
    const QString second = m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/2nd");
    QCOMPARE(TestEnvironment::readFile(second + QStringLiteral("/a.pdf")), QByteArray("PDF"));
    // The unpacked file gets an icon, not just a caption.
    QVERIFY(!m_window->attachmentList(2)->item(0)->icon().isNull());
    // A clean extraction raises no prompt of any kind.
    QVERIFY(m_prompt.everything().isEmpty());

    // The next message's extraction starts from an empty folder.
    const QByteArray other = Stream().file("T", "c.txt").bytes();
    // This stream has no version record, yet it is still unpacked.
    m_reading->DispEmlFile(write(message({part("application/ms-tnef", "winmail.dat", other)})));
    QCOMPARE(captions(m_window->attachmentList(2)), QStringList{QStringLiteral("c.txt")});
    // a.pdf from the previous message is gone, which proves the folder was emptied before the new
    // extraction.
    QVERIFY(!QFileInfo::exists(second + QStringLiteral("/a.pdf")));
}

void TestTnefController::tnefAfterAnotherAttachmentAndTwoTnefParts()
{
    const QByteArray first = Stream().file("1", "one.txt").bytes();
    const QByteArray second = Stream().file("2", "two.txt").bytes();
    m_reading->DispEmlFile(
        write(message({part("application/pdf", "before.pdf", "%PDF"), part("application/ms-tnef", "winmail.dat", first),
                       part("application/ms-tnef", "winmail2.dat", second)})));
    // Joins any errors with "|" so a failure shows every one of them.
    QVERIFY2(m_prompt.errors.isEmpty(), qPrintable(m_prompt.errors.join(u'|')));
    // Every unpacked file once, the PDF never taken for TNEF.
    QCOMPARE(captions(m_window->attachmentList(2)),
             (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
    // before.pdf, winmail.dat and winmail2.dat all stay in list 1, while only the unpacked files
    // go to list 2.
    QCOMPARE(captions(m_window->attachmentList(1)).size(), 3);
}

void TestTnefController::winmailDatSentAsOctetStreamIsUnpacked()
{
    // Mail clients often send winmail.dat without its TNEF content type; the
    // window, the command line and the extraction decide alike.
    const QByteArray tnef = Stream().version().file("PDF", "a.pdf").bytes();
    m_reading->DispEmlFile(write(message({part("application/octet-stream", "winmail.dat", tnef)})));
    QCOMPARE(captions(m_window->attachmentList(2)), QStringList{QStringLiteral("a.pdf")});
    QVERIFY(m_reading->displayed()->TnefFlg());
    // Any other octet-stream attachment is just listed.
    m_reading->DispEmlFile(write(message({part("application/octet-stream", "data.bin", tnef)})));
    QCOMPARE(m_window->attachmentList(2)->count(), 0);
    QVERIFY(!m_reading->displayed()->TnefFlg());
}

void TestTnefController::tooManyFilesAreBoundedAndSaid()
{
    Stream stream;
    stream.version();
    // Writes MaxFiles + 5 entries that all share one name, so the cap is reached through
    // duplicates.
    for (int i = 0; i < TTnefAttachmentParser::MaxFiles + 5; ++i)
        stream.file("d", "same.txt");
    m_reading->DispEmlFile(write(message({part("application/ms-tnef", "winmail.dat", stream.bytes())})));
    // Each duplicate counts as its own item, and the list stops at exactly MaxFiles.
    QCOMPARE(m_window->attachmentList(2)->count(), TTnefAttachmentParser::MaxFiles);
    // The overflow count is reported: with MaxFiles + 5 entries, skippedText(5) must appear among
    // the informations.
    QVERIFY2(m_prompt.informations.contains(TnefExtraction::skippedText(5)),
             qPrintable(m_prompt.informations.join(u'\n')));
    QVERIFY(m_reading->displayed()); // the message itself is shown
}

void TestTnefController::damagedStreamEndsTheDisplay()
{
    // One good file followed by attributes built by hand, which the parser reports as a checksum
    // failure.
    const QByteArray damaged = Stream()
                                   .file("first", "ok.txt")
                                   .attribute(Attachment, 0x00069002, QByteArray(14, '\x01'))
                                   .attribute(Attachment, 0x00018010, "t.doc", quint16(1))
                                   .bytes();
    m_reading->DispEmlFile(write(
        message({part("application/ms-tnef", "winmail.dat", damaged), part("application/pdf", "after.pdf", "%PDF")})));
    // Exactly one error is recorded, with this text.
    QCOMPARE(m_prompt.errors, QStringList{QStringLiteral("Invalid checksum")});
    // The display ended at the TNEF part: an incomplete message is not left
    // on display, and there is nothing to register.
    QCOMPARE(m_window->attachmentList(1)->count(), 0);
    QCOMPARE(m_window->attachmentList(2)->count(), 0);
    QVERIFY(m_window->headerField(0)->text().isEmpty());
    QVERIFY(!m_reading->displayed());
    // The DBUpdate action stays disabled because no message remains on display.
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
    // ok.txt, written before the damage was found, is left on disk.
    QVERIFY(QFileInfo::exists(m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/2nd/ok.txt")));
    QVERIFY(m_window->statusText(2).isEmpty());
}

void TestTnefController::savingAndOpeningUnpackedFiles()
{
    // A Japanese file name checks that non-ASCII names keep their form in the unpacked path.
    const QByteArray tnef = Stream().file("DOC", "報告.doc").file("ASC", "key.asc").bytes();
    m_reading->DispEmlFile(write(message({part("application/ms-tnef", "winmail.dat", tnef)})));
    QListWidget* list = m_window->attachmentList(2);
    list->setCurrentItem(list->item(0));
    // A .doc item in list 2 enables both OpenWith and SaveToDiskA2.
    QVERIFY(m_reading->attachments().isEnabled(AttachmentController::Command::OpenWith));
    QVERIFY(m_reading->attachments().isEnabled(AttachmentController::Command::SaveToDiskA2));
    const QString target = m_env->root() + QStringLiteral("/saved.doc");
    // Queues the answer the recorded save dialog will return.
    m_prompt.saveAnswers = {target};
    // Shows page 2 first, so SavetoDisk acts on the list-2 selection.
    m_window->showPage(TFrmQuillet::Attachment2Page);
    m_reading->attachments().trigger(AttachmentController::Command::SavetoDisk);
    QCOMPARE(TestEnvironment::readFile(target), QByteArray("DOC"));
    // An existing target is left untouched, and that is said.
    m_prompt.saveAnswers = {target};
    // A file already at the target must survive the next save.
    TestEnvironment::writeFile(target, "mine");
    m_reading->attachments().trigger(AttachmentController::Command::SavetoDisk);
    QCOMPARE(TestEnvironment::readFile(target), QByteArray("mine"));
    // The information names the target that was not replaced.
    QVERIFY(m_prompt.informations.last().contains(target));
    // No renamed copy such as a numbered variant is created next to saved.doc.
    QCOMPARE(QDir(m_env->root()).entryList({QStringLiteral("saved*")}), QStringList{QStringLiteral("saved.doc")});

    // OpenWith goes through the RecordingShell, which records the path instead of launching
    // anything.
    m_reading->attachments().trigger(AttachmentController::Command::OpenWith);
    QCOMPARE(m_shell->opened.size(), 1);
    QVERIFY(m_shell->opened.first().endsWith(QStringLiteral("/mail_dat/2nd/報告.doc")));

    list->setCurrentItem(list->item(1));
    // Selecting key.asc disables OpenWith, matching the list-2 rule that refuses .asc.
    QVERIFY(!m_reading->attachments().isEnabled(AttachmentController::Command::OpenWith));
}

TALLOWIN_GUI_TEST_MAIN(TestTnefController)

#include "tst_TnefController.moc"
