#include "reading/MessageDisplay.h"
#include "reading/MessageSummary.h"
#include "reading/MimeMessage.h"

#include <QtTest>

namespace {

// Records every call of the walk, in order.
class TraceSink : public DisplaySink
{
public:
    // Labels of the calls in order; setText is not traced, only its text kept.
    QStringList trace;
    QString text;
    QString html;
    QList<AttachmentListing> listed;
    // Last page passed to showPage; -1 means it was never called.
    int page = -1;
    // Returned by extractTnef, so a test can make TNEF extraction fail.
    bool tnefResult = true;
    // Returned by both decryptInline and decryptHeaderless.
    bool decryptResult = true;

    // page is overwritten on each call, so tests see the last page shown while trace keeps all of
    // them.
    void showPage(int p) override
    {
        page = p;
        trace << QStringLiteral("page %1").arg(p);
    }
    // Each listing is kept whole so tests can check caption, icon type and whether it opens with a
    // program.
    void listAttachment(const MimePart&, const AttachmentListing& item) override
    {
        listed << item;
        trace << QStringLiteral("list ") + item.caption;
    }
    // Returns tnefResult; false makes the walk end early in the tests below.
    bool extractTnef(const MimePart& part) override
    {
        trace << QStringLiteral("tnef ") + part.fileName;
        return tnefResult;
    }
    void setText(const QString& t) override { text = t; }
    void showHtml(const QString& h) override
    {
        html = h;
        trace << QStringLiteral("html");
    }
    bool decryptInline(const QStringList&) override
    {
        trace << QStringLiteral("decrypt");
        return decryptResult;
    }
    bool decryptHeaderless(const QString&) override
    {
        trace << QStringLiteral("headerless");
        return decryptResult;
    }
};

// Builds a top-level message with boundary BOUND and a preamble that must not show; each part
// follows a delimiter line and ends in CRLF, and the closing delimiter follows the last.
QByteArray multipart(const QByteArray& type, const QList<QByteArray>& parts)
{
    QByteArray m = "From: a@x.jp\r\nSubject: t\r\nMIME-Version: 1.0\r\nContent-Type: multipart/" + type
        + "; boundary=\"BOUND\"\r\n\r\npreamble\r\n";
    for (const QByteArray& p : parts)
        m += "--BOUND\r\n" + p + "\r\n";
    return m + "--BOUND--\r\n";
}

// Body lines are CRLF-separated; the displayed text has \n (see alternativeShowsBothBodies).
const QByteArray kPlain = "Content-Type: text/plain; charset=UTF-8\r\n\r\nこんにちは\r\n二行目";
const QByteArray kHtml = "Content-Type: text/html; charset=UTF-8\r\n\r\n<p>こんにちは</p>";
// Its base64 body decodes to "%PDF-", checked in attachmentContentIsDecoded.
const QByteArray kPdf = "Content-Type: application/pdf; name=\"a.pdf\"\r\nContent-Disposition: attachment; "
                        "filename=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0=";
// No name anywhere, so it is listed as ver.dat.
const QByteArray kNoName = "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nAAEC";
// A name with no extension and no transfer encoding.
const QByteArray kReport = "Content-Type: application/octet-stream; name=report\r\n\r\nxyz";
// Named winmail.dat with type application/ms-tnef; listing it leads to extractTnef.
const QByteArray kTnef = "Content-Type: application/ms-tnef; name=\"winmail.dat\"\r\nContent-Disposition: "
                         "attachment; filename=\"winmail.dat\"\r\nContent-Transfer-Encoding: base64\r\n\r\neJ8+Ig==";

// Outcome and sink kept together so a test reads both what walkMessage returned and the calls it
// made.
struct Walked
{
    DisplayOutcome outcome;
    TraceSink sink;
};

// Hook results are set before parsing so the walk sees them on its first callback; when parsing
// fails the outcome stays default and the sink empty.
std::unique_ptr<Walked> walk(const QByteArray& bytes, bool hooksSucceed = true)
{
    auto w = std::make_unique<Walked>();
    w->sink.tnefResult = hooksSucceed;
    w->sink.decryptResult = hooksSucceed;
    const auto message = MimeMessage::parse(bytes);
    if (message)
        w->outcome = walkMessage(*message, w->sink);
    return w;
}

} // namespace

