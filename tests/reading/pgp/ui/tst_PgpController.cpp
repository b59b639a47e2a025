/*
 * Tests the mail reader's PGP decryption end to end with a real gpg and a throw-away keyring. Each
 * test gets a fresh environment, GnuPG home, recording prompt and main window with its reading and
 * PGP controllers. It feeds a .eml file through DispEmlFile, then checks the window, the recorded
 * prompts and the work folder. Encrypted input comes from the test GnuPG home, wrapped by PgpMail
 * as PGP/MIME, inline or header-less mail. Two tests put a shell script at the GPGPath setting
 * that blocks until a release file exists, to drive the controller's timer and output that arrives
 * late.
 */
#include "app/ui/TFrmQuillet.h"
#include "frame/ui/MainActions.h"
#include "platform/Shell.h"
#include "reading/DisplayedMessage.h"
#include "reading/pgp/PgpTexts.h"
#include "reading/pgp/ui/PgpController.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/MailWebView.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"
#include "support/GpgTestHome.h"
#include "support/GuiTest.h"
#include "support/PgpMail.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <QtTest>

using namespace PgpTexts;

// The decryption in the main window, with the real gpg and a throw-away
// keyring.
class TestPgpController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void pgpMimeAttachmentShowsInnerMessageAndList2();
    void inlineBodyIsDecryptedAndRegisteredAsType3_data();
    void inlineBodyIsDecryptedAndRegisteredAsType3();
    void headerlessFileIsDecrypted();
    void withoutGnuPGTheMessageStaysShown();
    void failuresAreReportedNotCompleted();
    void binaryDataAndPlainItemsAreRefused();
    void savedDecryptedTextHasAByteOrderMark();
    void watchdogGivesUpButLatePlaintextIsShown();
    void latePlaintextNeverLandsInAnotherMessage();
    void hostileAttachmentNameStaysInTheWorkFolder();

private:
    // Writes bytes under the environment root's "in" folder and returns the path, e.g. "mime.eml"
    // becomes root + "/in/mime.eml".
    QString write(const QString& name, const QByteArray& bytes);
    void selectInList(int list, const QString& caption);
    // The folder the PGP controller decrypts in; several tests check it holds no work files
    // afterwards, or that work paths stay inside it.
    QString workFolder() const { return m_window->state.MyAppDataPath + QStringLiteral("/mail_dat"); }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<GpgTestHome> m_gpg;
    // A member object, so init must reset it or informations, errors and saveAnswers from the
    // previous test would carry over.
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    ReadingController* m_reading = nullptr;
    PgpController* m_pgp = nullptr;
};

void TestPgpController::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The keyring lives under the environment root, so it is discarded with the environment.
    m_gpg = std::make_unique<GpgTestHome>(m_env->root());
    // A failed QVERIFY in init stops the test before any window is built.
    QVERIFY(m_gpg->ready());
    m_prompt = RecordingPrompt();
    QDir().mkpath(m_env->folders().individual);
    m_window = makeTestWindow(*m_env, m_prompt);
    m_reading = new ReadingController(*m_window, std::make_unique<RecordingShell>());
    m_pgp = new PgpController(*m_window, *m_reading);
    // Set after the window exists; tests that need gpg missing or scripted overwrite this same
    // key.
    m_window->settings().parameters.setValue(QStringLiteral("GPGPath"), GpgTestHome::gpg());
    m_window->show();
}

void TestPgpController::cleanup()
{
    // Teardown runs in reverse order of init, so the window is gone before the keyring and the
    // folders under it are removed.
    m_window->close();
    m_window.reset();
    m_gpg.reset();
    m_env.reset();
}

QString TestPgpController::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_env->root() + QStringLiteral("/in/") + name;
    TestEnvironment::writeFile(path, bytes);
    return path;
}

void TestPgpController::selectInList(int list, const QString& caption)
{
    QListWidget* view = m_window->attachmentList(list);
    // QVERIFY2 names the missing caption; failing here returns only from this helper, though the
    // test is still marked failed.
    const QList<QListWidgetItem*> found = view->findItems(caption, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(caption));
    view->setCurrentItem(found.first());
    found.first()->setSelected(true);
}

