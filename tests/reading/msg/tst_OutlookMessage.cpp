/*
 * Builds small .msg compound files in memory with MsgBuilder and writes them under a temporary
 * root that each test gets fresh. It then checks both the reader (OutlookMessage::read, whose
 * result is tested for null before use) and the display derived from it through MsgFileOutlook and
 * deriveMsgDisplay. The lower layers are also tested on their own: compressed RTF, RTF-to-HTML
 * de-encapsulation, the sender, recipient and Exchange address rules, and the OleStorage directory
 * limits. init creates the TestEnvironment and cleanup destroys it, so files written by one test
 * never reach the next. The command-line tests run the built tallowin-cli from TALLOWIN_BIN_DIR
 * and check its JSON, its exit code and its stderr.
 */
#include "reading/DerivedKey.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageSummary.h"
#include "reading/msg/CompoundFileShape.h"
#include "reading/msg/CompressedRtf.h"
#include "reading/msg/MsgDisplay.h"
#include "reading/msg/MsgFileOutlook.h"
#include "reading/msg/OleStorage.h"
#include "reading/msg/OutlookMessage.h"
#include "reading/msg/RtfHtml.h"
#include "support/ChainedCompoundFile.h"
#include "support/MsgBuilder.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>

namespace {

// Shorthand for the delivery time that sampleMessage() carries; every expected display date is its
// local-time form.
const QDateTime kDelivered = kSampleDelivered;

// Each call returns a fresh builder, so attachments added in one test never appear in another.
MsgBuilder basicMessage()
{
    return sampleMessage();
}

} // namespace

// The .msg reader of our own and the display derived through the
// automation interface, on small .msg files the tests build.
class TestOutlookMessage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnvironment>(); }
    void cleanup() { m_env.reset(); }
    void readsTheMessageProperties();
    void eightBitStringsInTheCodePage_data();
    void eightBitStringsInTheCodePage();
    void missingPropertiesLeaveOnlyTheirField();
    void itemsThatNeverPassedThroughMailGetAKeyAndDate();
    void nameRules_data();
    void nameRules();
    void exchangeAddressRule_data();
    void exchangeAddressRule();
    void bodyAndAttachments_data();
    void bodyAndAttachments();
    void embeddedMessageIsSavedAsMsg();
    void compressedRtf();
    void htmlFromRtf_data();
    void htmlFromRtf();
    void damagedFilesAreRefusedOrReadInPart();
    void chainedDirectoryIsRefusedNotOverflowed();
    void commandLine();

private:
    // Writes the bytes under the test's root and returns the path, so readers see a real file on
    // disk.
    QString write(const QString& name, const QByteArray& bytes) const;
    // Opens the bytes along the same MAPI-style path the application uses and returns the derived
    // display. If the file cannot be opened, it returns an empty MsgDisplayResult and logs the
    // reason.
    MsgDisplayResult display(const MsgBuilder& builder, const QStringList& accounts = {}) const;

    std::unique_ptr<TestEnvironment> m_env;
};

QString TestOutlookMessage::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_env->root() + u'/' + name;
    TestEnvironment::writeFile(path, bytes);
    return path;
}

MsgDisplayResult TestOutlookMessage::display(const MsgBuilder& builder, const QStringList& accounts) const
{
    MsgFileOutlook outlook;
    QString error;
    // The file is always named m.msg, so each call replaces the previous one. OpenSharedItem
    // signals failure with a null item and fills error.
    const auto item = outlook.GetNameSpace(QStringLiteral("MAPI"))
                          ->OpenSharedItem(write(QStringLiteral("m.msg"), builder.bytes()), &error);
    if (!item)
        qWarning() << error;
    // An empty result lets the field comparisons fail with a readable mismatch instead of
    // dereferencing null.
    return item ? deriveMsgDisplay(*item, accounts) : MsgDisplayResult();
}

