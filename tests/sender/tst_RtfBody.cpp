#include "sender/RtfBody.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

namespace {

// A body as Word or WordPad on a Japanese Windows writes it: code page 932
// text in \'xx escapes, a Japanese font name in the font table, a colour
// table, \uN characters with their fallbacks, a picture and a stylesheet
// to be left out.
const QByteArray kWindowsBody
    = "{\\rtf1\\ansi\\ansicpg932\\deff0\\nouicompat\\deflang1033\\deflangfe1041"
      "{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'83\\'53\\'83\\'56\\'83\\'62"
      "\\'83\\'4e;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
      "{\\stylesheet{ Normal;}}\r\n"
      "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
      "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang1041 [$ToName]\\'97\\'6c\\par\r\n"
      "\\cf1\\b\\'82\\'a8\\'90\\'a2\\'98\\'62\\'82\\'c9\\'82\\'c8\\'82\\'c1\\'82\\'c4\\'82\\'a8"
      "\\'82\\'e8\\'82\\'dc\\'82\\'b7\\cf0\\b0\\'81\\'42\\par\r\n"
      "\\f1\\i Price: 100\\u8364\\'80 \\{net\\}\\i0\\tab end\\line next\\par\r\n"
      "{\\pict\\wmetafile8 0102030405}\\cf2\\ul\\f0\\u26085?\\u26412?\\u-162?\\ulnone\\par\r\n"
      "}\r\n";

// Returns the format of the first character of the first match of the text in the document.
QTextCharFormat formatAt(QTextDocument& doc, const QString& text)
{
    const QTextCursor found = doc.find(text);
    QTextCursor at(&doc);
    // QTextCursor::charFormat reports the character before the position, so the +1 makes it the
    // first matched character rather than the one before the match.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

} // namespace

class TestRtfBody : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAWindowsBody();
    void plainTextMatchesTheDocument();
    void roundTrip();
    void loadsOtherFilesAsUtf8();
    void damagedInputKeepsWhatWasRead_data();
    void damagedInputKeepsWhatWasRead();
};

void TestRtfBody::readsAWindowsBody()
{
    QTextDocument doc;
    RtfBody::read(kWindowsBody, doc);
    QCOMPARE(doc.toPlainText(),
             QStringLiteral("[$ToName]様\nお世話になっております。\nPrice: 100€ {net}\tend\nnext\n"
                            "日本～"));
    const QTextCharFormat greeting = formatAt(doc, QStringLiteral("お世話"));
    QCOMPARE(greeting.foreground().color(), QColor(255, 0, 0));
    QCOMPARE(greeting.fontWeight(), int(QFont::Bold));
    QCOMPARE(greeting.fontFamilies().toStringList().value(0), QStringLiteral("ＭＳ ゴシック"));
    // \fs22 counts half-points: 22 / 2 = 11.0.
    QCOMPARE(greeting.fontPointSize(), 11.0);
    const QTextCharFormat price = formatAt(doc, QStringLiteral("Price"));
    QVERIFY(price.fontItalic());
    // The \b0 before the line break ended the bold of the greeting.
    QCOMPARE(price.fontWeight(), int(QFont::Normal));
    QCOMPARE(price.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    const QTextCharFormat japan = formatAt(doc, QStringLiteral("日本"));
    QVERIFY(japan.fontUnderline());
    QCOMPARE(japan.foreground().color(), QColor(0, 0, 255));
}

void TestRtfBody::plainTextMatchesTheDocument()
{
    QTextDocument doc;
    RtfBody::read(kWindowsBody, doc);
    QCOMPARE(RtfBody::plainText(kWindowsBody), doc.toPlainText());
    // Non-RTF input loses its UTF-8 byte order mark and is read as UTF-8.
    QCOMPARE(RtfBody::plainText("\xEF\xBB\xBFplain 本文"), QStringLiteral("plain 本文"));
}

void TestRtfBody::roundTrip()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0, 128, 0));
    bold.setFontPointSize(14);
    cursor.insertText(QStringLiteral("[$ToName]様"));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("太字"), bold);
    // An empty format ends the bold run, so both a formatted and an unformatted run must survive
    // the round trip. The text includes RTF's special braces and backslash, a tab, and characters
    // outside the Basic Multilingual Plane.
    cursor.insertText(QStringLiteral(" {braces} \\ back\tslash 𠮟 😀 ～"), QTextCharFormat());
    const QByteArray rtf = RtfBody::write(doc);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg932"));
    for (const char c : rtf)
        QVERIFY(uchar(c) < 0x80); // every character beyond ASCII as \uN
    QTextDocument back;
    RtfBody::read(rtf, back);
    QCOMPARE(back.toPlainText(), doc.toPlainText());
    const QTextCharFormat f = formatAt(back, QStringLiteral("太字"));
    QCOMPARE(f.fontWeight(), int(QFont::Bold));
    QCOMPARE(f.foreground().color(), QColor(0, 128, 0));
    QCOMPARE(f.fontPointSize(), 14.0);
    // What was written reads back to the same RTF.
    QCOMPARE(RtfBody::write(back), rtf);
}

void TestRtfBody::loadsOtherFilesAsUtf8()
{
    QTextDocument doc;
    // A BOM and CRLF line ends in non-RTF input become a plain document with one line break.
    RtfBody::load("\xEF\xBB\xBF本文です\r\n二行目", doc);
    QCOMPARE(doc.toPlainText(), QStringLiteral("本文です\n二行目"));
    // Loading empty bytes replaces the earlier content and leaves the document empty.
    RtfBody::load(QByteArray(), doc);
    QVERIFY(doc.isEmpty());
}

void TestRtfBody::damagedInputKeepsWhatWasRead_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("cut off") << QByteArray("{\\rtf1\\ansi abc{\\b def") << "abcdef";
    QTest::newRow("stray closing braces") << QByteArray("{\\rtf1 a}}}}b") << "ab";
    QTest::newRow("bad hex escape") << QByteArray("{\\rtf1 a\\'zzb\\'") << "ab";
    QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs99999999999999 a\\u99999999999 b\\uc999999 c}") << "a";
    // 100000 open groups test that depth alone does not stop the read before the text.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1 ") + QByteArray(100000, '{') + "x" + QByteArray(100000, '}')
                                  << "x";
    QTest::newRow("colour index out of range") << QByteArray("{\\rtf1{\\colortbl;}\\cf77 a}") << "a";
}

void TestRtfBody::damagedInputKeepsWhatWasRead()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    RtfBody::read(rtf, doc);
    // Only a prefix is required, because what a reader makes of the bytes after the damage is not
    // fixed. The full text is printed on failure.
    QVERIFY2(doc.toPlainText().startsWith(text), qPrintable(doc.toPlainText()));
    QCOMPARE(RtfBody::plainText(rtf), doc.toPlainText());
}

QTEST_MAIN(TestRtfBody)
#include "tst_RtfBody.moc"