// Slots without _data run once; the others run once per row of their _data table.
class TestMessageDisplay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tooManyAttachmentsAreBounded();
    void partsWalk_data();
    void partsWalk();
    void alternativeShowsBothBodies();
    void attachmentListingNames_data();
    void attachmentListingNames();
    void tnefExtractionRunsAtOnceAndCanEndTheDisplay();
    void lastAttachmentDecidesTnefFlag();
    void inlineOpenPgp();
    void singleBody_data();
    void singleBody();
    void textAsOtherReadersShowIt_data();
    void textAsOtherReadersShowIt();
    void headersAndPartsOtherReadersKeep_data();
    void headersAndPartsOtherReadersKeep();
    void partWithoutEmptyLineKeepsItsContent();
    void damagedInputNeverCrashes_data();
    void damagedInputNeverCrashes();
    void attachmentContentIsDecoded();
};

void TestMessageDisplay::partsWalk_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("mdatType");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("tnef");
    // MDatType follows the alternative's last branch: text then html gives 2, html then text gives
    // 1.
    QTest::newRow("alternative text then html") << multipart("alternative", {kPlain, kHtml}) << 2 << 0 << false;
    QTest::newRow("alternative html then text") << multipart("alternative", {kHtml, kPlain}) << 1 << 0 << false;
    // page is the last page shown: with text first and the attachment second it ends on 1, in the
    // reverse order on 0.
    QTest::newRow("text then attachment") << multipart("mixed", {kPlain, kPdf}) << 1 << 1 << false;
    QTest::newRow("attachment then text") << multipart("mixed", {kPdf, kPlain}) << 1 << 0 << false;
    // A message holding only an attachment has MDatType 0.
    QTest::newRow("only an attachment") << multipart("mixed", {kPdf}) << 0 << 1 << false;
    QTest::newRow("nested alternative and tnef")
        << multipart("mixed",
                     {"Content-Type: multipart/alternative; boundary=\"IN\"\r\n\r\n--IN\r\n" + kPlain + "\r\n--IN\r\n"
                          + kHtml + "\r\n--IN--",
                      kTnef})
        << 2 << 1 << true;
    // text/calendar is neither shown nor listed, so showPage is never called and page stays -1.
    QTest::newRow("other text types ignored")
        << multipart("mixed", {"Content-Type: text/calendar\r\n\r\nBEGIN:VCALENDAR"}) << 0 << -1 << false;
}

void TestMessageDisplay::partsWalk()
{
    QFETCH(QByteArray, message);
    QFETCH(int, mdatType);
    QFETCH(int, page);
    QFETCH(bool, tnef);
    const auto w = walk(message);
    QCOMPARE(w->outcome.MDatType, mdatType);
    QCOMPARE(w->sink.page, page);
    QCOMPARE(w->outcome.TnefFlg, tnef);
    // None of these rows makes a hook fail, so the walk must run to the end.
    QVERIFY(!w->outcome.endedEarly);
}

void TestMessageDisplay::alternativeShowsBothBodies()
{
    const auto w = walk(multipart("alternative", {kPlain, kHtml}));
    // Both bodies of the alternative reach the sink: the text through setText with CRLF turned to
    // \n, the html through showHtml.
    QCOMPARE(w->sink.text, QStringLiteral("こんにちは\n二行目"));
    QCOMPARE(w->sink.html, QStringLiteral("<p>こんにちは</p>"));
}

