/*
 * Checks that BulkMessage::build and HeaderEncoding::encodedWords produce mail that two
 * independent readers decode back to the typed text: GMime through its C API, and Python's email
 * package run as a python3 child process that reads the message on stdin. Both readers fill the
 * same Decoded record, so a test can loop over the pair with one set of comparisons. initTestCase
 * starts GMime, skips the whole case when python3 is missing, and writes the attachment files. The
 * last test runs tallowin-cli against a settings folder and decodes its standard output the same
 * way.
 */
#include "sender/BulkMessage.h"
#include "sender/HeaderEncoding.h"
#include "sender/MailCharset.h"
#include "sender/RtfBody.h"
#include "support/TestEnvironment.h"

#include <gmime/gmime.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What a reader of the message sees, as one parser decoded it.
struct Decoded
{
    QString subject;
    QString fromName;
    QString fromAddress;
    QString to;
    // Filled only by decodeWithGMime; the Python reader leaves it empty.
    QString toName;
    QString body;
    // Names and decoded contents of the attachment parts, at matching positions.
    QStringList fileNames;
    QList<QByteArray> contents;
};

// GMime on its own, without the program's mending of received mail.
Decoded decodeWithGMime(const QByteArray& bytes)
{
    Decoded d;
    // The parser reads the message from a memory stream over the test bytes; both are released
    // once the message is built, and a failed parse returns an empty Decoded.
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size()));
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (!message)
        return d;
    d.subject = QString::fromUtf8(g_mime_message_get_subject(message));
    InternetAddressList* from = g_mime_message_get_from(message);
    // Only the first address of From and of To is read.
    if (from && internet_address_list_length(from) > 0) {
        InternetAddress* a = internet_address_list_get_address(from, 0);
        d.fromName = QString::fromUtf8(internet_address_get_name(a));
        d.fromAddress = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
    }
    InternetAddressList* to = g_mime_message_get_to(message);
    if (to && internet_address_list_length(to) > 0) {
        InternetAddress* a = internet_address_list_get_address(to, 0);
        d.to = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
        d.toName = QString::fromUtf8(internet_address_get_name(a));
    }
    // The top part is added by hand when it is not multipart; the iterator's visits add every
    // GMimePart it reaches.
    GMimePartIter* iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    QList<GMimeObject*> leaves;
    GMimeObject* top = g_mime_message_get_mime_part(message);
    if (!GMIME_IS_MULTIPART(top))
        leaves << top;
    do {
        GMimeObject* current = g_mime_part_iter_get_current(iter);
        if (current && GMIME_IS_PART(current))
            leaves << current;
    } while (g_mime_part_iter_next(iter));
    g_mime_part_iter_free(iter);
    for (GMimeObject* leaf : leaves) {
        // A text part without a file name is taken as the body, a later one overwriting an
        // earlier; g_mime_text_part_get_text returns a newly allocated UTF-8 string, freed right
        // after the copy.
        if (GMIME_IS_TEXT_PART(leaf) && !g_mime_part_get_filename(GMIME_PART(leaf))) {
            char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(leaf));
            d.body = QString::fromUtf8(text);
            g_free(text);
            continue;
        }
        // Every other leaf counts as an attachment: its data wrapper writes the content, decoded
        // from its transfer encoding, into a memory stream whose bytes are copied out before the
        // stream is released.
        d.fileNames << QString::fromUtf8(g_mime_part_get_filename(GMIME_PART(leaf)));
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(leaf));
        GMimeStream* out = g_mime_stream_mem_new();
        g_mime_data_wrapper_write_to_stream(content, out);
        GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
        d.contents << QByteArray(reinterpret_cast<const char*>(array->data), int(array->len));
        g_object_unref(out);
    }
    g_object_unref(message);
    return d;
}