void TestOutlookMessage::readsTheMessageProperties()
{
    // The sender name shows only the address found inside the angle brackets. Account_Key stays
    // empty for a .msg, and MDatType 1 marks the plain-text body.
    const MsgDisplayResult shown = display(basicMessage());
    QCOMPARE(shown.fields.Message_ID, QStringLiteral("<msg@tallowin.example>"));
    QCOMPARE(shown.date, kDelivered.toLocalTime());
    QCOMPARE(shown.fields.Sender_Name, QStringLiteral("taro@tallowin.example")); // the bracketed part
    QCOMPARE(shown.fields.Sender_Address, QStringLiteral("taro@tallowin.example"));
    QCOMPARE(shown.fields.Recieve_Name, QStringLiteral("鈴木 花子"));
    QCOMPARE(shown.fields.Recieve_Address, QStringLiteral("hanako@tallowin.example"));
    QCOMPARE(shown.fields.Message_Subject, QStringLiteral("会議の件"));
    QCOMPARE(shown.fields.Account_Key, QString());
    QCOMPARE(shown.text, QStringLiteral("本文です"));
    QCOMPARE(shown.MDatType, 1);
    // Raw headers come through as stored, so they begin with the sample's Received line.
    QVERIFY(shown.rawHeaders.startsWith(QStringLiteral("Received: x")));
}

void TestOutlookMessage::eightBitStringsInTheCodePage_data()
{
    // Both rows store the same eight-bit bytes and expect the same text. The ISO-2022-JP code page
    // 50220 must therefore decode them just as 932 does.
    QTest::addColumn<quint16>("codePageTag");
    QTest::addColumn<int>("codePage");
    // 日本語① in CP932: ① is one of Microsoft's extensions to Shift_JIS.
    QTest::newRow("PR_MESSAGE_CODEPAGE 932") << quint16(0x3FFD) << 932;
    QTest::newRow("ISO-2022-JP Internet code page") << quint16(0x3FDE) << 50220;
}

void TestOutlookMessage::eightBitStringsInTheCodePage()
{
    QFETCH(quint16, codePageTag);
    QFETCH(int, codePage);
    MsgBuilder m;
    // string8 properties carry no code page of their own; the reader decodes them with the one set
    // under codePageTag. The subject (0x0037) and body (0x1000) are read back below.
    m.string8(0x0037, "\x93\xfa\x96\x7b\x8c\xea\x87\x40")
        .string8(0x1000, "\x96\x7b\x95\xb6")
        .integer(codePageTag, codePage);
    const auto message = OutlookMessage::read(m.bytes());
    QVERIFY(message);
    // value_or turns a missing subject into an empty string, so a failure shows as a mismatch
    // rather than a crash.
    QCOMPARE(message->subject.value_or(QString()), QStringLiteral("日本語①"));
    QCOMPARE(message->body, QStringLiteral("本文"));
}

void TestOutlookMessage::missingPropertiesLeaveOnlyTheirField()
{
    MsgBuilder m;
    // Only a subject and two times are set. Every other field must come back empty, neither left
    // over nor invented.
    m.unicode(0x0037, QStringLiteral("件名だけ")).time(0x3007, kDelivered).time(0x0039, kDelivered.addDays(1));
    const MsgDisplayResult shown = display(m);
    QCOMPARE(shown.fields.Message_Subject, QStringLiteral("件名だけ"));
    QCOMPARE(shown.fields.Message_ID, QString());
    QCOMPARE(shown.fields.Sender_Name, QString());
    QCOMPARE(shown.rawHeaders, QString());
    QCOMPARE(shown.date, kDelivered.addDays(1).toLocalTime()); // submit time before creation time
    QCOMPARE(shown.MDatType, 1);                               // no multipart/encrypted header: the plain body
}