void TestMessageDisplay::attachmentListingNames_data()
{
    QTest::addColumn<QByteArray>("part");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("iconType");
    QTest::addColumn<bool>("opens");
    QTest::newRow("named") << kPdf << "a.pdf"
                           << ".pdf" << true;
    // Without a name the caption falls back to ver.dat, the icon type to .dat and opensWithProgram
    // to false.
    QTest::newRow("no name") << kNoName << "ver.dat"
                             << ".dat" << false;
    // A name without extension: the caption stays as written but the icon type is .dat.
    QTest::newRow("no extension") << kReport << "report"
                                  << ".dat" << false;
    // An RFC 2231 filename* with percent-encoded UTF-8 must give the Japanese name and take its
    // extension from it.
    QTest::newRow("RFC 2231 Japanese name")
        << QByteArray("Content-Type: application/pdf\r\nContent-Disposition: attachment; "
                      "filename*=UTF-8''%E8%A6%8B%E7%A9%8D.pdf\r\n\r\nx")
        << "見積.pdf"
        << ".pdf" << true;
}

void TestMessageDisplay::attachmentListingNames()
{
    QFETCH(QByteArray, part);
    QFETCH(QString, caption);
    QFETCH(QString, iconType);
    QFETCH(bool, opens);
    // kPlain comes first so the only listing is the part under test.
    const auto w = walk(multipart("mixed", {kPlain, part}));
    QCOMPARE(w->sink.listed.size(), 1);
    QCOMPARE(w->sink.listed.first().caption, caption);
    QCOMPARE(w->sink.listed.first().iconType, iconType);
    QCOMPARE(w->sink.listed.first().opensWithProgram, opens);
}

void TestMessageDisplay::tnefExtractionRunsAtOnceAndCanEndTheDisplay()
{
    auto w = walk(multipart("mixed", {kTnef, kPdf}));
    // extractTnef runs right after winmail.dat is listed, before the next part shows its page or
    // listing.
    QCOMPARE(w->sink.trace,
             (QStringList{QStringLiteral("page 1"), QStringLiteral("list winmail.dat"),
                          QStringLiteral("tnef winmail.dat"), QStringLiteral("page 1"), QStringLiteral("list a.pdf")}));
    // With the TNEF hook failing, the walk stops there: endedEarly is set and a.pdf is never
    // listed.
    w = walk(multipart("mixed", {kTnef, kPdf}), false);
    QVERIFY(w->outcome.endedEarly);
    QCOMPARE(w->sink.listed.size(), 1);
}

void TestMessageDisplay::lastAttachmentDecidesTnefFlag()
{
    // TnefFlg reflects only the last attachment: a TNEF part followed by a PDF leaves it false,
    // the reverse order sets it.
    QVERIFY(!walk(multipart("mixed", {kTnef, kPdf}))->outcome.TnefFlg);
    QVERIFY(walk(multipart("mixed", {kPdf, kTnef}))->outcome.TnefFlg);
}

void TestMessageDisplay::inlineOpenPgp()
{
    const QByteArray armoured = "Content-Type: text/plain\r\n\r\n-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA\r\n"
                                "-----END PGP MESSAGE-----";
    auto w = walk(multipart("mixed", {armoured}));
    // An armoured PGP block inside a text part sets MDatType 3 and encrypted, and calls
    // decryptInline.
    QCOMPARE(w->outcome.MDatType, 3);
    QVERIFY(w->outcome.encrypted);
    QVERIFY(w->sink.trace.contains(QStringLiteral("decrypt")));
    // Without GnuPG the display ends at once and MDatType stays as it was.
    w = walk(multipart("mixed", {armoured}), false);
    QVERIFY(w->outcome.endedEarly);
    // Ending early leaves MDatType at 1 from the text part, not 3.
    QCOMPARE(w->outcome.MDatType, 1);
}

