/*
 * Checks the RTF tokenizer and the code-page decoder used alongside it. render drains a tokenizer
 * into one line of text: consecutive Byte tokens merge into a quoted run, and every other token is
 * written in a short notation, so each tokens row states the whole token stream.
 * hostileNestingStaysBounded pulls tokens directly to watch the depth counter against its own
 * count of group tokens. codePages tests CodePages::decode on its own.
 */
#include "reading/CodePages.h"
#include "reading/rtf/RtfTokenizer.h"

#include <QTest>

namespace {

using Kind = RtfTokenizer::Token::Kind;

// The tokens as one line: { and }, \word and \word-5, ^ before a word that
// opens its group, * before a starred one, text bytes in quotes, other
// characters as U+XXXX.
QString render(const QByteArray& rtf)
{
    RtfTokenizer tokens(rtf);
    QStringList out;
    QByteArray text;
    // flush is called before each non-byte token and once after the loop, so each text run appears
    // in its proper place. Without the final call, trailing text would be lost.
    const auto flush = [&] {
        if (!text.isEmpty())
            out << QLatin1Char('"') + QString::fromLatin1(text) + QLatin1Char('"');
        text.clear();
    };
    for (RtfTokenizer::Token t = tokens.next(); t.kind != Kind::End; t = tokens.next()) {
        if (t.kind == Kind::Byte) {
            text += t.byte;
            continue;
        }
        flush();
        switch (t.kind) {
        case Kind::GroupStart:
            out << QStringLiteral("{");
            break;
        case Kind::GroupEnd:
            out << QStringLiteral("}");
            break;
        case Kind::Word:
            out << QString::fromLatin1((t.firstInGroup ? "^" : "") + QByteArray(t.starred ? "*" : "") + "\\" + t.word
                                       + (t.hasParameter ? QByteArray::number(t.parameter) : QByteArray()));
            break;
        case Kind::Character:
            // A Character token's unit is printed as four uppercase hex digits, so the parameter
            // 26412 renders as U+672C.
            out << QStringLiteral("U+%1").arg(int(t.unit), 4, 16, QLatin1Char('0')).toUpper();
            break;
        default:
            break;
        }
    }
    flush();
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestRtfTokenizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokens_data();
    void tokens();
    void hostileNestingStaysBounded();
    void codePages_data();
    void codePages();
};

// A control word consumes one delimiting blank, a negative parameter is kept, and the CRLF after
// \par produces no token. A backslash before a newline counts as \par. A damaged hex escape is
// dropped, along with its following bytes only where the expected text shows it.
void TestRtfTokenizer::tokens_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    QTest::newRow("words, parameters, the delimiting blank")
        << QByteArray("{\\rtf1\\ansi\\fs-24 ab  c\\par\r\nd}") << "{ ^\\rtf1 \\ansi \\fs-24 \"ab  c\" \\par \"d\" }";
    QTest::newRow("a backslash ending a line is a paragraph mark") << QByteArray("a\\\nb") << "\"a\" \\par \"b\"";
    QTest::newRow("hex bytes, escapes; a damaged one is dropped")
        << QByteArray("\\'93\\'FA \\\\\\{\\}\\'zzx\\'4") << QString::fromLatin1("\"\x93\xfa \\{}x\"");
    QTest::newRow("\\u with one fallback byte by default")
        << QByteArray("\\u26412?a\\u-3 ?b") << "U+672C \"a\" U+FFFD \"b\"";
    QTest::newRow("\\uc counts hex bytes and is scoped to its group")
        << QByteArray("{\\uc2\\u26412\\'96\\'7bx}\\u26412\\'96\\'7b") << "{ U+672C \"x\" } U+672C \"{\"";
    QTest::newRow("a group or control word ends the fallback")
        << QByteArray("\\uc3\\u26412{a}\\u26412\\par b") << "U+672C { \"a\" } U+672C \\par \"b\"";
    QTest::newRow("out of range \\u and \\uc are bounded")
        << QByteArray("\\u99999999999 ?x\\uc999999\\u65\\'41\\'41\\'41\\'41\\'41\\'41\\'41\\'41\\'41\\'41\\'41\\'41"
                      "\\'41\\'41\\'41\\'41\\'41z")
        << "U+FFFD \"x\" U+0041 \"Az\"";
    QTest::newRow("named characters") << QByteArray("\\~\\_\\-\\emdash\\lquote x\\rdblquote\\bullet")
                                      << "U+00A0 U+2011 U+2014 U+2018 \"x\" U+201D U+2022";
    QTest::newRow("destinations: first in group, starred")
        << QByteArray("{\\*\\htmltag <p>}{\\b\\fonttbl}") << "{ ^*\\htmltag \"<p>\" } { ^\\b \\fonttbl }";
    QTest::newRow("stray closing braces are ignored") << QByteArray("{a}}}b") << "{ \"a\" } \"b\"";
    // A control word is cut after 32 letters. The remaining eight letters and the digit become
    // plain text.
    QTest::newRow("a long word is cut, the rest is text")
        << QByteArray("\\") + QByteArray(40, 'w') + "5"
        << "\\" + QString(32, u'w') + " \"" + QString(8, u'w') + "5\"";
    QTest::newRow("cut off after a backslash") << QByteArray("a\\") << "\"a\"";
}