void TestOutlookMessage::itemsThatNeverPassedThroughMailGetAKeyAndDate()
{
    // A note saved as .msg: no Internet Message-ID, no times at all.
    MsgBuilder note;
    note.unicode(0x0037, QStringLiteral("メモ")).unicode(0x1000, QStringLiteral("本文"));
    const QString path = m_env->root() + QStringLiteral("/note.msg");
    TestEnvironment::writeFile(path, note.bytes());
    // An explicit modification time, so the expected date does not depend on when the file was
    // written.
    const QDateTime fileTime(QDate(2022, 2, 3), QTime(4, 5, 6));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(fileTime, QFileDevice::FileModificationTime));
    }
    QString error;
    // Reads from the path without a main window. error carries the reason when nothing is
    // returned.
    const auto shown = displayOutlookWithoutWindow(path, QString(), {}, &error);
    QVERIFY2(shown, qPrintable(error));
    QVERIFY(shown->keyDerived());
    // With no Message-ID, the ID field holds DerivedKey::forBytes of the exact file bytes, and
    // keyDerived() reports that it was derived. The same bytes therefore give the same key.
    QCOMPARE(shown->field(DisplayedMessage::MessageId), DerivedKey::forBytes(note.bytes()));
    // With no times at all in the message, the date is the file's modification time set above.
    QCOMPARE(shown->date(), fileTime);
    // A draft has a creation time of its own, which wins over the file's.
    MsgBuilder draft;
    draft.unicode(0x0037, QStringLiteral("下書き")).time(0x3007, kDelivered);
    TestEnvironment::writeFile(path, draft.bytes());
    const auto drafted = displayOutlookWithoutWindow(path, QString(), {}, &error);
    QVERIFY(drafted && drafted->keyDerived());
    QCOMPARE(drafted->date(), kDelivered.toLocalTime());
    // The date came from the message's own creation time (0x3007), so dateFromOutside is false.
    QVERIFY(!drafted->dateFromOutside());
}

void TestOutlookMessage::nameRules_data()
{
    // Sender and recipient follow the same rules except when quotes sit inside brackets. In that
    // case the sender keeps the quotes and the recipient strips them.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipient");
    QTest::newRow("plain") << "山田 太郎"
                           << "山田 太郎"
                           << "山田 太郎";
    QTest::newRow("ASCII brackets") << "Taro <taro@x>"
                                    << "taro@x"
                                    << "taro@x";
    // Full-width brackets count as brackets, just like the ASCII pair.
    QTest::newRow("full-width brackets") << "太郎＜taro@x＞"
                                         << "taro@x"
                                         << "taro@x";
    QTest::newRow("quoted") << "\"Taro Yamada\""
                            << "Taro Yamada"
                            << "Taro Yamada";
    // A '>' before a '<' is not a bracket pair, so the value is kept whole.
    QTest::newRow("brackets the wrong way round") << "a > b < c"
                                                  << "a > b < c"
                                                  << "a > b < c";
    QTest::newRow("quoted inside brackets") << "x <\"q\">"
                                            << "\"q\""
                                            << "q";
}

void TestOutlookMessage::nameRules()
{
    QFETCH(QString, value);
    QFETCH(QString, sender);
    QFETCH(QString, recipient);
    QCOMPARE(MsgFields::senderName(value), sender);
    QCOMPARE(MsgFields::recipientName(value), recipient);
}

void TestOutlookMessage::exchangeAddressRule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // An Exchange address is a path of /O=, /OU= and /CN= parts rather than an Internet address.
    // The rule replaces it with the address of an account whose name matches.
    const QString exchange
        = QStringLiteral("/O=FIRST ORGANIZATION/OU=EXCHANGE ADMINISTRATIVE GROUP/CN=RECIPIENTS/CN=TARO");
    QTest::newRow("Internet address kept") << "taro@x.jp"
                                           << "Taro"
                                           << "taro@x.jp";
    // The expected value shows that the blank in the name does not prevent the match. It also
    // shows that the Outlook row is chosen over the POP row with the same name.
    QTest::newRow("Exchange, row found") << exchange << "山田 太郎"
                                         << "taro@corp.example";
    // A lower-case prefix is still recognised as an Exchange address.
    QTest::newRow("Exchange, lower case") << QStringLiteral("/o=first/ou=exchange/cn=x") << "山田太郎"
                                          << "taro@corp.example";
    // No matching account, or no name to match with, gives an empty address rather than the
    // Exchange path.
    QTest::newRow("Exchange, no such row") << exchange << "鈴木"
                                           << "";
    QTest::newRow("Exchange, no name") << exchange << ""
                                       << "";
}