void TestPgpController::pgpMimeAttachmentShowsInnerMessageAndList2()
{
    const QString file
        = write(QStringLiteral("mime.eml"), PgpMail::pgpMimeMail(m_gpg->encrypt(PgpMail::innerHtmlMessage())));
    QVERIFY(m_reading->DispEmlFile(file));
    QCOMPARE(captions(m_window->attachmentList(1)), (QStringList{"ver.dat", "encrypted.asc"}));
    // The status bar says how to decrypt it.
    QCOMPARE(m_window->statusText(2), kPgpMimeHint.arg(QStringLiteral("encrypted.asc")));
    selectInList(1, QStringLiteral("encrypted.asc"));
    // The DecryptGpg command must be enabled once the encrypted item is selected.
    QVERIFY(m_reading->attachments().isEnabled(AttachmentController::Command::DecryptGpg));
    QSignalSpy loaded(m_reading->webView(), &MailWebView::loadFinished);
    m_reading->attachments().ListView1DblClick(); // a double click on an encrypted-looking item decrypts it
    // Success is one information carrying kDone and no error.
    QCOMPARE(m_prompt.informations, QStringList{kDone});
    QVERIFY(m_prompt.errors.isEmpty());
    // The inner message: its HTML in the web view, its attachments in list II.
    QVERIFY(m_reading->webView()->shownHtml().contains(QStringLiteral("本文 HTML")));
    // Attachments of the decrypted inner message go to list II, whose page is made visible and
    // current, and the status hint is cleared.
    QCOMPARE(captions(m_window->attachmentList(2)), (QStringList{"invoice.pdf", "OpenPGP_signature"}));
    QVERIFY(m_window->isPageVisible(MainFrame::Attachment2Page));
    QCOMPARE(m_window->currentPage(), int(MainFrame::Attachment2Page));
    QCOMPARE(m_window->statusText(2), QString());
    // The work files went.
    QVERIFY(!QFileInfo::exists(workFolder() + QStringLiteral("/encrypted.asc")));
    QVERIFY(!QFileInfo::exists(workFolder() + QStringLiteral("/Dcr_encrypted.txt")));
    // An inner attachment saves from list II.
    selectInList(2, QStringLiteral("invoice.pdf"));
    const QString saved = m_env->root() + QStringLiteral("/invoice.pdf");
    // The recording prompt answers the save dialog with this path, so the saved bytes can be read
    // back.
    m_prompt.saveAnswers = {saved};
    m_reading->attachments().SaveToDiskA2Execute();
    QCOMPARE(TestEnvironment::readFile(saved), QByteArray("%PDF-1.4\n"));
}

void TestPgpController::inlineBodyIsDecryptedAndRegisteredAsType3_data()
{
    // The UTF-8 row passes no charset line; the second row adds a "Charset:" armour header, and
    // its plaintext must come out as the expected string.
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QByteArray>("charsetLine");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QStringLiteral("平文のメール").toUtf8() << QByteArray() << "平文のメール";
    QTest::newRow("ISO-2022-JP") << QByteArray("\x1b$BF|K\\8l$NK\\J8\x1b(B") << QByteArray("Charset: ISO-2022-JP")
                                 << "日本語の本文";
}

void TestPgpController::inlineBodyIsDecryptedAndRegisteredAsType3()
{
    QFETCH(QByteArray, plaintext);
    QFETCH(QByteArray, charsetLine);
    QFETCH(QString, expected);
    const QString file
        = write(QStringLiteral("inline.eml"), PgpMail::inlineMail(m_gpg->encrypt(plaintext), charsetLine));
    QVERIFY(m_reading->DispEmlFile(file));
    QCOMPARE(m_window->textPane()->toPlainText(), expected);
    // The decrypted body must be registered with MDatType 3 and the plaintext as its body.
    QCOMPARE(m_reading->displayed()->MDatType(), 3);
    QCOMPARE(m_reading->displayed()->body(), expected); // what registration stores
    QCOMPARE(m_prompt.informations, QStringList{kDone});
    // Inline decryption must leave no files at all in the work folder.
    QCOMPARE(QDir(workFolder()).entryList(QDir::Files), QStringList());
}

