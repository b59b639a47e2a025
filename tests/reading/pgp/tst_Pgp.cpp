/*
 * Exercises OpenPGP decryption without a window, running the real gpg against a throw-away home
 * that GpgTestHome creates under each test's temporary root. PgpFileDecryption::decrypt is the
 * main entry: it takes a mail file, a gpg path and an output folder. Its Result holds ok, error,
 * the recognised shape, text, HTML, the attachment list and the written file. The helpers around
 * it are tested on their own: work-file naming, armour checks, fallback base64 decoding, gpg's
 * argument list and the translation of gpg's stderr into texts. The last tests run a mail corpus,
 * when present, and the tallowin-cli decrypt command.
 */
#include "reading/Charsets.h"
#include "reading/pgp/DecryptedMessage.h"
#include "reading/pgp/GpgProgram.h"
#include "reading/pgp/PgpArmour.h"
#include "reading/pgp/PgpFileDecryption.h"
#include "reading/pgp/PgpTexts.h"
#include "reading/pgp/PgpWorkFiles.h"
#include "settings/ParameterTable.h"
#include "support/GpgTestHome.h"
#include "support/PgpMail.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <memory>

// OpenPGP decryption without a window, with the real gpg and a throw-away
// keyring: the shapes of encrypted mail, the refusals, the work files,
// the fallback decoding, the real mails of the corpus and the command line.
class TestPgp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void decryptsEachShape_data();
    void decryptsEachShape();
    void refusesWithTheReason();
    void programPathWithABlank();
    void workFilesStayInTheWorkFolder_data();
    void workFilesStayInTheWorkFolder();
    void outputNeverExistsBeforeTheRun();
    void fallbackDecoding_data();
    void fallbackDecoding();
    void armourRules();
    void gnupgOptionsInOrder();
    void readableFailure_data();
    void readableFailure();
    void corpusMails();
    void commandLine();

private:
    QString mail(const QString& name, const QByteArray& bytes) const;

    std::unique_ptr<TestEnvironment> m_env;
    // The keyring lives under the environment's root, so cleanup resets it first.
    std::unique_ptr<GpgTestHome> m_gpg;
    // The folder that decrypted files are written to, created fresh by init.
    QString m_out;
};

void TestPgp::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_gpg = std::make_unique<GpgTestHome>(m_env->root());
    QVERIFY(m_gpg->ready());
    m_out = m_env->root() + QStringLiteral("/out");
    QDir().mkpath(m_out);
}

void TestPgp::cleanup()
{
    m_gpg.reset();
    m_env.reset();
}

QString TestPgp::mail(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_env->root() + QStringLiteral("/in/") + name;
    TestEnvironment::writeFile(path, bytes);
    return path;
}

void TestPgp::decryptsEachShape_data()
{
    // kind picks how the mail is built below. shape is what decrypt reports: inline armour in a
    // body, a file that is only armour, or an encrypted attachment. list2 is the attachment list
    // of the decrypted message.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QStringList>("list2");
    QTest::newRow("inline, UTF-8") << "inline"
                                   << "inline"
                                   << "本文です" << false << QStringList();
    QTest::newRow("inline, ISO-2022-JP armour header") << "jis"
                                                       << "inline"
                                                       << "日本語の本文" << false << QStringList();
    QTest::newRow("inline in a part") << "part"
                                      << "inline"
                                      << "本文です" << false << QStringList();
    QTest::newRow("header-less file") << "headerless"
                                      << "headerless"
                                      << "本文です" << false << QStringList();
    QTest::newRow("PGP/MIME with HTML and attachments")
        << "mime"
        << "attachment"
        << "" << true << QStringList{"invoice.pdf", "OpenPGP_signature"};
    QTest::newRow("PGP/MIME without a name") << "nameless"
                                             << "attachment"
                                             << "" << true << QStringList{"invoice.pdf", "OpenPGP_signature"};
    // The whole message encrypted as message/rfc822: the message inside is shown.
    QTest::newRow("PGP/MIME wrapping a whole message") << "rfc822"
                                                       << "attachment"
                                                       << "" << true << QStringList{"invoice.pdf", "OpenPGP_signature"};
    QTest::newRow("PGP/MIME wrapping a plain message") << "rfc822-plain"
                                                       << "attachment"
                                                       << "本文です" << false << QStringList();
}