void TestOutlookMessage::exchangeAddressRule()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    // One row without any address, then a POP account and an Outlook account under the same name.
    const QStringList accounts{QStringLiteral("Dummy Data"), QStringLiteral("山田太郎 (POP) <taro@pop.example>"),
                               QStringLiteral("山田太郎 Outlook <taro@corp.example>")};
    QCOMPARE(MsgFields::recipientAddress(address, name, accounts), expected);
}

void TestOutlookMessage::bodyAndAttachments_data()
{
    // type is the expected MDatType: 1 for the plain body, 2 for HTML, and 0 when the headers say
    // multipart/encrypted.
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("htmlShown");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain, no attachments") << "plain"
                                           << "" << false << "" << 1 << false << "plain";
    QTest::newRow("HTML, no attachments") << "plain"
                                          << "<p>h</p>" << false << "" << 2 << true << "plain";
    // With attachments, the plain body is shown unless it is empty; only then does the HTML win.
    QTest::newRow("HTML with attachments: the plain body") << "plain"
                                                           << "<p>h</p>" << true << "" << 1 << false << "plain";
    QTest::newRow("HTML with attachments, empty plain body") << ""
                                                             << "<p>h</p>" << true << "" << 2 << true << "";
    // Encrypted headers give type 0 and no text, even though a plain body is present.
    QTest::newRow("encrypted headers: no body")
        << "plain"
        << "" << true << "Content-Type: multipart/encrypted; x" << 0 << false << "";
}

void TestOutlookMessage::bodyAndAttachments()
{
    QFETCH(QString, plain);
    QFETCH(QString, html);
    QFETCH(bool, attached);
    QFETCH(QString, headers);
    QFETCH(int, type);
    QFETCH(bool, htmlShown);
    QFETCH(QString, text);
    MsgBuilder m;
    // The headers go into the property the display reads raw headers from (0x007D), even when they
    // are empty.
    m.unicode(0x1000, plain).unicode(0x007D, headers);
    // HTML is stored as UTF-8 bytes in a binary property, and only when the row has any.
    if (!html.isEmpty())
        m.binary(0x1013, html.toUtf8());
    if (attached)
        m.attachment(0, QStringLiteral("請求書.pdf"), "%PDF");
    const MsgDisplayResult shown = display(m);
    QCOMPARE(shown.MDatType, type);
    QCOMPARE(shown.showHtml, htmlShown);
    QCOMPARE(shown.text, text);
    // The HTML is compared only when shown; its value when hidden is not part of the rule.
    if (htmlShown)
        QCOMPARE(shown.html, html);
    QCOMPARE(shown.attachments.size(), attached ? 1 : 0);
    if (attached) {
        QCOMPARE(shown.attachments.first().caption, QStringLiteral("請求書.pdf"));
        // iconType is the extension with its dot.
        QCOMPARE(shown.attachments.first().iconType, QStringLiteral(".pdf"));
    }
}