void TestPgpController::headerlessFileIsDecrypted()
{
    // The armoured block alone, with no mail headers, is read as a message and decrypted.
    QVERIFY(m_reading->DispEmlFile(write(QStringLiteral("block.eml"), m_gpg->encrypt("armoured file"))));
    QCOMPARE(m_window->textPane()->toPlainText(), QStringLiteral("armoured file"));
    QCOMPARE(m_reading->displayed()->MDatType(), 3);
}

// Without GnuPG an encrypted mail is still read as it came: its fields,
// its armoured text, and what to set; it is not registered with the
// ciphertext as its body.
void TestPgpController::withoutGnuPGTheMessageStaysShown()
{
    // GPGPath points at kDummyData instead of a gpg binary, so decryption cannot run.
    m_window->settings().parameters.setValue(QStringLiteral("GPGPath"), kDummyData);
    const QByteArray armoured = m_gpg->encrypt("x");
    const QString file = write(QStringLiteral("inline.eml"), PgpMail::inlineMail(armoured));
    QVERIFY(m_reading->DispEmlFile(file));
    // Inline mail reports kGpg2Path, while the header-less file below reports kGpgPath.
    QCOMPARE(m_prompt.informations, QStringList{kGpg2Path});
    QVERIFY(m_reading->displayed());
    QVERIFY(m_reading->displayed()->leftEncrypted());
    QVERIFY(!m_window->headerField(0)->text().isEmpty()); // the Message-ID field kept
    QVERIFY(m_window->textPane()->toPlainText().contains(QStringLiteral("-----BEGIN PGP MESSAGE-----")));
    // While the message is left encrypted, DBUpdate is disabled so the ciphertext cannot be
    // registered as its body.
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
    QCOMPARE(m_window->statusText(2), kShownEncrypted);
    QCOMPARE(QDir(workFolder()).entryList(QDir::Files), QStringList());
    // The other paths say "GPG.exe"; a plain mail afterwards is registrable again.
    m_prompt.informations.clear();
    QVERIFY(m_reading->DispEmlFile(write(QStringLiteral("h.eml"), armoured)));
    QCOMPARE(m_prompt.informations, QStringList{kGpgPath});
    QVERIFY(m_window->textPane()->toPlainText().contains(QStringLiteral("-----BEGIN PGP MESSAGE-----")));
    // Reading a plain mail clears leftEncrypted and enables DBUpdate again.
    QVERIFY(m_reading->DispEmlFile(write(QStringLiteral("plain.eml"), "Subject: plain\r\n\r\nhello\r\n")));
    QVERIFY(!m_reading->displayed()->leftEncrypted());
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
}

void TestPgpController::failuresAreReportedNotCompleted()
{
    // Data no key here opens: gpg's own words, and no "復号完了".
    const QByteArray toOther = m_gpg->encryptToAbsentKey("x");
    QVERIFY(m_reading->DispEmlFile(write(QStringLiteral("other.eml"), PgpMail::pgpMimeMail(toOther))));
    selectInList(1, QStringLiteral("encrypted.asc"));
    // Calls the decrypt command directly instead of through a double click.
    m_pgp->DecryptGpgA1Execute();
    QCOMPARE(m_prompt.errors.size(), 1);
    // The error must start with a fixed heading and CRLF, followed by gpg's own message.
    QVERIFY2(m_prompt.errors.first().startsWith(QStringLiteral("復号できませんでした\r\n")),
             qPrintable(m_prompt.errors.first()));
    QVERIFY(m_prompt.errors.first().contains(QStringLiteral("No secret key")));
    QVERIFY(!m_prompt.informations.contains(kDone));
    QCOMPARE(m_window->attachmentList(2)->count(), 0);
}