void TestRtfTokenizer::tokens()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(render(rtf), expected);
}

// There are 100000 nested opening braces. Depth must match the count of emitted GroupStart tokens
// at every step and peak at exactly kMaxDepth, so braces beyond the limit produce no token. The
// surplus closing braces are dropped like stray ones, and both text bytes survive.
void TestRtfTokenizer::hostileNestingStaysBounded()
{
    const QByteArray rtf = QByteArray(100000, '{') + "x" + QByteArray(100000, '}') + "y";
    RtfTokenizer tokens(rtf);
    int opened = 0;
    int deepest = 0;
    QByteArray text;
    for (RtfTokenizer::Token t = tokens.next(); t.kind != Kind::End; t = tokens.next()) {
        if (t.kind == Kind::GroupStart)
            ++opened;
        else if (t.kind == Kind::GroupEnd)
            --opened;
        else if (t.kind == Kind::Byte)
            text += t.byte;
        deepest = qMax(deepest, tokens.depth());
        QCOMPARE(tokens.depth(), opened);
    }
    QCOMPARE(deepest, RtfTokenizer::kMaxDepth);
    QCOMPARE(opened, 0);
    QCOMPARE(text, QByteArray("xy"));
}

// Code page 0 and an unknown number fall back to guessing from the bytes. 50220 is decoded as
// ISO-2022-JP.
void TestRtfTokenizer::codePages_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("codePage");
    QTest::addColumn<QString>("text");
    QTest::newRow("932 with NEC extensions") << QByteArray("\x93\xfa\x87\x40") << 932 << QStringLiteral("日①");
    QTest::newRow("1252") << QByteArray("caf\xe9 \x80") << 1252 << QStringLiteral("café €");
    QTest::newRow("1251") << QByteArray("\xcf\xf0\xe8") << 1251 << QStringLiteral("При");
    QTest::newRow("65001") << QByteArray("\xe6\x97\xa5") << 65001 << QStringLiteral("日");
    QTest::newRow("50220 is ISO-2022-JP") << QByteArray("\x1b$BF|\x1b(B") << 50220 << QStringLiteral("日");
    QTest::newRow("none given: guessed") << QByteArray("\x93\xfa\x96\x7b") << 0 << QStringLiteral("日本");
    QTest::newRow("unknown: guessed") << QByteArray("\xe6\x97\xa5") << 99999 << QStringLiteral("日");
}

void TestRtfTokenizer::codePages()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, codePage);
    QFETCH(QString, text);
    QCOMPARE(CodePages::decode(bytes, codePage), text);
}

QTEST_GUILESS_MAIN(TestRtfTokenizer)
#include "tst_RtfTokenizer.moc"