void TestOutlookMessage::embeddedMessageIsSavedAsMsg()
{
    MsgBuilder inner(24);
    inner.unicode(0x0037, QStringLiteral("中のメール")).unicode(0x1000, QStringLiteral("inner body"));
    // The inner message has an attachment of its own, so the check can see that nesting survives
    // saving.
    inner.attachment(0, QStringLiteral("deep.txt"), "deep");
    MsgBuilder outer = basicMessage();
    outer.embedded(0, QStringLiteral("中のメール"), inner);
    outer.attachment(1, QStringLiteral("key.asc"), "-----BEGIN PGP MESSAGE-----\n", QStringLiteral(".asc"));
    const auto message = OutlookMessage::read(outer.bytes());
    QVERIFY(message);
    QCOMPARE(message->attachments.size(), 2);
    const OutlookAttachment& attached = message->attachments.first();
    QVERIFY(attached.embeddedMessage);
    // An embedded message is listed under its subject with .msg added.
    QCOMPARE(attached.caption(), QStringLiteral("中のメール.msg"));
    // The saved .msg is a message of its own, attachments included.
    const auto saved = OutlookMessage::read(attached.content);
    QVERIFY(saved);
    QCOMPARE(saved->subject.value_or(QString()), QStringLiteral("中のメール"));
    QCOMPARE(saved->body, QStringLiteral("inner body"));
    QCOMPARE(saved->attachments.size(), 1);
    // The nested attachment's bytes come through unchanged.
    QCOMPARE(saved->attachments.first().content, QByteArray("deep"));
    // An .asc attachment: OpenPGP, listed so that GnuPG can decrypt it.
    const MsgDisplayResult shown = display(outer);
    // The .asc attachment makes the whole display an OpenPGP one (MDatType 3, encrypted), and both
    // attachments stay listed in their order.
    QCOMPARE(shown.MDatType, 3);
    QVERIFY(shown.encrypted);
    QCOMPARE(shown.attachments.size(), 2);
    QCOMPARE(shown.attachments.at(1).caption, QStringLiteral("key.asc"));
}

void TestOutlookMessage::compressedRtf()
{
    // The example of the published format ([MS-OXRTFCP] 4.1).
    const QByteArray example = QByteArray::fromHex("2d0000002b0000004c5a4675f1c5c7a703000a00726370673132354232"
                                                   "0af32068656c090020627705b06c647d0a800fa0");
    // value_or with an empty array makes a failed decompression show as a mismatch.
    QCOMPARE(CompressedRtf::decompress(example).value_or(QByteArray()),
             QByteArray("{\\rtf1\\ansi\\ansicpg1252\\pard hello world}\r\n"));
    const QByteArray rtf = "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}hello hello hello{\\*\\htmltag </p>}}";
    // Round trips through compress and through the stored-uncompressed form must both return the
    // input unchanged.
    QCOMPARE(CompressedRtf::decompress(CompressedRtf::compress(rtf)).value_or(QByteArray()), rtf);
    QCOMPARE(CompressedRtf::decompress(CompressedRtf::storeUncompressed(rtf)).value_or(QByteArray()), rtf);
    // Damaged: cut short, a wrong signature, a size that lies.
    const QByteArray compressed = CompressedRtf::compress(rtf);
    // Every truncation from zero bytes to one short of the whole file. The result is ignored: the
    // loop only has to finish without crashing.
    for (int cut = 0; cut < compressed.size(); ++cut)
        (void)CompressedRtf::decompress(compressed.left(cut));
    // Sixteen bytes of 'x' form a header whose signature matches neither form, so decompress
    // returns nothing.
    QVERIFY(!CompressedRtf::decompress(QByteArray(16, 'x')));
    QByteArray lying = compressed;
    // Both leading little-endian size words now claim 0x7fffffff. The expected result shows that
    // decompression still returns exactly the input text, stopping at the data actually present.
    qToLittleEndian(quint32(0x7fffffff), lying.data());
    qToLittleEndian(quint32(0x7fffffff), lying.data() + 4);
    QCOMPARE(CompressedRtf::decompress(lying).value_or(QByteArray()), rtf);
}

void TestOutlookMessage::htmlFromRtf_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("html");
    // \htmltag groups give the HTML tags verbatim. Text between \htmlrtf and \htmlrtf0 exists only
    // for RTF readers and is dropped, although Hello survives because it sits after \htmlrtf0 in
    // its group. \par gives CRLF.
    QTest::newRow("tags and text") << QByteArray(
        "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 \\deff0{\\fonttbl{\\f0 Arial;}}"
        "{\\*\\htmltag19 <html>}{\\*\\htmltag34 <body>}\\htmlrtf {\\htmlrtf0 Hello\\htmlrtf }\\htmlrtf0 "
        "{\\*\\htmltag64 <p>}World{\\*\\htmltag72 </p>}\\par{\\*\\htmltag35 </body>}}")
                                   << "<html><body>Hello<p>World</p>\r\n</body>";
    QTest::newRow("RTF-only text is left out")
        << QByteArray("{\\rtf1\\fromhtml1 {\\*\\htmltag <b>}\\htmlrtf \\b bold rtf\\htmlrtf0 x{\\*\\htmltag </b>}}")
        << "<b>x</b>";
    QTest::newRow("code page bytes and Unicode")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932\\fromhtml1 {\\*\\htmltag <p>}\\'93\\'fa\\'96\\'7b\\uc1\\u26412?"
                      "{\\*\\htmltag </p>}}")
        << "<p>日本本</p>";
    // Backslash escapes give the literal braces and backslash.
    QTest::newRow("escaped characters") << QByteArray("{\\rtf1\\fromhtml1 a\\{b\\}c\\\\d}") << "a{b}c\\d";
}