void TestPgp::decryptsEachShape()
{
    QFETCH(QString, kind);
    QFETCH(QString, shape);
    QFETCH(QString, text);
    QFETCH(bool, html);
    QFETCH(QStringList, list2);
    // One encryption of the UTF-8 text serves every kind that carries it unchanged.
    const QByteArray utf8 = m_gpg->encrypt(QStringLiteral("本文です").toUtf8());
    QByteArray bytes;
    if (kind == QLatin1String("inline")) {
        bytes = PgpMail::inlineMail(utf8);
    } else if (kind == QLatin1String("jis")) {
        const QByteArray jis = "\x1b$BF|K\\8l$NK\\J8\x1b(B"; // 日本語の本文 in ISO-2022-JP
        // The fixture is checked before it is used.
        QCOMPARE(Charsets::decode(jis, "ISO-2022-JP"), QStringLiteral("日本語の本文"));
        // The armour's Charset header tells the reader to decode the plaintext as ISO-2022-JP.
        bytes = PgpMail::inlineMail(m_gpg->encrypt(jis), "Charset: ISO-2022-JP");
    } else if (kind == QLatin1String("part")) {
        // Here the armour sits inside a text part of a multipart mail rather than at the top
        // level.
        bytes = "Message-Id: <p@x>\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                "Content-Type: text/plain\r\n\r\n"
            + utf8 + "\r\n--b--\r\n";
    } else if (kind == QLatin1String("headerless")) {
        // The file holds nothing but the armoured block.
        bytes = utf8;
    } else if (kind.startsWith(QLatin1String("rfc822"))) {
        const QByteArray inner = kind == QLatin1String("rfc822")
            ? PgpMail::innerHtmlMessage()
            : QByteArray("Subject: inner\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n") + "本文です\r\n";
        // The encrypted payload is a message/rfc822 part. The message inside is what gets shown,
        // whether it has HTML and attachments or only plain text.
        bytes = PgpMail::pgpMimeMail(
            m_gpg->encrypt("Content-Type: message/rfc822\r\nContent-Disposition: inline\r\n\r\n" + inner),
            "encrypted.asc");
    } else {
        // The same inner message, with the encrypted part named encrypted.asc or left without a
        // name; both rows expect the same result.
        bytes = PgpMail::pgpMimeMail(m_gpg->encrypt(PgpMail::innerHtmlMessage()),
                                     kind == QLatin1String("mime") ? "encrypted.asc" : "");
    }
    const PgpFileDecryption::Result r
        = PgpFileDecryption::decrypt(mail(QStringLiteral("m.eml"), bytes), GpgTestHome::gpg(), m_out);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.shape, shape);
    // Trimmed, so trailing line breaks in the decrypted part do not matter.
    QCOMPARE(r.text.trimmed(), text);
    QCOMPARE(!r.html.isEmpty(), html);
    if (html)
        QCOMPARE(r.html.trimmed(), QStringLiteral("<p>本文 HTML</p>"));
    QCOMPARE(r.list2, list2);
    // The decrypted file goes straight into the output folder with the Dcr_ prefix.
    QVERIFY(QFileInfo(r.written).fileName().startsWith(QStringLiteral("Dcr_")));
    QCOMPARE(QFileInfo(r.written).absolutePath(), m_out);
}