// Python's email package with its current policy: a second, independent reader.
Decoded decodeWithPython(const QByteArray& bytes)
{
    // The script prints one JSON object, taking the body from a text part without a file name and
    // sending each other part's decoded payload as base64 so binary data survives the JSON.
    static const char* script = R"(
import sys, json, base64, email, email.policy, email.header, email.utils
data = sys.stdin.buffer.read()
m = email.message_from_bytes(data, policy=email.policy.default)
# The address parser of the current policy puts a blank between adjacent
# encoded words of a display name; the header module joins them as RFC 2047
# says.
name, addr = email.utils.parseaddr(str(email.message_from_bytes(data)['From']))
name = str(email.header.make_header(email.header.decode_header(name)))
out = {'subject': str(m['Subject']), 'fromName': name, 'fromAddress': addr,
       'to': email.utils.parseaddr(str(m['To']))[1], 'body': '', 'fileNames': [], 'contents': []}
for p in m.walk():
    if p.is_multipart():
        continue
    if p.get_filename() is None and p.get_content_maintype() == 'text':
        out['body'] = p.get_content()
    else:
        out['fileNames'].append(p.get_filename())
        out['contents'].append(base64.b64encode(p.get_payload(decode=True)).decode())
print(json.dumps(out))
)";
    QProcess python;
    // The message goes in on stdin and the JSON comes back on stdout; if the process fails or runs
    // past 30 s, the parsed object is empty and every field comes out empty, so the comparisons
    // fail.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    python.write(bytes);
    python.closeWriteChannel();
    python.waitForFinished(30000);
    const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    Decoded d;
    d.subject = o.value("subject").toString();
    d.fromName = o.value("fromName").toString();
    d.fromAddress = o.value("fromAddress").toString();
    d.to = o.value("to").toString();
    d.body = o.value("body").toString();
    for (const QJsonValue v : o.value("fileNames").toArray())
        d.fileNames << v.toString();
    for (const QJsonValue v : o.value("contents").toArray())
        d.contents << QByteArray::fromBase64(v.toString().toLatin1());
    return d;
}

QByteArray headerBlock(const QByteArray& message)
{
    // Keeps the header lines up to the CRLF of the last header: + 2 takes the first half of the
    // four-byte separator and leaves out the blank line.
    return message.left(message.indexOf("\r\n\r\n") + 2);
}

} // namespace

// Qt Test runs initTestCase once before the test slots, and each _data slot supplies the rows for
// the slot of the same name.
class TestBulkMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void decodesToTheTypedText_data();
    void decodesToTheTypedText();
    void encodedWordsStandAlone();
    void wordsBeforeTheLastAreUnpadded_data();
    void wordsBeforeTheLastAreUnpadded();
    void charactersOutsideJisGoOutInUtf8_data();
    void charactersOutsideJisGoOutInUtf8();
    void lineBreaksMakeNoHeaders();
    void attachmentsLeftOutOrFailing();
    void blankBodyIsRefused();
    void textPlainWithoutAttachments();
    void cliBuildsFromTheSettingsFolder();

private:
    // Holds the attachment files for all tests and is removed together with the test object.
    QTemporaryDir m_dir;
    QString m_pdf;
    QString m_japaneseFile;
};

void TestBulkMessage::initTestCase()
{
    // GMime must be initialised before decodeWithGMime is used.
    g_mime_init();
    // Without python3 every comparison with the second reader would fail, so the whole case is
    // skipped.
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        QSKIP("python3 is not available");
    m_pdf = m_dir.filePath("report.pdf");
    TestEnvironment::writeFile(m_pdf, QByteArray("%PDF-1.4\n\x00\x01\xFF binary", 22));
    // A long file name of full-width Japanese characters puts the encoding of attachment names to
    // the test.
    m_japaneseFile = m_dir.filePath(QStringLiteral("第３四半期の売上報告書（確定版）_営業部_東京本社.xlsx"));
    TestEnvironment::writeFile(m_japaneseFile, QByteArray(5000, '\x7F'));
}

void TestBulkMessage::decodesToTheTypedText_data()
{
    // encoding is the encodingIndex given to build, 0 expecting ISO-2022-JP and 1 UTF-8; a
    // non-empty option, the recipient's third field, overrides it as the charset column shows.
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("charset");
    QTest::newRow("Encoding iso 2022 jp") << "" << 0 << "ISO-2022-JP";
    QTest::newRow("Encoding utf 8") << "" << 1 << "UTF-8";
    QTest::newRow(">J overrides utf 8") << "ISO-2022-JP" << 1 << "ISO-2022-JP";
    QTest::newRow(">U overrides iso 2022 jp") << "UTF-8" << 0 << "UTF-8";
}