void TestPgpController::binaryDataAndPlainItemsAreRefused()
{
    // The encrypted bytes are base64-encoded and the part gets a base64 transfer encoding, so the
    // attachment decodes to the raw bytes and is named encrypted.gpg.
    QByteArray mime
        = PgpMail::pgpMimeMail(m_gpg->encrypt(PgpMail::innerHtmlMessage(), false).toBase64(), "encrypted.gpg");
    mime.replace("Content-Type: application/octet-stream",
                 "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64");
    QVERIFY(m_reading->DispEmlFile(write(QStringLiteral("binary.eml"), mime)));
    selectInList(1, QStringLiteral("encrypted.gpg"));
    m_reading->attachments().ListView1DblClick();
    QCOMPARE(m_prompt.informations.size(), 2); // the header block, then the refusal
    QCOMPARE(m_prompt.informations.last(), kNotGpgData);
    // Refused data is never copied into the work folder.
    QVERIFY(!QFileInfo::exists(workFolder() + QStringLiteral("/encrypted.gpg")));

    // "GnuPG復号して保存" on a list II item that is no encrypted file.
    m_prompt.informations.clear();
    QVERIFY(m_reading->DispEmlFile(
        write(QStringLiteral("mime.eml"), PgpMail::pgpMimeMail(m_gpg->encrypt(PgpMail::innerHtmlMessage())))));
    selectInList(1, QStringLiteral("encrypted.asc"));
    // Decrypting first fills list II, so there is an item there to select.
    m_pgp->DecryptGpgA1Execute();
    selectInList(2, QStringLiteral("invoice.pdf"));
    m_window->showPage(MainFrame::Attachment2Page);
    m_prompt.informations.clear();
    // The command is enabled by hand so that trigger reaches the handler, which must itself refuse
    // a file that is not encrypted.
    m_reading->attachments().setEnabled(AttachmentController::Command::SaveToDiskDGpg, true);
    m_reading->attachments().trigger(AttachmentController::Command::SaveToDiskDGpg);
    QCOMPARE(m_prompt.informations, QStringList{kNotEncryptedFile});
}

void TestPgpController::savedDecryptedTextHasAByteOrderMark()
{
    QVERIFY(m_reading->DispEmlFile(
        write(QStringLiteral("mime.eml"), PgpMail::pgpMimeMail(m_gpg->encrypt(PgpMail::innerHtmlMessage())))));
    selectInList(1, QStringLiteral("encrypted.asc"));
    const QString target = m_env->root() + QStringLiteral("/saved.txt");
    m_prompt.saveAnswers = {target};
    m_window->showPage(MainFrame::Attachment1Page);
    m_reading->attachments().trigger(AttachmentController::Command::SaveToDiskDGpg);
    // The save dialog suggests the attachment's base name with .txt, e.g. encrypted.asc becomes
    // encrypted.txt.
    QCOMPARE(m_prompt.saveSuggestions, QStringList{QStringLiteral("encrypted.txt")});
    // The first text/plain part: the HTML is not what is saved.
    QCOMPARE(TestEnvironment::readFile(target), QByteArray("\xEF\xBB\xBFlater text"));
    QCOMPARE(captions(m_window->attachmentList(2)), (QStringList{"invoice.pdf", "OpenPGP_signature"}));
    QCOMPARE(m_prompt.informations, QStringList{kDone});
}

void TestPgpController::watchdogGivesUpButLatePlaintextIsShown()
{
    // A GnuPG stand-in that waits for a sign from the test, as a passphrase
    // window nobody answers would; in a folder with a blank in its name.
    const QString folder = m_env->root() + QStringLiteral("/slow gpg");
    // The blank in "slow gpg" checks that a program path containing a space still runs.
    const QString program = folder + QStringLiteral("/gpg");
    const QString release = m_env->root() + QStringLiteral("/release");
    // The script exits 2 unless argument 1 is --status-fd, 3 is --output and 5 is --decrypt, so it
    // checks the argument order. It then polls every 0.05 s for the release file and writes the
    // plaintext to argument 4, the output path.
    TestEnvironment::writeFile(program,
                               "#!/bin/sh\n"
                               "[ \"$1\" = --status-fd ] && [ \"$3\" = --output ] && [ \"$5\" = --decrypt ] || exit 2\n"
                               "while [ ! -e \"$TALLOWIN_RELEASE\" ]; do sleep 0.05; done\n"
                               "printf 'late plaintext' > \"$4\"\n");
    // Owner-only execute permission is enough for the controller to start the script.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TALLOWIN_RELEASE", release.toLocal8Bit());
    m_window->settings().parameters.setValue(QStringLiteral("GPGPath"), program);
    // 300 ms makes the watchdog fire long before the release file exists.
    m_pgp->Timer1.setInterval(300);
    QVERIFY(m_reading->DispEmlFile(write(QStringLiteral("inline.eml"), PgpMail::inlineMail(m_gpg->encrypt("x")))));
    // The watchdog notice and kDone both arrive before any plaintext, so the text pane is still
    // empty.
    QCOMPARE(m_prompt.informations, (QStringList{kWatchdog, kDone}));
    QVERIFY(m_window->textPane()->toPlainText().isEmpty());
    // The user answers at last: the plaintext still arrives.
    TestEnvironment::writeFile(release, "");
    // After the release the script writes within about 0.05 s; up to 10 s are allowed for the
    // controller to pick the output up.
    QTRY_COMPARE_WITH_TIMEOUT(m_window->textPane()->toPlainText(), QStringLiteral("late plaintext"), 10000);
    QCOMPARE(m_reading->displayed()->body(), QStringLiteral("late plaintext"));
    QVERIFY(m_prompt.errors.isEmpty());
    // Cleared so that later tests' scripts do not see this release path.
    qunsetenv("TALLOWIN_RELEASE");
}

