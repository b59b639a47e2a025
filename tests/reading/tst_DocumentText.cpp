/*
 * Tests turning attachment bytes into searchable text. DocumentText::read gets fixtures of each
 * format, plus damaged, locked, oversized and endless input; each result carries the text, a
 * status, a cut flag and skipped(). The line format ChildDocumentReader uses to return a result
 * from the child process is checked as a round trip. AttachmentText::ofMessage is checked walking
 * nested containers, where it names every item by its container path.
 */
#include "reading/MimeMessage.h"
#include "reading/text/AttachmentText.h"
#include "reading/text/ChildDocumentReader.h"
#include "reading/text/DocumentText.h"
#include "support/DocumentFixtures.h"
#include "support/TnefWriter.h"

#include <QElapsedTimer>
#include <QtTest>

// The words of attached documents, each format from a fixture the test
// writes itself: a PDF with Japanese text (Qt's PDF writer), .docx, .xlsx
// and .odt as zips of XML, Shift_JIS CSV, HTML, RTF; a damaged and a
// password-protected PDF are skipped, and the message walk finds files in
// a winmail.dat and in an attached mail's attached PDF.
class TestDocumentText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachFormatGivesItsWords_data();
    void eachFormatGivesItsWords();
    void unreadableDocumentsAreSkipped_data();
    void unreadableDocumentsAreSkipped();
    void limitsCutTheText();
    void endlessPdfIsStoppedAtItsTime();
    void childOutputIsReadBack_data();
    void childOutputIsReadBack();
    void messageWalkReachesTnefAndAttachedMail();
};

using namespace DocumentFixtures;

void TestDocumentText::eachFormatGivesItsWords_data()
{
    // Each row gives bytes, a file name, a content type, words that must appear and words that
    // must not.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("notFound");

    QTest::newRow("PDF, Japanese and Latin")
        << pdfWith({QStringLiteral("見積書 第42号"), QStringLiteral("Quotation marmalade")}) << "q.pdf"
        << "application/pdf" << QStringList{QStringLiteral("見積書"), QStringLiteral("marmalade")}
        << QStringList{QStringLiteral("請求書")};
    // A PDF labelled octet-stream with a .bin name is still read as a PDF.
    QTest::newRow("PDF under a wrong label")
        << pdfWith({QStringLiteral("納期回答")}) << "scan.bin"
        << "application/octet-stream" << QStringList{QStringLiteral("納期回答")} << QStringList{};
    QTest::newRow("docx") << docx(QStringLiteral("秘密保持契約")) << "nda.docx"
                          << "application/vnd.openxmlformats-officedocument.wordprocessingml.document"
                          << QStringList{QStringLiteral("秘密保持契約"), QStringLiteral("第二段落")}
                          << QStringList{QStringLiteral("w:t"), QStringLiteral("schemas")};
    QTest::newRow("xlsx: shared, inline and number cells")
        << xlsx() << "book.xlsx"
        << "application/octet-stream"
        << QStringList{QStringLiteral("請求書番号"), QStringLiteral("納品書"), QStringLiteral("20261213")}
        << QStringList{QStringLiteral("御見積金額0")};
    QTest::newRow("odt") << odt() << "k.odt"
                         << "application/vnd.oasis.opendocument.text"
                         << QStringList{QStringLiteral("契約 条項"), QStringLiteral("第三条")} << QStringList{};
    // The bytes are given raw, so the decoding must follow the charset in the content type.
    QTest::newRow("CSV in Shift_JIS") << QByteArray::fromHex("8CA98F912C8BE08A7A0D0A") << "a.csv"
                                      << "text/csv; charset=Shift_JIS"
                                      << QStringList{QStringLiteral("見書"), QStringLiteral("金額")} << QStringList{};
    // Style, script and comment content is dropped, while entities and numeric character
    // references are decoded.
    QTest::newRow("HTML without its markup")
        << QByteArray("<html><head><style>p{color:red}</style><script>var x='隠し';</script></head>"
                      "<body><p>発注&amp;検収</p><!-- 注釈 --><b>&#x78BA;認</b></body></html>")
        << "a.html"
        << "text/html; charset=UTF-8" << QStringList{QStringLiteral("発注&検収"), QStringLiteral("確認")}
        << QStringList{QStringLiteral("隠し"), QStringLiteral("color"), QStringLiteral("注釈")};
    // The font table and generator group are left out of the text.
    QTest::newRow("RTF in code page 932")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 MS Mincho;}}{\\*\\generator Word;}"
                      "\\f0 \\'8c\\'5f\\'96\\'f1\\par Agreement}")
        << "c.rtf"
        << "application/rtf" << QStringList{QStringLiteral("契約"), QStringLiteral("Agreement")}
        << QStringList{QStringLiteral("Mincho"), QStringLiteral("Word")};
    // An image yields no text, yet it is not skipped, because the loop below also requires
    // !skipped().
    QTest::newRow("a picture has no text") << QByteArray("\x89PNG\r\n\x1a\n....") << "p.png"
                                           << "image/png" << QStringList{} << QStringList{QStringLiteral("PNG")};
}