void TestBulkMessage::decodesToTheTypedText()
{
    QFETCH(QString, option);
    QFETCH(int, encoding);
    QFETCH(QString, charset);
    BulkMessageInput input;
    // The recipient carries address, display name and the charset option.
    input.recipient = {QStringLiteral("hanako@example.com"), QStringLiteral("鈴木 花子様"), option};
    input.encodingIndex = encoding;
    input.senderName = QStringLiteral("株式会社ブレンヴェール 営業部 山田 太郎");
    input.ownAddress = QStringLiteral("taro@example.jp");
    input.subject = QStringLiteral(
        "【ご案内】第３回　製品説明会（東京・大阪・名古屋会場）の開催日程と参加申込方法について～お早めに～");
    // The body uses the [$ToName], [$FrmName] and [$FrmAddress] placeholders and the characters 剝,
    // 頰 and 𠮟, which the expected text shows read back as 剥, 頬 and 叱.
    input.body = QStringLiteral("[$ToName]様\n\nいつもお世話になっております。[$FrmName]です。\n連絡先: [$FrmAddress]\n"
                                "剝がれ　頰　𠮟る　～以上～\n");
    input.attachments = {{QStringLiteral("report.pdf"), m_pdf}, {QFileInfo(m_japaneseFile).fileName(), m_japaneseFile}};
    const BuiltMessage built = BulkMessage::build(input);
    QVERIFY2(built.ok, qPrintable(built.error));
    // In every row the build keeps the chosen charset instead of switching to UTF-8.
    QVERIFY(!built.switchedToUtf8);
    QCOMPARE(MailCharsets::name(built.charset), charset);
    // The header block must carry a Base64 encoded word in the expected charset.
    QVERIFY(headerBlock(built.bytes).contains("=?" + charset.toLatin1() + "?B?"));

    // The expected subject differs from the input only in its tildes: the full-width ～ is read
    // back as the wave dash 〜.
    const QString subject = QStringLiteral(
        "【ご案内】第３回　製品説明会（東京・大阪・名古屋会場）の開催日程と参加申込方法について〜お早めに〜");
    // The body returns with the placeholders filled from recipient name, sender name and own
    // address, and with CRLF line ends.
    const QString body
        = QStringLiteral("鈴木 花子様\r\n\r\nいつもお世話になっております。株式会社ブレンヴェール 営業部 "
                         "山田 太郎です。\r\n連絡先: taro@example.jp\r\n剥がれ　頬　叱る　〜以上〜\r\n");
    // Both readers must agree on every field, attachment names and bytes included.
    for (const Decoded& d : {decodeWithGMime(built.bytes), decodeWithPython(built.bytes)}) {
        QCOMPARE(d.subject, subject);
        QCOMPARE(d.fromName, input.senderName);
        QCOMPARE(d.fromAddress, QStringLiteral("taro@example.jp"));
        QCOMPARE(d.to, QStringLiteral("hanako@example.com"));
        QCOMPARE(d.body, body);
        QCOMPARE(d.fileNames, (QStringList{QStringLiteral("report.pdf"), QFileInfo(m_japaneseFile).fileName()}));
        QCOMPARE(d.contents.size(), 2);
        QCOMPARE(d.contents.at(0), TestEnvironment::readFile(m_pdf));
        QCOMPARE(d.contents.at(1), TestEnvironment::readFile(m_japaneseFile));
    }
    // The To header names the recipient as the entry does.
    QCOMPARE(decodeWithGMime(built.bytes).toName, QStringLiteral("鈴木 花子様"));
    // Every header line stays within 76 characters.
    for (const QByteArray& line : headerBlock(built.bytes).split('\n'))
        QVERIFY2(line.trimmed().size() <= 76, line.constData());
}