void TestPgp::refusesWithTheReason()
{
    const QString gpg = GpgTestHome::gpg();
    // Binary OpenPGP data is not armoured text.
    PgpFileDecryption::Result r
        = PgpFileDecryption::decrypt(mail(QStringLiteral("binary.eml"),
                                          PgpMail::pgpMimeMail(m_gpg->encrypt("x", false).toBase64())
                                              .replace("Content-Type: application/octet-stream",
                                                       "Content-Type: application/octet-stream\r\n"
                                                       "Content-Transfer-Encoding: base64")),
                                     gpg, m_out);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, PgpTexts::kNotGpgData);
    // Not OpenPGP at all.
    r = PgpFileDecryption::decrypt(mail(QStringLiteral("plain.eml"), "Subject: x\r\n\r\nhello\r\n"), gpg, m_out);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("OpenPGP で暗号化されたデータがありません"));
    // No GnuPG: the texts of an inline body and of the other shapes.
    const QByteArray armoured = m_gpg->encrypt("secret");
    // The gpg path does not exist. An inline body gets kGpg2Path, while a header-less file with an
    // empty path gets kGpgPath, so the two shapes give different texts.
    r = PgpFileDecryption::decrypt(mail(QStringLiteral("i.eml"), PgpMail::inlineMail(armoured)),
                                   m_env->root() + QStringLiteral("/no-gpg"), m_out);
    QCOMPARE(r.error, PgpTexts::kGpg2Path);
    r = PgpFileDecryption::decrypt(mail(QStringLiteral("h.eml"), armoured), QString(), m_out);
    QCOMPARE(r.error, PgpTexts::kGpgPath);
    // Encrypted to a key whose secret part is not here: GnuPG's own words.
    const QByteArray toOther = m_gpg->encryptToAbsentKey("for the other key");
    r = PgpFileDecryption::decrypt(mail(QStringLiteral("other.eml"), PgpMail::inlineMail(toOther)), gpg, m_out);
    QVERIFY(!r.ok);
    // The error starts with the fixed failure line and CRLF, then gives gpg's own words, with the
    // raw [GNUPG:] status lines removed.
    QVERIFY2(r.error.startsWith(QStringLiteral("復号できませんでした\r\n")), qPrintable(r.error));
    QVERIFY2(r.error.contains(QStringLiteral("No secret key")), qPrintable(r.error));
    QVERIFY2(!r.error.contains(QStringLiteral("[GNUPG:]")), qPrintable(r.error));
    // A key of ours that the agent cannot ask the passphrase of: said so,
    // where GnuPG itself would end on "No secret key".
    const QByteArray locked = m_gpg->encryptToKeyNobodyCanUnlock("behind a passphrase");
    r = PgpFileDecryption::decrypt(mail(QStringLiteral("locked.eml"), PgpMail::inlineMail(locked)), gpg, m_out);
    QVERIFY(!r.ok);
    // kFailed is a template whose argument is the reason; here the reason is that no passphrase
    // prompt could be shown.
    QCOMPARE(r.error, PgpTexts::kFailed.arg(PgpTexts::kCannotAsk));
    // A failed decryption leaves no file in the output folder.
    QCOMPARE(QDir(m_out).entryList(QDir::Files), QStringList());
}

void TestPgp::programPathWithABlank()
{
    // Blanks and parentheses in both the folder and the program name.
    const QString folder = m_env->root() + QStringLiteral("/Program Files/Gnu PG");
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/gpg (2).exe");
    // A link to the real gpg under that name.
    QVERIFY(QFile::link(GpgTestHome::gpg(), program));
    ParameterTable parameters;
    // The setting has blanks around the path; usablePath trims them and returns the path only if
    // the file is there.
    parameters.setValue(QStringLiteral("GPGPath"), QStringLiteral("  ") + program + QStringLiteral(" "));
    QCOMPARE(GpgProgram::usablePath(parameters), program);
    const PgpFileDecryption::Result r = PgpFileDecryption::decrypt(
        mail(QStringLiteral("a b.eml"), PgpMail::inlineMail(m_gpg->encrypt("blank"))), program, m_out);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.text, QStringLiteral("blank"));
}