void TestPgpController::latePlaintextNeverLandsInAnotherMessage()
{
    const QString program = m_env->root() + QStringLiteral("/gpg");
    const QString release = m_env->root() + QStringLiteral("/release");
    // Unlike the script above, this one checks no arguments and only waits, then writes to
    // argument 4.
    TestEnvironment::writeFile(program,
                               "#!/bin/sh\n"
                               "while [ ! -e \"$TALLOWIN_RELEASE\" ]; do sleep 0.05; done\n"
                               "printf 'plaintext of the first' > \"$4\"\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TALLOWIN_RELEASE", release.toLocal8Bit());
    m_window->settings().parameters.setValue(QStringLiteral("GPGPath"), program);
    m_pgp->Timer1.setInterval(300);
    QVERIFY(m_reading->DispEmlFile(write(QStringLiteral("first.eml"), PgpMail::inlineMail(m_gpg->encrypt("x")))));
    QCOMPARE(m_prompt.informations.first(), kWatchdog);
    // The user moves on to another message; then GnuPG answers for the first.
    QVERIFY(m_reading->DispEmlFile(write(QStringLiteral("second.eml"),
                                         "Message-Id: <second@x>\r\nContent-Type: text/plain\r\n\r\nsecond body\r\n")));
    TestEnvironment::writeFile(release, "");
    // 1.5 s gives the script time to notice the release and write its output, and the controller
    // time to react to it.
    QTest::qWait(1500);
    QCOMPARE(m_window->textPane()->toPlainText(), QStringLiteral("second body"));
    QCOMPARE(m_reading->displayed()->body(), QStringLiteral("second body"));
    // The late output must neither replace the second message nor leave Dcr_ files behind.
    QCOMPARE(QDir(workFolder()).entryList(QDir::Files).filter(QStringLiteral("Dcr_")), QStringList());
    qunsetenv("TALLOWIN_RELEASE");
}

void TestPgpController::hostileAttachmentNameStaysInTheWorkFolder()
{
    const QString file
        = write(QStringLiteral("evil.eml"), PgpMail::pgpMimeMail(m_gpg->encrypt("inside"), "../../../../evil.asc"));
    QVERIFY(m_reading->DispEmlFile(file));
    // The caption is read from list I's second row, not assumed to equal the raw name.
    const QString caption = m_window->attachmentList(1)->item(1)->text();
    selectInList(1, caption);
    m_pgp->DecryptGpgA1Execute();
    QCOMPARE(m_window->textPane()->toPlainText(), QStringLiteral("inside"));
    // The name must not escape to the environment root, the app data folder or that folder's
    // parent.
    QVERIFY(!QFileInfo::exists(m_env->root() + QStringLiteral("/evil.asc")));
    QVERIFY(!QFileInfo::exists(m_window->state.MyAppDataPath + QStringLiteral("/evil.asc")));
    QVERIFY(!QFileInfo::exists(QFileInfo(m_window->state.MyAppDataPath).absolutePath() + QStringLiteral("/evil.asc")));
    // Both work paths must lie directly inside the work folder.
    QVERIFY(m_pgp->workFiles().input.startsWith(workFolder() + u'/'));
    QVERIFY(m_pgp->workFiles().output.startsWith(workFolder() + u'/'));
}

// Runs the test class through this project's GUI test main macro.
TALLOWIN_GUI_TEST_MAIN(TestPgpController)
#include "tst_PgpController.moc"