void TestBulkMessage::encodedWordsStandAlone()
{
    const QString text = QStringLiteral("日本語の長い件名がいくつもの符号化語に分かれても、一語ずつ読めること");
    // The third argument limits the first word to 60 bytes; every word is checked against the
    // 75-byte limit of an encoded word.
    const QList<QByteArray> words = HeaderEncoding::encodedWords(text, MailCharset::Iso2022Jp, 60);
    QVERIFY(words.size() > 2);
    QVERIFY(words.first().size() <= 60);
    QString joined;
    static const QRegularExpression shape(QStringLiteral("^=\\?ISO-2022-JP\\?B\\?([A-Za-z0-9+/=]+)\\?=$"));
    for (const QByteArray& word : words) {
        QVERIFY(word.size() <= 75);
        const auto match = shape.match(QString::fromLatin1(word));
        QVERIFY2(match.hasMatch(), word.constData());
        const QByteArray raw = QByteArray::fromBase64(match.captured(1).toLatin1());
        // Each word returns to ASCII before it ends.
        QVERIFY(!raw.contains("\x1B$B") || raw.endsWith("\x1B(B"));
        // Each word is decoded on its own by iconv, so a word that stopped inside JIS mode or cut
        // a character would fail or change the joined text.
        QProcess iconv;
        iconv.start(
            QStringLiteral("iconv"),
            {QStringLiteral("-f"), QStringLiteral("ISO-2022-JP"), QStringLiteral("-t"), QStringLiteral("UTF-8")});
        iconv.write(raw);
        iconv.closeWriteChannel();
        iconv.waitForFinished();
        QCOMPARE(iconv.exitCode(), 0);
        joined += QString::fromUtf8(iconv.readAllStandardOutput());
    }
    QCOMPARE(joined, text);
    const QList<QByteArray> utf8 = HeaderEncoding::encodedWords(QStringLiteral("😀😀😀😀😀😀😀😀😀😀😀😀😀😀"), MailCharset::Utf8);
    QString fromUtf8;
    for (const QByteArray& word : utf8) {
        QVERIFY(word.size() <= 75);
        // A four-byte character is never split across two words.
        fromUtf8 += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
    }
    QCOMPARE(fromUtf8, QStringLiteral("😀😀😀😀😀😀😀😀😀😀😀😀😀😀"));
}

void TestBulkMessage::wordsBeforeTheLastAreUnpadded_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QString>("text");
    // Mixed ASCII and Japanese is tried in both charsets, Japanese alone in UTF-8.
    const QString mixed
        = QStringLiteral("Re: 【重要】 2024年度 第３四半期 決算報告 (速報版) について ご確認ください ABC");
    QTest::newRow("ISO-2022-JP") << int(MailCharset::Iso2022Jp) << mixed;
    QTest::newRow("UTF-8") << int(MailCharset::Utf8) << mixed;
    const QString japanese = QStringLiteral("製品説明会の開催日程と参加申込方法についてのご案内とお願い");
    QTest::newRow("UTF-8 Japanese only") << int(MailCharset::Utf8) << japanese;
}

// GMime 3.2 decodes adjacent words of one charset as one Base64 stream
// and loses everything after a padded word. Where the text allows it,
// only the last word is padded: then GMime reads the whole text.
void TestBulkMessage::wordsBeforeTheLastAreUnpadded()
{
    QFETCH(int, charset);
    QFETCH(QString, text);
    const QList<QByteArray> words = HeaderEncoding::encodedWords(text, MailCharset(charset), 60);
    QVERIFY(words.size() > 1);
    // No word before the last may end in Base64 padding followed by ?=.
    for (qsizetype i = 0; i + 1 < words.size(); ++i)
        QVERIFY2(!words.at(i).contains("=?="), words.at(i).constData());
    // The words are folded onto continuation lines with CRLF and a leading blank, as a long header
    // is sent.
    QByteArray header = "Subject: " + words.join("\r\n ") + "\r\n";
    const QByteArray message = "From: a@b.c\r\nTo: d@e.f\r\n" + header + "\r\nbody\r\n";
    QCOMPARE(decodeWithGMime(message).subject, text);
    QCOMPARE(decodeWithPython(message).subject, text);
}

void TestBulkMessage::charactersOutsideJisGoOutInUtf8_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    // Each row places one character that forces the switch to UTF-8 in a different field: a
    // simplified Chinese name, an emoji in the subject, a circled digit in the body.
    QTest::newRow("Chinese sender name") << QStringLiteral("张伟们") << QStringLiteral("件名")
                                         << QStringLiteral("本文");
    QTest::newRow("emoji in the subject")
        << QStringLiteral("山田") << QStringLiteral("お祝い🎉") << QStringLiteral("本文");
    QTest::newRow("circled number in the body")
        << QStringLiteral("山田") << QStringLiteral("件名") << QStringLiteral("①番の会場");
}