void TestPgp::workFilesStayInTheWorkFolder_data()
{
    // caption is an attachment name; input and output are the expected names in the work folder.
    // The rows show that slashes become underscores and a name of only dots becomes one
    // underscore. The output is Dcr_ plus the name without its last extension plus .txt:
    // encrypted.asc gives Dcr_encrypted.txt, and _etc_passwd, which has no extension, gives
    // Dcr__etc_passwd.txt.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::newRow("plain") << "encrypted.asc"
                           << "encrypted.asc"
                           << "Dcr_encrypted.txt";
    QTest::newRow("climbing out") << "../../evil.asc"
                                  << ".._.._evil.asc"
                                  << "Dcr_.._.._evil.txt";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "_etc_passwd"
                              << "Dcr__etc_passwd.txt";
    QTest::newRow("only dots") << ".."
                               << "_"
                               << "Dcr__.txt";
    // U+202E changes the order in which the rest of a name is displayed; it is dropped and the
    // other characters are kept.
    QTest::newRow("direction mark") << "evil\u202Ecsa.gpg"
                                    << "evilcsa.gpg"
                                    << "Dcr_evilcsa.txt";
}

void TestPgp::workFilesStayInTheWorkFolder()
{
    QFETCH(QString, caption);
    QFETCH(QString, input);
    QFETCH(QString, output);
    const QString work = m_env->root() + QStringLiteral("/mail_dat");
    const PgpWorkFiles files = PgpWorkFiles::forAttachment(work, caption);
    // Both paths must lie directly under the work folder, whatever the caption.
    QCOMPARE(files.input, work + u'/' + input);
    QCOMPARE(files.output, work + u'/' + output);
}

void TestPgp::outputNeverExistsBeforeTheRun()
{
    const QString work = m_env->root() + QStringLiteral("/mail_dat");
    // The names of a message's own decryption are new each time and never
    // those of a file already there (the message's work copy).
    TestEnvironment::writeFile(work + QStringLiteral("/Dcr_input.txt"), "work copy");
    // Two calls return two different pairs of names.
    const PgpWorkFiles a = PgpWorkFiles::forMessage(work);
    const PgpWorkFiles b = PgpWorkFiles::forMessage(work);
    QVERIFY(a.input != b.input && a.output != b.output);
    QVERIFY(QFileInfo(a.output).fileName().startsWith(QStringLiteral("Dcr_")));
    QVERIFY(a.output.endsWith(QStringLiteral(".txt")));
    // The output name is one that does not exist yet, even though a Dcr_ file is already in the
    // folder.
    QVERIFY(!QFileInfo::exists(a.output));
    // A file, or a planted link, under the output's name goes first:
    // GnuPG would ask before replacing it, and nobody could answer.
    const PgpWorkFiles c = PgpWorkFiles::forAttachment(work, QStringLiteral("x.asc"));
    const QString victim = m_env->root() + QStringLiteral("/victim");
    TestEnvironment::writeFile(victim, "keep");
    // A link under the output name that points outside the work folder.
    QVERIFY(QFile::link(victim, c.output));
    // clearOutput removes the link itself, and the file it pointed at keeps its content.
    QVERIFY(c.clearOutput());
    QVERIFY(!QFileInfo(c.output).isSymLink());
    QCOMPARE(TestEnvironment::readFile(victim), QByteArray("keep"));
    TestEnvironment::writeFile(c.output, "old");
    TestEnvironment::writeFile(c.input, m_gpg->encrypt("new plaintext"));
    const PgpFileDecryption::Result r = PgpFileDecryption::decrypt(
        mail(QStringLiteral("h.eml"), m_gpg->encrypt("new plaintext")), GpgTestHome::gpg(), m_out);
    QVERIFY2(r.ok, qPrintable(r.error));
    // The same name twice in the output folder: replaced, not asked about.
    const PgpFileDecryption::Result again = PgpFileDecryption::decrypt(
        mail(QStringLiteral("h.eml"), m_gpg->encrypt("newer plaintext")), GpgTestHome::gpg(), m_out);
    QVERIFY2(again.ok, qPrintable(again.error));
    QCOMPARE(TestEnvironment::readFile(again.written), QByteArray("newer plaintext"));
}