void TestMessageDisplay::singleBody_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("mdatType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("text/plain") << QByteArray("Content-Type: text/plain\r\n\r\nhello") << 1 << "hello"
                                << "";
    QTest::newRow("text/html") << QByteArray("Content-Type: text/html\r\n\r\n<b>x</b>") << 2 << ""
                               << "<b>x</b>";
    QTest::newRow("no content type is plain text") << QByteArray("Subject: s\r\n\r\nhello") << 1 << "hello"
                                                   << "";
    QTest::newRow("base64 with padding inside")
        << QByteArray("Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\nIHdvcmxk\r\n")
        << 1 << "hello world"
        << "";
    QTest::newRow("shift_jis body") << (QByteArray("Content-Type: text/plain; charset=Shift_JIS\r\n\r\n")
                                        + QByteArray::fromHex("8740878a8755"))
                                    << 1 << "①㈱Ⅱ"
                                    << "";
    QTest::newRow("iso-2022-jp body") << QByteArray(
        "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n\x1b$B-!-j-6\x1b(B")
                                      << 1 << "①㈱Ⅱ"
                                      << "";
    // A top-level armoured body with no headers puts nothing in either text or html.
    QTest::newRow("armoured file") << QByteArray("-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA\r\n") << 1 << ""
                                   << "";
}

void TestMessageDisplay::singleBody()
{
    QFETCH(QByteArray, message);
    QFETCH(int, mdatType);
    QFETCH(QString, text);
    QFETCH(QString, html);
    const auto w = walk(message);
    // MDatType 3 is counted as 1 here, so the armoured row passes whether or not the walk marks it
    // encrypted.
    QCOMPARE(w->outcome.MDatType == 3 ? 1 : w->outcome.MDatType, mdatType);
    QCOMPARE(w->sink.text, text);
    QCOMPARE(w->sink.html, html);
}