void TestBulkMessage::charactersOutsideJisGoOutInUtf8()
{
    QFETCH(QString, name);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    BulkMessageInput input;
    // Recipient name and option are empty, so only the text decides the charset.
    input.recipient = {QStringLiteral("a@example.com"), QString(), QString()};
    input.senderName = name;
    input.ownAddress = QStringLiteral("me@example.jp");
    input.subject = subject;
    input.body = body;
    const BuiltMessage built = BulkMessage::build(input);
    QVERIFY(built.ok);
    // The whole message switches to UTF-8, shown by switchedToUtf8 and charset, and both readers
    // get the text back unchanged.
    QVERIFY(built.switchedToUtf8);
    QCOMPARE(built.charset, MailCharset::Utf8);
    for (const Decoded& d : {decodeWithGMime(built.bytes), decodeWithPython(built.bytes)}) {
        QCOMPARE(d.fromName, name);
        QCOMPARE(d.subject, subject);
        QCOMPARE(d.body, body);
    }
}

void TestBulkMessage::lineBreaksMakeNoHeaders()
{
    BulkMessageInput input;
    // Recipient, sender name and subject each carry a line break followed by a header line.
    input.recipient = {QStringLiteral("a@example.com\r\nBcc: victim@example.org"), QString(), QString()};
    input.senderName = QStringLiteral("Evil\r\nBcc: x@example.org");
    input.ownAddress = QStringLiteral("me@example.jp");
    input.subject = QStringLiteral("hello\r\nBcc: y@example.org\nX-Injected: 1");
    input.body = QStringLiteral("body");
    const BuiltMessage built = BulkMessage::build(input);
    QVERIFY(built.ok);
    const QByteArray head = headerBlock(built.bytes);
    // No header line may begin with the embedded header names, and a CR may appear only as the end
    // of a line.
    for (const QByteArray& line : head.split('\n')) {
        QVERIFY2(!line.startsWith("Bcc") && !line.startsWith("X-Injected"), line.constData());
        QVERIFY(!line.contains('\r') || line.endsWith('\r'));
    }
    const Decoded d = decodeWithPython(built.bytes);
    // Python reads the subject with each CR and each LF turned into one blank: the CRLF after
    // hello gives two blanks, the lone LF one.
    QCOMPARE(d.subject, QStringLiteral("hello  Bcc: y@example.org X-Injected: 1"));
}

void TestBulkMessage::attachmentsLeftOutOrFailing()
{
    BulkMessageInput input;
    input.recipient = {QStringLiteral("a@example.com"), QString(), QString()};
    input.ownAddress = QStringLiteral("me@example.jp");
    input.body = QStringLiteral("本文");
    // An attachment with an empty path is left out without an error, while the one with a path is
    // sent.
    input.attachments = {{QStringLiteral("nopath.pdf"), QString()}, {QStringLiteral("report.pdf"), m_pdf}};
    const BuiltMessage built = BulkMessage::build(input);
    QVERIFY(built.ok);
    QCOMPARE(decodeWithPython(built.bytes).fileNames, QStringList{QStringLiteral("report.pdf")});

    // A path to a file that does not exist fails the build, and the error names the file.
    input.attachments = {{QStringLiteral("gone.pdf"), m_dir.filePath("gone.pdf")}};
    const BuiltMessage failed = BulkMessage::build(input);
    QVERIFY(!failed.ok);
    QVERIFY(failed.error.contains(QStringLiteral("gone.pdf")));
}

void TestBulkMessage::blankBodyIsRefused()
{
    BulkMessageInput input;
    input.recipient = {QStringLiteral("a@example.com"), QString(), QString()};
    // A body of only blanks and a line break counts as empty.
    input.body = QStringLiteral(" \n ");
    const BuiltMessage built = BulkMessage::build(input);
    QVERIFY(!built.ok);
    QCOMPARE(built.error, QStringLiteral("メッセージ本文がありません"));
}