void TestPgp::fallbackDecoding_data()
{
    // lines are a decrypted message's lines, and --=-= is the boundary prefix. A section that
    // opens with the boundary and carries the exact Content-Transfer-Encoding: base64 line has its
    // body lines joined and decoded. The result then holds only the decoded text, so the preamble
    // and the after line are gone.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    // Base64 of the UTF-8 text. The row below splits it after 12 characters, so decoding must join
    // the lines.
    const QString encoded = QString::fromLatin1(QStringLiteral("日本語のテキスト").toUtf8().toBase64());
    QTest::newRow("base64 section") << QStringList{
        "preamble",  "--=-=-=", "Content-Transfer-Encoding: base64", "", encoded.left(12), encoded.mid(12),
        "--=-=-=--", "after"} << QStringList{"日本語のテキスト"};
    // Without the base64 header, the lines come back unchanged.
    QTest::newRow("section without base64")
        << QStringList{"a", "--=-=-=", "Content-Type: text/plain", "", "text", "--=-=-=--"}
        << QStringList{"a", "--=-=-=", "Content-Type: text/plain", "", "text", "--=-=-=--"};
    // With no boundary line, the word base64 alone changes nothing.
    QTest::newRow("no delimiter") << QStringList{"one", "base64 two"} << QStringList{"one", "base64 two"};
    // A bare BASE64 line is not the transfer-encoding header, so nothing is decoded.
    QTest::newRow("BASE64 is not base64")
        << QStringList{"--=-=", "BASE64", "QUJD", "--=-="} << QStringList{"--=-=", "BASE64", "QUJD", "--=-="};
}

void TestPgp::fallbackDecoding()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, expected);
    QCOMPARE(DecryptedMessage::fallbackDecode(lines, QStringLiteral("--=-=")), expected);
}

void TestPgp::armourRules()
{
    const QString begin = PgpArmour::kBegin;
    // The rows show that a Charset: ISO-2022-JP header, in any letter case, counts right after the
    // begin marker or after one other header line. It does not count after two other lines or
    // before the marker, and with no marker the answer is false.
    QVERIFY(PgpArmour::inlineIsJis({"x", begin, "Charset: ISO-2022-JP", "", "data"}));
    QVERIFY(PgpArmour::inlineIsJis({begin, "Version: 1", "charset: iso-2022-jp"}));
    QVERIFY(!PgpArmour::inlineIsJis({begin, "Version: 1", "Comment: x", "Charset: ISO-2022-JP"}));
    QVERIFY(!PgpArmour::inlineIsJis({"Charset: ISO-2022-JP", begin}));
    QVERIFY(!PgpArmour::inlineIsJis({"no marker"}));
    // A header-less file's first lines come once, then the body.
    QCOMPARE(PgpArmour::headerlessInput(begin, {begin, "", "hQEM", "-----END PGP MESSAGE-----"}),
             (begin + "\n\nhQEM\n-----END PGP MESSAGE-----\n").toUtf8());
    QCOMPARE(PgpArmour::headerlessInput("X-Header: 1\n" + begin, {"hQEM"}), (begin + "\n\nhQEM\n").toUtf8());
    // The armour test reads the header block only.
    const QString file = m_env->root() + QStringLiteral("/a.asc");
    // The header block is everything before the first empty line, here Version: 1. The marker
    // comes after it, so isArmoured sees no armour.
    TestEnvironment::writeFile(file, "Version: 1\r\n\r\n" + begin.toUtf8() + "\r\n");
    QCOMPARE(PgpArmour::fileHeaderBlock(file), QStringLiteral("Version: 1"));
    QVERIFY(!PgpArmour::isArmoured(PgpArmour::fileHeaderBlock(file)));
    // The signature part gets the generic dat icon whether or not it ends in .asc; other names get
    // their extension with the dot.
    QCOMPARE(DecryptedMessage::listingFor(QStringLiteral("OpenPGP_signature")).iconType, QStringLiteral("dat"));
    QCOMPARE(DecryptedMessage::listingFor(QStringLiteral("OpenPGP_signature.asc")).iconType, QStringLiteral("dat"));
    QCOMPARE(DecryptedMessage::listingFor(QStringLiteral("a.pdf")).iconType, QStringLiteral(".pdf"));
}