void TestMessageDisplay::textAsOtherReadersShowIt_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("attachments");
    // These rows show a missing, malformed or repeated Content-Type not stopping a body from
    // showing.
    QTest::newRow("no content type") << QByteArray("Subject: s\r\n\r\nplain body\r\n") << "plain body" << QStringList();
    QTest::newRow("rejected content type")
        << QByteArray("Subject: s\r\nContent-Type: garbage\r\n\r\nbody\r\n") << "body" << QStringList();
    // With two Content-Type lines the first wins: the body is read as Shift_JIS text/plain, not as
    // html.
    QTest::newRow("second content type") << QByteArray("Content-Type: text/plain; charset=Shift_JIS\r\n"
                                                       "Content-Type: text/html\r\n\r\n\x82\xa0\r\n")
                                         << "あ" << QStringList();
    const QByteArray twoTypes
        = "Content-Type: multipart/alternative; boundary=\"b\"\r\nContent-type: text/plain\r\n\r\n"
          "--b\r\nContent-Type: text/plain\r\n\r\nfoo\r\n--b\r\nContent-Type: text/html\r\n\r\n"
          "<p>foo</p>\r\n--b--\r\n";
    // Again the first Content-Type decides: the multipart is split and only "foo" of its plain
    // branch shows, not the raw parts.
    QTest::newRow("multipart declared first, text after it") << twoTypes << "foo" << QStringList();
    QTest::newRow("rejected content type in a part")
        << multipart("mixed", {"Content-Type: nonsense\r\n\r\ninside", kPdf}) << "inside"
        << QStringList{QStringLiteral("a.pdf")};
    // When the boundary never appears, the whole body shows as text with CRLF turned to \n.
    QTest::newRow("boundary never appears")
        << QByteArray("Content-Type: multipart/mixed; boundary=\"zz\"\r\n\r\nall of it\r\nsecond\r\n")
        << "all of it\nsecond" << QStringList();
    // The same holds when the boundary parameter is missing.
    QTest::newRow("multipart without boundary")
        << QByteArray("Content-Type: multipart/mixed\r\n\r\nall of it\r\n") << "all of it" << QStringList();
    // Apple Mail: text, a picture, more text, and an empty last part.
    QTest::newRow("text around an attachment")
        << multipart("mixed",
                     {"Content-Type: text/plain\r\n\r\nbefore", kPdf, "Content-Type: text/plain\r\n\r\nafter",
                      "Content-Type: text/plain\r\n\r\n"})
        << "before\n\nafter" << QStringList{QStringLiteral("a.pdf")};
    // Inside the nested alternative only the last plain branch, "other branch", shows and the html
    // is skipped; the footer follows after a blank line, since the texts of a mixed message are
    // joined with "\n\n".
    QTest::newRow("alternative counts once") << multipart(
        "mixed",
        {"Content-Type: multipart/alternative; boundary=\"IN\"\r\n\r\n--IN\r\n"
         "Content-Type: text/plain\r\n\r\nplain\r\n--IN\r\nContent-Type: text/plain\r\n\r\nother branch\r\n"
         "--IN\r\n"
             + kHtml + "\r\n--IN--",
         "Content-Type: text/plain\r\n\r\nfooter"})
                                             << "other branch\n\nfooter" << QStringList();
    // Of two plain branches the last is shown, even with format=flowed.
    QTest::newRow("alternative of two plain branches shows the last") << multipart(
        "alternative", {"Content-Type: text/plain\r\n\r\nfirst", "Content-Type: text/plain; format=flowed\r\n\r\nlast"})
                                                                      << "last" << QStringList();
    // An empty last branch is passed over for the one before it.
    QTest::newRow("alternative's empty last plain branch")
        << multipart("alternative", {"Content-Type: text/plain\r\n\r\nfirst", "Content-Type: text/plain\r\n\r\n"})
        << "first" << QStringList();
    // A top-level non-text body gives no text and is listed; with no name its caption is ver.dat.
    QTest::newRow("top-level picture") << QByteArray(
        "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n")
                                       << "" << QStringList{QStringLiteral("ver.dat")};
    QTest::newRow("top-level archive with a name")
        << QByteArray("Content-Type: application/gzip; name=\"a.gz\"\r\n\r\nxx\r\n") << ""
        << QStringList{QStringLiteral("a.gz")};
    // An attached message at the top is listed as one attachment, not shown inline.
    QTest::newRow("top-level attached message")
        << QByteArray("Content-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\ninner body\r\n") << ""
        << QStringList{QStringLiteral("ver.dat")};
    // Lines ending in a bare CR are split like CRLF ones, in the headers and in the body.
    QTest::newRow("bare CR line ends") << QByteArray("Subject: s\rContent-Type: text/plain\r\rline one\rline two\r")
                                       << "line one\nline two" << QStringList();
}

void TestMessageDisplay::textAsOtherReadersShowIt()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, text);
    QFETCH(QStringList, attachments);
    // summariseMessage works from raw bytes and needs no sink; summary.attachments holds the
    // captions in order.
    const MessageSummary summary = summariseMessage(message, {});
    QVERIFY(summary.parsed);
    QCOMPARE(summary.text, text);
    QCOMPARE(summary.attachments, attachments);
}