void TestDocumentText::eachFormatGivesItsWords()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, contentType);
    QFETCH(QStringList, found);
    QFETCH(QStringList, notFound);
    const DocumentText::Result r = DocumentText::read(bytes, name, contentType);
    QVERIFY(!r.skipped());
    for (const QString& word : found)
        QVERIFY2(r.text.contains(word), qPrintable(word + QStringLiteral(" not in: ") + r.text));
    for (const QString& word : notFound)
        QVERIFY2(!r.text.contains(word), qPrintable(word + QStringLiteral(" in: ") + r.text));
}

void TestDocumentText::unreadableDocumentsAreSkipped_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    const QByteArray pdf = pdfWith({QStringLiteral("本文")});
    QTest::newRow("PDF cut short") << pdf.left(200) << "cut.pdf" << int(DocumentText::Result::Status::Damaged);
    QTest::newRow("PDF with a user password")
        << lockedPdf() << "locked.pdf" << int(DocumentText::Result::Status::Encrypted);
    // A zip cut to its first 40 bytes is reported as Damaged.
    QTest::newRow("zip cut short") << docx(QStringLiteral("契約")).left(40) << "cut.docx"
                                   << int(DocumentText::Result::Status::Damaged);
}

void TestDocumentText::unreadableDocumentsAreSkipped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(int, status);
    // No content type is passed, so the status must come from the name and the bytes alone.
    const DocumentText::Result r = DocumentText::read(bytes, name, QString());
    QCOMPARE(int(r.status), status);
    QVERIFY(r.skipped());
}

void TestDocumentText::limitsCutTheText()
{
    DocumentText::Limits limits;
    limits.maxChars = 100;
    // 500 characters whose UTF-8 form is 1500 bytes, three per character.
    const QByteArray text = QString(QStringLiteral("あいうえお")).repeated(100).toUtf8();
    const DocumentText::Result r
        = DocumentText::read(text, QStringLiteral("a.txt"), QStringLiteral("text/plain"), limits);
    // The text stops at exactly maxChars, and cut records that it was shortened.
    QCOMPARE(r.text.size(), 100);
    QVERIFY(r.cut);
    // With a 10-byte input bound, the 1500 bytes are refused outright as TooLarge.
    limits.maxInputBytes = 10;
    QCOMPARE(DocumentText::read(text, QStringLiteral("a.txt"), QString(), limits).status,
             DocumentText::Result::Status::TooLarge);
}