void TestPgp::gnupgOptionsInOrder()
{
    // The order is fixed: status to descriptor 2, then --output, then --decrypt with the input
    // last. Paths with blanks and quotes stay whole list entries, with no quoting added.
    QCOMPARE(GpgProgram::decryptArguments(QStringLiteral("/w/Dcr_a b.txt"), QStringLiteral("/w/a \"b\".asc")),
             (QStringList{"--status-fd", "2", "--output", "/w/Dcr_a b.txt", "--decrypt", "/w/a \"b\".asc"}));
    ParameterTable unset;
    // An unset path, or one pointing at a missing file, gives an empty path, meaning no usable
    // gpg.
    QCOMPARE(GpgProgram::usablePath(unset), QString());
    unset.setValue(QStringLiteral("GPGPath"), m_env->root() + QStringLiteral("/missing/gpg"));
    QCOMPARE(GpgProgram::usablePath(unset), QString());
}

void TestPgp::readableFailure_data()
{
    // errorOutput is what gpg writes to stderr under --status-fd 2; read is the text the user
    // gets.
    QTest::addColumn<QString>("errorOutput");
    QTest::addColumn<QString>("read");
    // The common ending of a failed decryption: status lines around gpg's own No secret key line.
    const QString tail = QStringLiteral("[GNUPG:] BEGIN_DECRYPTION\n[GNUPG:] DECRYPTION_FAILED\n"
                                        "gpg: decryption failed: No secret key\n[GNUPG:] END_DECRYPTION\n");
    // Each row shares the same tail, so the code after pkdecrypt_failed alone chooses the text. A
    // text pinentry started without a terminal gives the same text as no pinentry.
    QTest::newRow("no pinentry") << "[GNUPG:] ERROR pkdecrypt_failed 67108949\n" + tail << PgpTexts::kCannotAsk;
    QTest::newRow("text pinentry without a terminal")
        << "[GNUPG:] PINENTRY_LAUNCHED 1 curses 1.2.1 - xterm - - 0/0 -\n[GNUPG:] ERROR pkdecrypt_failed 83918950\n"
            + tail
        << PgpTexts::kCannotAsk;
    QTest::newRow("cancelled") << "[GNUPG:] ERROR pkdecrypt_failed 83886179\n" + tail << PgpTexts::kPassphraseCancelled;
    QTest::newRow("wrong passphrase") << "[GNUPG:] ERROR pkdecrypt_failed 83886091\n" + tail
                                      << PgpTexts::kBadPassphrase;
    // With no ERROR code, the gpg: line that gives the reason is returned, without the key
    // description lines before it.
    QTest::newRow("no key: GnuPG's words")
        << "[GNUPG:] ENC_TO 0123 1 0\ngpg: encrypted with 255-bit ECDH key, ID 0123, created 2026-12-13\n"
           "      \"Other <other@example.com>\"\n"
            + tail
        << QStringLiteral("gpg: decryption failed: No secret key");
    // An ERROR line without a code falls back to the gpg: line.
    QTest::newRow("a status line cut short")
        << QStringLiteral("[GNUPG:] ERROR\ngpg: broken") << QStringLiteral("gpg: broken");
}

void TestPgp::readableFailure()
{
    QFETCH(QString, errorOutput);
    QFETCH(QString, read);
    QCOMPARE(GpgProgram::readableFailure(errorOutput), read);
}