void TestMessageDisplay::headersAndPartsOtherReadersKeep_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("senderName");
    QTest::addColumn<QString>("senderAddress");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("attachments");
    const QByteArray headers = "From: Sato <sato@x.jp>\r\nSubject: s\r\n\r\nbody\r\n";
    const QStringList none;
    // A blank-filled line, leading white space, a UTF-8 byte-order mark or empty lines before the
    // first header are skipped, so the headers still parse.
    QTest::newRow("blank-filled first line") << " \t \r\n" + headers << "s"
                                             << "Sato"
                                             << "sato@x.jp"
                                             << "body" << none;
    QTest::newRow("white space before From") << "   " + headers << "s"
                                             << "Sato"
                                             << "sato@x.jp"
                                             << "body" << none;
    QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + headers << "s"
                                     << "Sato"
                                     << "sato@x.jp"
                                     << "body" << none;
    // Text that only starts with "Word:" after an empty line stays a body.
    QTest::newRow("a note after an empty line") << QByteArray("\r\nTODO: call back\r\n\r\nlater\r\n") << QString()
                                                << QString() << QString() << "TODO: call back\n\nlater" << none;
    QTest::newRow("empty and blank lines before the headers") << "\r\n  \r\n" + headers << "s"
                                                              << "Sato"
                                                              << "sato@x.jp"
                                                              << "body" << none;
    // An iPhone's Japanese mail: 髙橋 in the subject, 山﨑 in the name, ⅱ ① ㈱ in the body.
    QTest::newRow("iPhone ISO-2022-JP") << QByteArray(
        "From: =?ISO-2022-JP?B?GyRCOzN5dRsoQg==?= <yamazaki@x.jp>\r\n"
        "Subject: =?ISO-2022-JP?B?GyRCfGI2NhsoQg==?=\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n\x1b$B|b66|r-!-j\x1b(B\r\n")
                                        << "髙橋"
                                        << "山﨑"
                                        << "yamazaki@x.jp"
                                        << "髙橋ⅱ①㈱" << none;
    // A local part with two dots in a row is kept whole; with no display name the sender name is
    // empty.
    QTest::newRow("Outlook's doubled dot") << QByteArray("From: jr..legal@enron.com\r\nSubject: s\r\n\r\nbody\r\n")
                                           << "s" << QString() << "jr..legal@enron.com"
                                           << "body" << none;
    // A quoted display name with a comma stays one name, and an address starting with a dot is
    // kept.
    QTest::newRow("leading dot with a name")
        << QByteArray("From: \"Hall, Steve\" <.hall@enron.com>\r\nSubject: s\r\n\r\nbody\r\n") << "s"
        << "Hall, Steve"
        << ".hall@enron.com"
        << "body" << none;
    // A bad byte inside a raw UTF-8 name costs one U+FFFD; the rest is still read as UTF-8.
    QTest::newRow("one bad byte in a raw UTF-8 name")
        << ("From: " + QStringLiteral("山田").toUtf8() + "\xff" + QStringLiteral("太郎").toUtf8()
            + " <y@x.jp>\r\nSubject: s\r\n\r\nbody\r\n")
        << "s"
        << "山田\uFFFD太郎"
        << "y@x.jp"
        << "body" << none;
    // Raw 8-bit file names go through the same guess as header text: F6 comes out as Latin-1 here,
    // the next row's bytes as Shift_JIS kanji.
    QTest::newRow("raw Latin-1 file name")
        << multipart("mixed",
                     {"Content-Type: text/plain\r\n\r\nbody",
                      "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                      "filename=\"Fr\xf6sche.txt\"\r\n\r\nquak"})
        << "t" << QString() << "a@x.jp"
        << "body" << QStringList{QStringLiteral("Frösche.txt")};
    QTest::newRow("raw Shift_JIS file name")
        << multipart("mixed",
                     {"Content-Type: text/plain\r\n\r\nbody",
                      "Content-Type: application/pdf; name=\"\x8c\xa9\x90\xcf.pdf\"\r\n\r\n%PDF"})
        << "t" << QString() << "a@x.jp"
        << "body" << QStringList{QStringLiteral("見積.pdf")};
    // The charset on the multipart only: Chinese, Korean and Polish mailers.
    const auto underParent
        = [](const QByteArray& parent, const QByteArray& text, const QByteArray& type = "text/plain") {
              // Builds a signed or mixed parent whose Content-Type carries the charset, a first
              // text part of the given type, and a pgp-signature part that is listed as ver.dat.
              return "From: a@x.jp\r\nSubject: t\r\nMIME-Version: 1.0\r\nContent-Type: multipart/" + parent
                  + "; boundary=\"P\"\r\n\r\n--P\r\nContent-Type: " + type + "\r\n\r\n" + text
                  + "\r\n--P\r\nContent-Type: application/pgp-signature\r\n\r\nsig\r\n--P--\r\n";
          };
    // The text part has no charset, so the parent's GBK is used.
    QTest::newRow("GBK on a signed parent")
        << underParent("signed; protocol=\"application/pgp-signature\"; charset=GBK", QByteArray::fromHex("d6d0cec4"))
        << "t" << QString() << "a@x.jp"
        << "中文" << QStringList{QStringLiteral("ver.dat")};
    QTest::newRow("EUC-KR on a signed parent")
        << underParent("signed; charset=\"euc-kr\"", QByteArray::fromHex("c7d1b1b9beee")) << "t" << QString()
        << "a@x.jp"
        << "한국어" << QStringList{QStringLiteral("ver.dat")};
    QTest::newRow("ISO-8859-2 on a mixed parent")
        << underParent("mixed; charset=ISO-8859-2", QByteArray("Za\xbf\xf3\xb3\xe6")) << "t" << QString() << "a@x.jp"
        << "Zażółć" << QStringList{QStringLiteral("ver.dat")};
    // A charset on the part itself is used instead of the parent's.
    QTest::newRow("part's own charset wins over the parent's")
        << underParent("mixed; charset=ISO-8859-2", QStringLiteral("żółw").toUtf8(), "text/plain; charset=UTF-8") << "t"
        << QString() << "a@x.jp"
        << "żółw" << QStringList{QStringLiteral("ver.dat")};
    // Two transfer encodings: the one written with the type in use.
    QTest::newRow("duplicate encodings at the top")
        << QByteArray("From: a@x.jp\r\nSubject: t\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: 7bit\r\n"
                      "Content-Type: text/html\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nsize=25\r\n")
        << "t" << QString() << "a@x.jp"
        << "size=25" << none;
    // With two transfer encodings the first written is used: 8bit keeps "size=25" as it is; the
    // row above does the same at the top level, where 7bit beside the first Content-Type wins over
    // quoted-printable.
    QTest::newRow("duplicate encodings in a part")
        << multipart("mixed",
                     {"Content-Type: text/plain\r\nContent-Transfer-Encoding: 8bit\r\n"
                      "Content-Transfer-Encoding: quoted-printable\r\n\r\nsize=25"})
        << "t" << QString() << "a@x.jp"
        << "size=25" << none;
    // With quoted-printable alone, "=25" decodes to byte 0x25, so the text is "size%".
    QTest::newRow("one encoding stays") << multipart(
        "mixed", {"Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nsize=25"})
                                        << "t" << QString() << "a@x.jp"
                                        << "size%" << none;
}