void TestOutlookMessage::htmlFromRtf()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, html);
    // "(none)" makes a missing result visible in the mismatch.
    QCOMPARE(RtfHtml::deEncapsulate(rtf).value_or(QStringLiteral("(none)")), html);
    // Plain RTF holds no HTML.
    QVERIFY(!RtfHtml::deEncapsulate("{\\rtf1\\ansi plain}"));
    // A .msg with only a compressed RTF body shows the HTML in it.
    MsgBuilder m;
    // Only a compressed RTF body is stored, so htmlBody can come only from decompressing and
    // de-encapsulating it.
    m.binary(0x1009, CompressedRtf::compress(rtf));
    const auto message = OutlookMessage::read(m.bytes());
    QVERIFY(message);
    QCOMPARE(message->htmlBody, html);
}

void TestOutlookMessage::damagedFilesAreRefusedOrReadInPart()
{
    // A 5000-byte attachment makes the file span many 512-byte sectors, so the cuts and chain
    // edits below land inside real structure.
    const QByteArray good = basicMessage().attachment(0, QStringLiteral("a.txt"), QByteArray(5000, 'a')).bytes();
    QVERIFY(OutlookMessage::read(good));
    QString error;
    // An empty input is refused; the error text is checked on the next refusal.
    QVERIFY(!OutlookMessage::read(QByteArray(), &error));
    QVERIFY(!OutlookMessage::read("not a compound file", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!OutlookMessage::read(OleWriter().bytes(), &error)); // a compound file without properties
    // Cut anywhere: refused or read in part, never a crash.
    for (int cut = 0; cut < good.size(); cut += 97)
        (void)OutlookMessage::read(good.left(cut));
    // A sector chain that runs in a circle: the directory's first sector
    // points at itself in the allocation table.
    QByteArray loop = good;
    // In the compound file header, offset 0x30 holds the directory's first sector and 0x4C the
    // first FAT sector.
    const quint32 directory = qFromLittleEndian<quint32>(loop.constData() + 0x30);
    const quint32 fatSector = qFromLittleEndian<quint32>(loop.constData() + 0x4C);
    // Sector n begins at (n + 1) * 512, after the 512-byte header, and each FAT entry is four
    // bytes. For FAT sector 1 and directory sector 3, the entry sits at 1024 + 12 = 1036. Writing
    // the directory's own number there makes its chain point back to itself.
    qToLittleEndian(directory, loop.data() + (fatSector + 1) * 512 + directory * 4);
    QElapsedTimer timer;
    timer.start();
    (void)OutlookMessage::read(loop);
    // Ten seconds bounds a reader that detects the loop; whether the read succeeds does not
    // matter.
    QVERIFY(timer.elapsed() < 10000);
    // A stream that claims more than the file holds.
    QByteArray longer = good;
    // The entry name as UTF-16 without a terminator is 20 characters, or 40 bytes. indexOf finds
    // the start of that directory entry.
    const QByteArray name = QByteArray(reinterpret_cast<const char*>(u"__substg1.0_1000001F"), 40);
    const qsizetype entry = longer.indexOf(name);
    QVERIFY(entry > 0);
    // Offset 0x78 of a directory entry holds the stream size; 0x7ffffff0 is far beyond this file.
    qToLittleEndian(quint32(0x7ffffff0), longer.data() + entry + 0x78);
    const auto partly = OutlookMessage::read(longer);
    // Either a refusal or a partial read passes; only a partial read has its fields checked.
    if (partly) {
        QCOMPARE(partly->body, QString()); // that one field is left empty
        QCOMPARE(partly->subject.value_or(QString()), QStringLiteral("会議の件"));
    }
}

void TestOutlookMessage::chainedDirectoryIsRefusedNotOverflowed()
{
    // A short chain is an odd but readable directory; 40,000 entries
    // deep overflowed the stack in libgsf's recursive reader.
    QString error;
    // chainedCompoundFile(n) chains n directory entries. 100 must open, while 40,000 (over five
    // megabytes) must be refused with an error that names the directory.
    QVERIFY2(OleStorage::open(chainedCompoundFile(100), &error), qPrintable(error));
    const QByteArray deep = chainedCompoundFile(40000);
    QVERIFY(deep.size() > 5000000);
    QVERIFY(!OleStorage::open(deep, &error));
    QVERIFY2(error.contains(QStringLiteral("ディレクトリ")), qPrintable(error));
    // The depth limit is CompoundFileShape::kMaxDepth, so ten entries past it are refused too.
    const QByteArray wide = chainedCompoundFile(CompoundFileShape::kMaxDepth + 10);
    QVERIFY(!OleStorage::open(wide, &error));
    // The command line says so and fails, rather than die.
    const QString file = write(QStringLiteral("deep.msg"), deep);
    QProcess p;
    // The same deep file goes through the CLI. It must exit normally with code 1 and name the file
    // on stderr.
    p.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"), {QStringLiteral("show"), file});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("deep.msg")));
}

void TestOutlookMessage::commandLine()
{
    const QString file
        = write(QStringLiteral("cli.msg"), basicMessage().attachment(0, QStringLiteral("a.txt"), "attached").bytes());
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    QProcess p;
    p.start(bin, {QStringLiteral("show"), file});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonObject json = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    QCOMPARE(json.value(QStringLiteral("Message_Subject")).toString(), QStringLiteral("会議の件"));
    QCOMPARE(json.value(QStringLiteral("MailBody")).toString(), QStringLiteral("本文です"));
    // Message_dtype in the JSON is the display's MDatType.
    QCOMPARE(json.value(QStringLiteral("Message_dtype")).toInt(), 1);
    QCOMPARE(json.value(QStringLiteral("Attachments")).toArray().first().toString(), QStringLiteral("a.txt"));
    // Registered as the window would, with its bytes unchanged.
    const QString db = m_env->root() + QStringLiteral("/a.fdb");
    // create, register and fetch reuse one QProcess; each waitForFinished lets the previous step
    // end before the next starts.
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("create"), db});
    QVERIFY(p.waitForFinished(30000));
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("register"), db, file});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("cli.msg: registered\n"));
    const QString out = m_env->root() + QStringLiteral("/out");
    QDir().mkpath(out);
    p.start(bin,
            {QStringLiteral("archive"), QStringLiteral("fetch"), db, QStringLiteral("<msg@tallowin.example>"),
             json.value(QStringLiteral("Message_Date")).toString(), out});
    QVERIFY(p.waitForFinished(30000));
    // The fetched file must equal the registered one byte for byte.
    QCOMPARE(TestEnvironment::readFile(out + QStringLiteral("/cli.msg")), TestEnvironment::readFile(file));

    // A .msg that cannot be read says why and fails, rather than print empty fields.
    const QString damaged = write(QStringLiteral("damaged.msg"), "not a compound file");
    p.start(bin, {QStringLiteral("show"), damaged});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    // Nothing at all goes to stdout, only the reason on stderr.
    QVERIFY(p.readAllStandardOutput().isEmpty());
    QVERIFY2(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("damaged.msg")), "no reason given");
}

QTEST_GUILESS_MAIN(TestOutlookMessage)
#include "tst_OutlookMessage.moc"