void TestBulkMessage::textPlainWithoutAttachments()
{
    BulkMessageInput input;
    input.recipient = {QStringLiteral("a@example.com"), QString(), QString()};
    input.senderName = QStringLiteral("Plain \"Name\"");
    input.ownAddress = QStringLiteral("me@example.jp");
    input.subject = QStringLiteral("ASCII subject stays readable");
    // With no recipient name, [$ToName] is filled with the address, as the body comparison shows.
    input.body = QStringLiteral("[$ToName]");
    const BuiltMessage built = BulkMessage::build(input);
    QVERIFY(built.ok);
    const QByteArray head = headerBlock(built.bytes);
    // An ASCII subject is written as it is, not as an encoded word.
    QVERIFY(head.contains("Subject: ASCII subject stays readable\r\n"));
    QVERIFY(head.contains("To: a@example.com\r\n"));
    // Without attachments the message is a single text/plain part in ISO-2022-JP with a Base64
    // body.
    QVERIFY(head.contains("Content-Type: text/plain; charset=\"ISO-2022-JP\"\r\n"));
    QVERIFY(head.contains("Content-Transfer-Encoding: base64\r\n"));
    QVERIFY(head.contains("MIME-Version: 1.0\r\n"));
    QVERIFY(head.contains("Message-ID: <"));
    QVERIFY(head.contains("Date: "));
    const Decoded d = decodeWithGMime(built.bytes);
    // Quotes in the display name come back unchanged.
    QCOMPARE(d.fromName, QStringLiteral("Plain \"Name\""));
    QCOMPARE(d.body, QStringLiteral("a@example.com"));
}

void TestBulkMessage::cliBuildsFromTheSettingsFolder()
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/settings");
    // The settings file gives sender name, an address with its own display name, subject and
    // Mail_Encode=0.
    TestEnvironment::writeFile(
        folder + QStringLiteral("/tallowin.ini"),
        QStringLiteral("[Connection]\r\nFromName=山田 太郎\r\nMyMailAddress=\"Me\" <taro@example.jp>\r\n"
                       "MyMailSubject=ご案内\r\nMail_Encode=0\r\n")
            .toUtf8());
    // The body is RTF written with code page escapes; the test expects it converted to the
    // compared text.
    TestEnvironment::writeFile(
        folder + QStringLiteral("/$MailBody.rtf"),
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 x;}}\\f0 [$ToName]\\'97\\'6c\\par "
        "\\'82\\'b1\\'82\\'f1\\'82\\'c9\\'82\\'bf\\'82\\'cd\\par}");
    QProcess cli;
    // tallowin-cli is found through TALLOWIN_BIN_DIR; the recipient argument ends in >U, and the
    // output is expected in UTF-8 even though Mail_Encode is 0.
    cli.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
              {QStringLiteral("sender"), QStringLiteral("build"),
               QStringLiteral("\"鈴木 花子様\" <hanako@example.com>>U"), QStringLiteral("--settings-dir"), folder,
               QStringLiteral("--attach"), m_pdf});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 0);
    const QByteArray message = cli.readAllStandardOutput();
    const Decoded d = decodeWithPython(message);
    // The sender name comes from FromName and the address from MyMailAddress, whose own display
    // name is not used.
    QCOMPARE(d.fromName, QStringLiteral("山田 太郎"));
    QCOMPARE(d.fromAddress, QStringLiteral("taro@example.jp"));
    QCOMPARE(d.to, QStringLiteral("hanako@example.com"));
    QCOMPARE(d.subject, QStringLiteral("ご案内"));
    QCOMPARE(d.body, QStringLiteral("鈴木 花子様\r\nこんにちは")); // the last paragraph mark ends the body
    QCOMPARE(d.fileNames, QStringList{QStringLiteral("report.pdf")});
    QVERIFY(message.contains("charset=\"UTF-8\""));

    // A settings folder that was never created makes the CLI exit with code 1.
    QProcess blank;
    blank.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
                {QStringLiteral("sender"), QStringLiteral("build"), QStringLiteral("a@b.c"),
                 QStringLiteral("--settings-dir"), env.root() + QStringLiteral("/empty")});
    QVERIFY(blank.waitForFinished(30000));
    QCOMPARE(blank.exitCode(), 1);
}

// QTEST_GUILESS_MAIN starts the tests without a GUI application.
QTEST_GUILESS_MAIN(TestBulkMessage)
#include "tst_BulkMessage.moc"