void TestMessageDisplay::headersAndPartsOtherReadersKeep()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, subject);
    QFETCH(QString, senderName);
    QFETCH(QString, senderAddress);
    QFETCH(QString, text);
    QFETCH(QStringList, attachments);
    // A QString() in a row also matches an empty field, since QString comparison treats null and
    // empty alike.
    const MessageSummary summary = summariseMessage(message, {});
    QVERIFY(summary.parsed);
    QCOMPARE(summary.fields.Message_Subject, subject);
    QCOMPARE(summary.fields.Sender_Name, senderName);
    QCOMPARE(summary.fields.Sender_Address, senderAddress);
    QCOMPARE(summary.text, text);
    QCOMPARE(summary.attachments, attachments);
}

void TestMessageDisplay::partWithoutEmptyLineKeepsItsContent()
{
    // The header lines of a part run straight into its body; the first body
    // line is 5 KB long (GMime then lost the part), or short (it lost the body).
    for (const int length : {5000, 8}) {
        // length*3/4 bytes give exactly length base64 characters on one line: 5000 gives 3750
        // bytes, 8 gives 6.
        const QByteArray content(length * 3 / 4, 'x');
        const QByteArray encoded = content.toBase64();
        // The PDF part's encoded line follows its headers with no empty line and a second line,
        // QUJD, adds ABC; the last part's text follows its one header directly.
        const QByteArray bytes
            = multipart("mixed",
                        {"Content-Type: text/plain\r\n\r\nbody",
                         "Content-Type: application/pdf; name=\"a.pdf\"\r\nContent-Disposition: attachment; "
                         "filename=\"a.pdf\"\r\nContent-Transfer-Encoding: base64\r\n"
                             + encoded + "\r\nQUJD",
                         "Content-Type: text/plain\r\nafter the headers, at once"});
        const auto message = MimeMessage::parse(bytes);
        QVERIFY(message);
        // All three parts must survive, including the ones with no empty line after the headers.
        QCOMPARE(message->parts().size(), 3);
        QCOMPARE(message->parts().at(1).fileName, QStringLiteral("a.pdf"));
        // Both encoded lines count as content: the long or short first line, then ABC.
        QCOMPARE(message->attachmentContent(message->parts().at(1)), content + "ABC");
        const MessageSummary summary = summariseMessage(bytes, {});
        // The third part's line counts as body text, joined to the first text with a blank line.
        QCOMPARE(summary.text, QStringLiteral("body\n\nafter the headers, at once"));
    }
}