// 2 KB whose single page draws 100,000 words through forms that draw each
// other: over a minute of poppler's time, which no check between pages
// stops. Read in a child process, it ends at its time.
void TestDocumentText::endlessPdfIsStoppedAtItsTime()
{
    DocumentText::Limits limits;
    limits.maxMilliseconds = 1000;
    QElapsedTimer took;
    took.start();
    const DocumentText::Result r
        = DocumentText::read(DocumentFixtures::fanOutPdf(6, 10), QStringLiteral("loop.pdf"), QString(), limits);
    // The 6000 ms bound leaves room for the child process to start and stop around the 1000 ms
    // limit.
    QVERIFY2(took.elapsed() < 6000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(r.status, DocumentText::Result::Status::TimedOut);
    QVERIFY(r.skipped());
    // A sound PDF comes back from the child whole.
    const DocumentText::Result sound = DocumentText::read(DocumentFixtures::pdfWith({QStringLiteral("御見積書 合計")}),
                                                          QStringLiteral("見積.pdf"), QString(), limits);
    // The same limits still let a normal PDF come back whole.
    QCOMPARE(sound.status, DocumentText::Result::Status::Read);
    QVERIFY2(sound.text.contains(QStringLiteral("御見積書")), qPrintable(sound.text));
}

void TestDocumentText::childOutputIsReadBack_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("readable");
    // The first line holds two numbers, the first being the status, and the text follows after the
    // line end.
    QTest::newRow("text") << QByteArray("0 1\n見積\nline") << true;
    QTest::newRow("empty text") << QByteArray("3 0\n") << true;
    QTest::newRow("nothing") << QByteArray() << false;
    QTest::newRow("no line end") << QByteArray("0 1") << false;
    // A status number outside the enum's range makes the output unreadable.
    QTest::newRow("status past the last") << QByteArray("99 0\n") << false;
    QTest::newRow("negative status") << QByteArray("-1 0\n") << false;
    QTest::newRow("words") << QByteArray("Read yes\ntext") << false;
}

void TestDocumentText::childOutputIsReadBack()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, readable);
    const std::optional<DocumentText::Result> r = ChildDocumentReader::decode(output);
    QCOMPARE(r.has_value(), readable);
    // Any output that decodes must encode back to the same bytes exactly.
    if (r)
        QCOMPARE(ChildDocumentReader::encode(*r), output);
}

void TestDocumentText::messageWalkReachesTnefAndAttachedMail()
{
    // The stream declares code page 932 and holds a .docx with a Japanese name.
    const QByteArray tnef = TnefWriter::Stream()
                                .version()
                                .codePage(932)
                                .file(docx(QStringLiteral("社外秘の覚書")), QStringLiteral("覚書.docx"))
                                .bytes();
    const QByteArray innerPdf = pdfWith({QStringLiteral("検収報告")});
    // The inner subject is a base64 encoded-word, so finding it proves headers of the attached
    // mail are decoded as well.
    const QByteArray inner = "From: b@example.jp\r\nSubject: =?UTF-8?B?" + QStringLiteral("転送元").toUtf8().toBase64()
        + "?=\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=in\r\n\r\n--in\r\n"
          "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
        + QStringLiteral("内側の本文").toUtf8()
        + "\r\n--in\r\nContent-Type: application/pdf; name=r.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + innerPdf.toBase64() + "\r\n--in--\r\n";
    const QByteArray outer
        = "From: a@example.jp\r\nSubject: s\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=out\r\n\r\n"
          "--out\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
          "--out\r\nContent-Type: application/ms-tnef; name=winmail.dat\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + tnef.toBase64() + "\r\n--out\r\nContent-Type: message/rfc822; name=fwd.eml\r\n\r\n" + inner
        + "\r\n--out\r\nContent-Type: application/pdf; name=broken.pdf\r\n\r\n%PDF-1.4 broken\r\n--out--\r\n";
    const std::unique_ptr<MimeMessage> message = MimeMessage::parse(outer);
    QVERIFY(message);
    const AttachmentText::Result r = AttachmentText::ofMessage(*message);
    QStringList names;
    QString all;
    for (const AttachmentText::Attachment& a : r.attachments) {
        names << a.name;
        all += a.text + u'\n';
    }
    // Items inside a container are named with the container's name as a path prefix.
    QVERIFY2(names.contains(QStringLiteral("winmail.dat/覚書.docx")), qPrintable(names.join(u',')));
    QVERIFY2(names.contains(QStringLiteral("fwd.eml/r.pdf")), qPrintable(names.join(u',')));
    QVERIFY(names.contains(QStringLiteral("broken.pdf")));
    for (const QString& word : {QStringLiteral("社外秘の覚書"), QStringLiteral("検収報告"),
                                QStringLiteral("内側の本文"), QStringLiteral("転送元")})
        QVERIFY2(all.contains(word), qPrintable(word));
    // Only broken.pdf is unreadable, so exactly one item is skipped, though it is still listed by
    // name.
    QCOMPARE(r.skipped, 1);
}

QTEST_MAIN(TestDocumentText)
#include "tst_DocumentText.moc"