void TestPgp::corpusMails()
{
    const QString corpus = qEnvironmentVariable("TALLOWIN_CORPUS_DIR") + QStringLiteral("/pgp");
    // The corpus lives at TALLOWIN_CORPUS_DIR/pgp with a keys folder; without it the test is
    // skipped rather than failed.
    if (!QFileInfo(corpus + QStringLiteral("/keys")).isDir())
        QSKIP("the mail corpus is not beside the project");
    // All keys are imported before any mail is decrypted.
    for (const QFileInfo& key : QDir(corpus + QStringLiteral("/keys")).entryInfoList(QDir::Files))
        QVERIFY(m_gpg->importKey(key.filePath()));
    // The mails whose keys are there decrypt; the others say why not.
    const QMap<QString, QString> failures{
        // Its key is there, behind a passphrase nobody is asked for here.
        {QStringLiteral("gmime_encrypted-message.eml"), PgpTexts::kCannotAsk},
        {QStringLiteral("notmuch_simple-encrypted.eml"), QStringLiteral("No secret key")},
        {QStringLiteral("notmuch_phony-protected-header-bad-encryption.eml"), QStringLiteral("CRC error")}};
    int decrypted = 0;
    for (const QFileInfo& file : QDir(corpus).entryInfoList({QStringLiteral("*.eml")}, QDir::Files)) {
        const PgpFileDecryption::Result r = PgpFileDecryption::decrypt(file.filePath(), GpgTestHome::gpg(), m_out);
        if (failures.contains(file.fileName())) {
            QVERIFY2(!r.ok && r.error.contains(failures.value(file.fileName())), qPrintable(file.fileName()));
        } else {
            QVERIFY2(r.ok, qPrintable(file.fileName() + QStringLiteral(": ") + r.error));
            ++decrypted;
        }
    }
    // The count pins the corpus: adding or removing a mail that decrypts changes it.
    QCOMPARE(decrypted, 13);
}

void TestPgp::commandLine()
{
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    const QString file
        = mail(QStringLiteral("mime.eml"), PgpMail::pgpMimeMail(m_gpg->encrypt(PgpMail::innerHtmlMessage())));
    QProcess p;
    // --gpg passes the program path, and the decrypted file goes to m_out.
    p.start(bin, {QStringLiteral("decrypt"), file, m_out, QStringLiteral("--gpg"), GpgTestHome::gpg()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // The JSON mirrors Result: the shape, the encrypted attachment's name, the HTML, list2 and the
    // written file, whose bytes equal the inner message as encrypted.
    const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QCOMPARE(json.value(QStringLiteral("shape")).toString(), QStringLiteral("attachment"));
    QCOMPARE(json.value(QStringLiteral("attachment")).toString(), QStringLiteral("encrypted.asc"));
    QCOMPARE(json.value(QStringLiteral("html")).toString().trimmed(), QStringLiteral("<p>本文 HTML</p>"));
    QCOMPARE(json.value(QStringLiteral("list2")).toArray().size(), 2);
    QCOMPARE(TestEnvironment::readFile(json.value(QStringLiteral("written")).toString()), PgpMail::innerHtmlMessage());

    // Exit 1 with the reason: no GnuPG, not OpenPGP.
    p.start(bin, {QStringLiteral("decrypt"), file, m_out, QStringLiteral("--gpg"), m_env->root() + "/none"});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), PgpTexts::kGpgPath);
    // A mail with no OpenPGP data gives exit code 1 and the not-encrypted text on stderr.
    p.start(bin,
            {QStringLiteral("decrypt"), mail(QStringLiteral("p.eml"), "Subject: x\r\n\r\nhi\r\n"), m_out,
             QStringLiteral("--gpg"), GpgTestHome::gpg()});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(),
             QStringLiteral("OpenPGP で暗号化されたデータがありません"));
}

QTEST_GUILESS_MAIN(TestPgp)
#include "tst_Pgp.moc"