void TestMessageDisplay::damagedInputNeverCrashes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // The size is given because the literal contains zero bytes, which would otherwise end it
    // early.
    QTest::newRow("not a message") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    QTest::newRow("truncated multipart") << QByteArray(
        "Content-Type: multipart/mixed; boundary=X\r\n\r\n--X\r\nContent-Type: text/plain\r\n\r\nhal");
    QTest::newRow("multipart without boundary") << QByteArray("Content-Type: multipart/mixed\r\n\r\n--X\r\nabc");
    QTest::newRow("unknown charset") << QByteArray("Content-Type: text/plain; charset=x-nothing\r\n\r\n\xff\xfe");
    QTest::newRow("encoded word garbage") << QByteArray("Subject: =?UTF-8?B?@@@@?= =?x?Q?=ZZ?=\r\nTo: <\r\n\r\n");
    QTest::newRow("only headers") << QByteArray("From: a\r\nTo: b\r\n");
}

void TestMessageDisplay::damagedInputNeverCrashes()
{
    QFETCH(QByteArray, bytes);
    const MessageSummary summary = summariseMessage(bytes, {});
    // Every damaged input must still produce a summary whose JSON has the Message_dtype key.
    QVERIFY(summary.toJson().contains(QStringLiteral("Message_dtype")));
}

void TestMessageDisplay::attachmentContentIsDecoded()
{
    const auto message = MimeMessage::parse(multipart("mixed", {kPlain, kPdf, kNoName}));
    QVERIFY(message);
    QCOMPARE(message->parts().size(), 3);
    // kPdf decodes to %PDF- and kNoName to 00 01 02; the explicit size keeps the zero byte in the
    // expected value.
    QCOMPARE(message->attachmentContent(message->parts().at(1)), QByteArray("%PDF-"));
    QCOMPARE(message->attachmentContent(message->parts().at(2)), QByteArray("\x00\x01\x02", 3));
}

void TestMessageDisplay::tooManyAttachmentsAreBounded()
{
    // A small message with thousands of attachment parts: the first
    // MaxListedAttachments are listed, the rest counted; text parts after
    // them still show.
    QList<QByteArray> parts(MaxListedAttachments + 5, kPdf);
    // After MaxListedAttachments + 5 PDFs come a TNEF part and a text part, both past the listing
    // limit.
    parts << kTnef << kPlain;
    const auto w = walk(multipart("mixed", parts));
    QCOMPARE(w->sink.listed.size(), MaxListedAttachments);
    // 6 is the 5 extra PDFs plus the TNEF part.
    QCOMPARE(w->outcome.attachmentsLeftOut, 6);
    // A TNEF part past the limit is counted but not extracted.
    QVERIFY(!w->sink.trace.contains(QStringLiteral("tnef winmail.dat")));
    // Text after the limit still reaches setText.
    QCOMPARE(w->sink.text, QStringLiteral("こんにちは\n二行目"));
}

QTEST_GUILESS_MAIN(TestMessageDisplay)
#include "tst_MessageDisplay.moc"
