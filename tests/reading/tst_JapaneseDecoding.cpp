/*
 * Checks how the reading code turns Japanese and other non-UTF-8 mail bytes into text:
 * Charsets::decode for bodies, decodeHeaderText for raw and encoded-word headers,
 * decodeBase64Lenient for transfer encoding, and MimeMessage with deriveIndexFields for the fields
 * built from headers. Most cases are data-driven QtTest rows of bytes, a declared charset and the
 * expected string. The two exhaustive tests build every code iconv accepts and demand the same
 * text iconv gives, so iconv is the reference there. iconvStrict and sjisOf are the helpers those
 * tests rest on.
 */
#include "reading/Base64.h"
#include "reading/Charsets.h"
#include "reading/EncodedWords.h"
#include "reading/MessageIndex.h"
#include "reading/MimeMessage.h"

#include <QtTest>

#include <iconv.h>

namespace {

// iconv's own reading of a whole text; null when it refuses any of it.
QString iconvStrict(const QByteArray& bytes, const char* charset)
{
    // Converts to UTF-8 so the result can be read back with QString::fromUtf8.
    iconv_t cd = iconv_open("UTF-8", charset);
    // Room for four output bytes per input byte plus slack, so a whole-text conversion is not
    // expected to stop for lack of output space.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    // One call over the whole input: iconv returns size_t(-1) on an invalid sequence and also on
    // one cut off at the end, so either makes the text count as refused.
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // The null QString, not an empty one, is the refusal signal callers test with isNull; on
    // success only the bytes written, o minus the buffer start, are read.
    return r == size_t(-1) ? QString() : QString::fromUtf8(out.constData(), o - out.constData());
}

// Hex text to raw bytes, used to spell code page 932 test input.
QByteArray cp932(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The Shift_JIS bytes of a JIS X 0208 code (row and cell 0x21-0x7E).
QByteArray sjisOf(unsigned row, unsigned cell)
{
    // Two JIS rows share one lead byte: row 0x21 gives ((0x21-0x21)>>1)+0x81 = 0x81, row 0x22 also
    // 0x81, row 0x5E gives 0x9F.
    unsigned lead = ((row - 0x21) >> 1) + 0x81;
    // Lead bytes A0-DF are skipped (A1-DF are the single-byte katakana of Shift_JIS), so past 0x9F
    // the lead moves up by 0x40: row 0x5F gives 0xA0, which becomes 0xE0.
    if (lead > 0x9F)
        lead += 0x40;
    // Odd rows take trails 0x40-0x9E, even rows 0x9F-0xFC. Odd row, cell 0x21: 0x21+0x1F = 0x40;
    // cell 0x5F gives 0x7E; cell 0x60 would give 0x7F, so one is added for 0x80. Even row, cell
    // 0x21: 0x21+0x7E = 0x9F. Row 0x21 cell 0x21 is thus 81 40.
    unsigned trail = (row & 1) ? cell + 0x1F + (cell + 0x1F >= 0x7F ? 1 : 0) : cell + 0x7E;
    return QByteArray().append(char(lead)).append(char(trail));
}

} // namespace

// Each slot ending in _data fills a table; QtTest runs the slot of the same name once per row, and
// the slot reads the columns by name with QFETCH.
class TestJapaneseDecoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void charsets_data();
    void charsets();
    void fallbackNeverGivesInvalidText_data();
    void fallbackNeverGivesInvalidText();
    void encodedWords_data();
    void encodedWords();
    void base64PaddingInsideTheData_data();
    void base64PaddingInsideTheData();
    void labelsThatLie_data();
    void labelsThatLie();
    void rawHeaderText_data();
    void rawHeaderText();
    void iso2022JpAsJapaneseMailersWriteIt_data();
    void iso2022JpAsJapaneseMailersWriteIt();
    void everyEucJpCodeDecodesAsIconvDoes();
    void everyCp932CodeDecodesAsIconvDoes();
};

void TestJapaneseDecoding::charsets_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("expected");
    // ① ㈱ Ⅱ are NEC extension characters: CP932 87 40, 87 8A, 87 55.
    QTest::newRow("Shift_JIS as CP932") << cp932("8740878a8755") << QByteArray("Shift_JIS") << "①㈱Ⅱ";
    QTest::newRow("sjis alias") << cp932("82a082a2") << QByteArray("x-sjis") << "あい";
    QTest::newRow("IBM extension in CP932") << cp932("fa40") << QByteArray("shift_jis") << "ⅰ";
    // ISO-2022-JP with NEC row 13 in JIS X 0208 mode, as Windows mailers send it.
    QTest::newRow("ISO-2022-JP with NEC row 13")
        << QByteArray("\x1b$B-!-j-6\x1b(B") << QByteArray("ISO-2022-JP") << "①㈱Ⅱ";
    QTest::newRow("ISO-2022-JP plain") << QByteArray("abc \x1b$B$\"$$\x1b(B def") << QByteArray("iso-2022-jp")
                                       << "abc あい def";
    QTest::newRow("ISO-2022-JP half-width katakana")
        << QByteArray("\x1b(I12\x1b(B") << QByteArray("ISO-2022-JP") << "ｱｲ";
    QTest::newRow("EUC-JP") << QByteArray::fromHex("a4a2ada1") << QByteArray("EUC-JP") << "あ①";
    QTest::newRow("UTF-8") << QStringLiteral("𠮟😀").toUtf8() << QByteArray("utf-8") << "𠮟😀";
    QTest::newRow("quoted charset name") << cp932("82a0") << QByteArray("\"Shift_JIS\"") << "あ";
    // Under an iso-8859-1 label byte 0x80 still comes out as €, so that label is read as
    // windows-1252.
    QTest::newRow("windows-1252 as latin1") << QByteArray("caf\xe9 \x80") << QByteArray("iso-8859-1") << "café €";
    // One bad byte becomes a single U+FFFD and decoding resumes at the next byte, so あ and い both
    // survive.
    QTest::newRow("bad byte in declared SJIS")
        << QByteArray("\x82\xa0\xff\x82\xa2") << QByteArray("Shift_JIS") << "あ\uFFFDい";
}

void TestJapaneseDecoding::charsets()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, expected);
    // The whole decoded string is compared, so an extra or missing replacement character fails the
    // row.
    QCOMPARE(Charsets::decode(bytes, charset), expected);
}

void TestJapaneseDecoding::fallbackNeverGivesInvalidText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no charset, UTF-8") << QStringLiteral("日本語").toUtf8() << QByteArray() << "日本語";
    QTest::newRow("no charset, CP932") << cp932("93fa967b8cea") << QByteArray() << "日本語";
    QTest::newRow("unknown charset, CP932") << cp932("8740") << QByteArray("x-unknown-42") << "①";
    // With no label, bytes that fit neither UTF-8 nor the Japanese guesses come out one character
    // per byte: FF, FE and 80 give ÿ, þ and €.
    QTest::newRow("no charset, neither") << QByteArray("\xff\xfe\x80") << QByteArray() << "\u00ff\u00fe\u20ac";
}

void TestJapaneseDecoding::fallbackNeverGivesInvalidText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, expected);
    const QString text = Charsets::decode(bytes, charset);
    QCOMPARE(text, expected);
    // Beyond the exact match, the decoded text must re-encode to UTF-8 that Charsets::isValidUtf8
    // accepts, so no fallback path may hand back text that fails that check.
    QVERIFY(Charsets::isValidUtf8(text.toUtf8()));
}

void TestJapaneseDecoding::labelsThatLie_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("expected");
    // euc and sjis hold the same four characters in EUC-JP and Shift_JIS; they are reused under
    // many labels so each row tests only how the label is handled.
    const QByteArray utf8 = QStringLiteral("宛先不明のため返送します").toUtf8();
    const QByteArray euc = QByteArray::fromHex("b0b8c0e8c9d4ccc0"); // 宛先不明
    const QByteArray sjis = cp932("88b690e6957396be");              // 宛先不明
    // Bounce mail from Japanese carriers: 8-bit text under a 7-bit label.
    QTest::newRow("ISO-2022-JP label, UTF-8 bytes") << utf8 << QByteArray("ISO-2022-JP") << "宛先不明のため返送します";
    // The 7-bit label is overruled: bytes with the high bit set under ISO-2022-JP are read as what
    // they are, here EUC-JP, instead of being rejected.
    QTest::newRow("ISO-2022-JP label, EUC-JP bytes") << euc << QByteArray("iso-2022-jp") << "宛先不明";
    QTest::newRow("ISO-2022-JP label, Shift_JIS bytes") << sjis << QByteArray("ISO-2022-JP") << "宛先不明";
    QTest::newRow("us-ascii label, EUC-JP bytes") << euc << QByteArray("us-ascii") << "宛先不明";
    QTest::newRow("no label, Shift_JIS bytes") << sjis << QByteArray() << "宛先不明";
    QTest::newRow("x-unknown, UTF-8 bytes") << utf8 << QByteArray("x-unknown") << "宛先不明のため返送します";
    // One damaged byte costs one character, never the whole text.
    QTest::newRow("UTF-8 with one bad byte") << QByteArray("日本語 \xff テキスト")
                                                    .replace("日本語", QStringLiteral("日本語").toUtf8())
                                                    .replace("テキスト", QStringLiteral("テキスト").toUtf8())
                                             << QByteArray("utf-8") << "日本語 \uFFFD テキスト";
    // A UTF-8 label does not force UTF-8 when the bytes fail it; the Shift_JIS reading is used
    // instead.
    QTest::newRow("UTF-8 label over Shift_JIS") << sjis << QByteArray("UTF-8") << "宛先不明";
    // Latin-1 under a UTF-8 label: E4 72 would be a kanji in Shift_JIS.
    QTest::newRow("UTF-8 label over Latin-1") << QByteArray("h\xe4r \xe4r") << QByteArray("UTF-8") << "här är";
    QTest::newRow("no label, Latin-1") << QByteArray("h\xe4r \xe4r") << QByteArray() << "här är";
    // The reverse also holds: valid UTF-8 under a GB2312 or GBK label is read as UTF-8.
    QTest::newRow("GB2312 label over UTF-8")
        << QStringLiteral("中文邮件").toUtf8() << QByteArray("GB2312") << "中文邮件";
    QTest::newRow("GBK label over UTF-8") << QStringLiteral("你好").toUtf8() << QByteArray("gbk") << "你好";
    // Names mailers write that iconv knows otherwise.
    QTest::newRow("ks_c_5601-1987") << QByteArray::fromHex("c7d1b1b9beee") << QByteArray("ks_c_5601-1987") << "한국어";
    QTest::newRow("x-sjis") << sjis << QByteArray("x-sjis") << "宛先不明";
    QTest::newRow("shift-jis") << sjis << QByteArray("shift-jis") << "宛先不明";
    QTest::newRow("windows-31j") << cp932("8740") << QByteArray("windows-31j") << "①";
    QTest::newRow("x-euc-jp") << euc << QByteArray("x-euc-jp") << "宛先不明";
    // gb2312 is widened to GB18030, so the next row's GBK-only code 81 40 still decodes under the
    // gb2312 label.
    QTest::newRow("gb2312 as GB18030") << QByteArray::fromHex("d6d0cec4") << QByteArray("gb2312") << "中文";
    QTest::newRow("gb2312 with a GBK character") << QByteArray::fromHex("8140") << QByteArray("gb2312") << "丂";
    QTest::newRow("big5 as Big5-HKSCS") << QByteArray::fromHex("a4a4a4e5") << QByteArray("big5") << "中文";
    QTest::newRow("iso-8859-8-i") << QByteArray::fromHex("f9ece5ed") << QByteArray("iso-8859-8-i") << "שלום";
    QTest::newRow("utf8") << utf8 << QByteArray("utf8") << "宛先不明のため返送します";
    // A UTF-7 label with the unicode-1-1 prefix is accepted; in UTF-7 the run between + and - is
    // base64 of UTF-16.
    QTest::newRow("unicode-1-1-utf-7") << QByteArray("+ZeVnLIqe-") << QByteArray("unicode-1-1-utf-7") << "日本語";
}

void TestJapaneseDecoding::labelsThatLie()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, expected);
    QCOMPARE(Charsets::decode(bytes, charset), expected);
}

// Raw header bytes with no encoded word: decodeHeaderText has to guess. Bytes F6 73, E4 72 and DC
// before N would each be a Shift_JIS character, yet the expected text is Latin-1, while B6 C0 B6
// C5 is taken as Shift_JIS half-width katakana.
void TestJapaneseDecoding::rawHeaderText_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QStringLiteral("山田 太郎").toUtf8() << "山田 太郎";
    QTest::newRow("Shift_JIS") << cp932("8e529363") << "山田";
    // F6 73 would be a user-defined Shift_JIS character: Latin-1 it is.
    QTest::newRow("Latin-1 that would be user-defined Shift_JIS") << QByteArray("Fr\xf6sche") << "Frösche";
    QTest::newRow("Windows-1252") << QByteArray("\x93quoted\x94 \x80") << "“quoted” €";
    QTest::newRow("raw text beside an encoded word") << QByteArray("Fr\xf6sche =?UTF-8?B?5bGx?=") << "Frösche 山";
    QTest::newRow("Latin-1 that would be second-level kanji") << QByteArray("h\xe4r \xe4r") << "här är";
    QTest::newRow("Latin-1 capital that would be half-width katakana") << QByteArray("M\xdcNCHEN") << "MÜNCHEN";
    QTest::newRow("Shift_JIS half-width katakana") << cp932("b6c0b6c5") << "ｶﾀｶﾅ";
    QTest::newRow("UTF-8 with one bad byte")
        << (QStringLiteral("山田").toUtf8() + "\xff" + QStringLiteral("太郎").toUtf8()) << "山田\uFFFD太郎";
}

void TestJapaneseDecoding::rawHeaderText()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    // The header decoder is checked directly first, then the same bytes through a parsed message.
    QCOMPARE(decodeHeaderText(raw), expected);
    // Subjects and names follow the same rule.
    const auto message = MimeMessage::parse("From: " + raw + " <a@x.jp>\r\nTo: " + raw + " <b@x.jp>\r\nSubject: " + raw
                                            + "\r\n\r\nbody\r\n");
    QVERIFY(message);
    QCOMPARE(message->subject(), expected);
    // Each name is expected to equal the decoded raw text alone, so deriveIndexFields must drop
    // the address in angle brackets; Recieve_Name comes from the To line.
    const MessageIndexFields fields = deriveIndexFields(*message, {});
    QCOMPARE(fields.Sender_Name, expected);
    QCOMPARE(fields.Recieve_Name, expected);
}

void TestJapaneseDecoding::encodedWords_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected");
    // Whitespace between two adjacent encoded words is dropped, giving "ab", not "a b".
    QTest::newRow("padded base64 words side by side") << QByteArray("=?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?=") << "ab";
    // The first word holds only part of a UTF-8 character and the second the rest, so the bytes of
    // adjacent words must be joined before converting.
    QTest::newRow("multi-byte character split across words") << QByteArray("=?UTF-8?B?44E=?= =?UTF-8?B?gg==?=") << "あ";
    QTest::newRow("ISO-2022-JP word with NEC characters") << QByteArray("=?ISO-2022-JP?B?GyRCLSEtai02GyhC?=") << "①㈱Ⅱ";
    QTest::newRow("Shift_JIS word") << QByteArray("=?shift_jis?B?h0CHiodV?=") << "①㈱Ⅱ";
    QTest::newRow("Q encoding") << QByteArray("=?UTF-8?Q?caf=C3=A9_au_lait?=") << "café au lait";
    QTest::newRow("text around words") << QByteArray("Re: =?UTF-8?B?44GC?= (fwd)") << "Re: あ (fwd)";
    // A folded line break between words counts as the whitespace that is dropped.
    QTest::newRow("folded") << QByteArray("=?UTF-8?B?44GC?=\r\n =?UTF-8?B?44GE?=") << "あい";
    QTest::newRow("raw UTF-8") << QStringLiteral("件名 ①").toUtf8() << "件名 ①";
    QTest::newRow("raw CP932") << cp932("8c8f96bc") << "件名";
    // An RFC 2231 language suffix after * in the charset name is ignored.
    QTest::newRow("language suffix") << QByteArray("=?UTF-8*ja?B?44GC?=") << "あ";
    // Words in different charsets are each decoded on their own and still joined with no space.
    QTest::newRow("different charsets") << QByteArray("=?UTF-8?B?44GC?= =?shift_jis?B?gqI=?=") << "あい";
    // Text that only starts like an encoded word is left unchanged.
    QTest::newRow("not a word") << QByteArray("=?broken") << "=?broken";
}

void TestJapaneseDecoding::encodedWords()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    QCOMPARE(decodeHeaderText(raw), expected);
}

void TestJapaneseDecoding::base64PaddingInsideTheData_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("plain") << QByteArray("aGVsbG8=") << QByteArray("hello");
    QTest::newRow("two padded chunks") << QByteArray("aGVsbG8=\r\nIHdvcmxk") << QByteArray("hello world");
    // Padding inside the data ends one quantum, not the whole decode, so each of the three padded
    // groups adds one byte.
    QTest::newRow("padding mid-line") << QByteArray("YQ==Yg==Yw==") << QByteArray("abc");
    // Characters outside the alphabet are skipped, not treated as errors.
    QTest::newRow("junk characters") << QByteArray("aG!Vs*bG8") << QByteArray("hello");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // The URL-safe - and _ are taken as + and /, so "-_-_" yields FB FF BF.
    QTest::newRow("url-safe alphabet") << QByteArray("-_-_") << QByteArray::fromHex("fbffbf");
}

void TestJapaneseDecoding::base64PaddingInsideTheData()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, decoded);
    QCOMPARE(decodeBase64Lenient(encoded), decoded);
}

void TestJapaneseDecoding::iso2022JpAsJapaneseMailersWriteIt_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("expected");
    // iPhone and Windows put the NEC-selected IBM extensions (JIS rows
    // 89-92) and the NEC special characters (row 13) in JIS X 0208 mode;
    // code page 932 has them at the same JIS codes (EE E0, ED 95, 87 40).
    const QByteArray takahashi("\x1b$B|b66\x1b(B");
    QTest::newRow("髙橋") << takahashi << QByteArray("ISO-2022-JP") << "髙橋";
    QTest::newRow("山﨑") << QByteArray("\x1b$B;3yu\x1b(B") << QByteArray("iso-2022-jp") << "山﨑";
    QTest::newRow("ⅱ ① ㈱ 德 纊") << QByteArray("\x1b$B|r-!-jy~y!\x1b(B") << QByteArray("ISO-2022-JP") << "ⅱ①㈱德纊";
    // The same bytes under every ISO-2022-JP variant label must decode alike; the label doubles as
    // the row name.
    for (const char* label : {"ISO-2022-JP-1", "ISO-2022-JP-2", "ISO-2022-JP-MS", "CP50220", "CP50221", "CP50222"})
        QTest::newRow(label) << takahashi << QByteArray(label) << "髙橋";
    QTest::newRow("half-width katakana by SO and SI")
        << QByteArray("abc\x0e\x31\x32\x0f def") << QByteArray("CP50222") << "abcｱｲ def";
    // An SO ... SI span inside ESC $ B returns to the kanji set after SI, not to ASCII.
    QTest::newRow("SO inside kanji returns to kanji")
        << QByteArray("\x1b$B$\"\x0e\x31\x0f$$\x1b(B") << QByteArray("ISO-2022-JP") << "あｱい";
    QTest::newRow("JIS X 0212") << QByteArray("\x1b$(D0!\x1b(B") << QByteArray("ISO-2022-JP-1") << "丂";
    QTest::newRow("Chinese of ISO-2022-JP-2") << QByteArray("\x1b$AVP\x1b(B") << QByteArray("ISO-2022-JP-2") << "中";
    // A two-byte code cut after its first byte yields one U+FFFD after the complete character.
    QTest::newRow("code cut off at the end") << QByteArray("\x1b$B$\"$") << QByteArray("ISO-2022-JP") << "あ\uFFFD";
    // Rows and cells at the edges of the Shift_JIS arithmetic (the trail
    // byte skips 7F; lead bytes jump from 9F to E0).
    QTest::newRow("row 5E cell 21, 7E") << QByteArray("\x1b$B^!^~\x1b(B") << QByteArray("ISO-2022-JP") << "沺滌";
    QTest::newRow("row 5F cells 5F, 60, 7E")
        << QByteArray("\x1b$B___`_~\x1b(B") << QByteArray("ISO-2022-JP") << "烝烙燼";
    // Row 0x74 gives lead ((0x74-0x21)>>1)+0x81 = 0xAA, moved to 0xEA, and trail 0x26+0x7E = 0xA4.
    QTest::newRow("row 74") << QByteArray("\x1b$Bt&\x1b(B") << QByteArray("ISO-2022-JP") << "熙";
    // A JIS code that no table maps becomes one U+FFFD.
    QTest::newRow("code in no table") << QByteArray("\x1b$B)!\x1b(B") << QByteArray("ISO-2022-JP") << "\uFFFD";
}

void TestJapaneseDecoding::iso2022JpAsJapaneseMailersWriteIt()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, charset);
    QFETCH(QString, expected);
    QCOMPARE(Charsets::decode(bytes, charset), expected);
    // An encoded word of the same bytes, as an iPhone's subject and name.
    const QByteArray word = "=?" + charset + "?B?" + bytes.toBase64() + "?=";
    QCOMPARE(decodeHeaderText(word), expected);
}

void TestJapaneseDecoding::everyEucJpCodeDecodesAsIconvDoes()
{
    // Every code iconv maps, in EUC-JP and as ISO-2022-JP: the decoding
    // reads them through tables of its own and must give iconv's text.
    QByteArray euc;
    QString jisExpected; // code page 932's reading of each code, else EUC-JP-MS's
    QByteArray jis;
    // The outer loops cover all 94 by 94 EUC-JP two-byte codes, lead and trail 0xA1-0xFE.
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
            const QByteArray code = QByteArray().append(char(lead)).append(char(trail));
            // Codes iconv refuses are left out of every buffer, so only codes with a defined
            // reading are compared.
            if (iconvStrict(code, "EUC-JP-MS").isNull())
                continue;
            euc += code;
            // Clearing the high bit gives the JIS row and cell; sjisOf turns them into Shift_JIS
            // so code page 932 can say what the same JIS code means there. A4 A2 becomes row 0x24
            // cell 0x22, then 82 A0.
            const QString viaCp932 = iconvStrict(sjisOf(lead & 0x7F, trail & 0x7F), "CP932");
            // jisExpected prefers code page 932's reading, which the ISO-2022-JP decoding is held
            // to; EUC-JP-MS fills in where code page 932 has no character.
            jisExpected += viaCp932.isNull() ? iconvStrict(code, "EUC-JP-MS") : viaCp932;
            // Each code gets its own ESC $ B ... ESC ( B, so the ASCII line after each row is read
            // in ASCII mode.
            jis += QByteArray("\x1b$B") + char(lead & 0x7F) + char(trail & 0x7F) + "\x1b(B";
            // A 0x8F prefix makes the three-byte JIS X 0212 form of the code; it is added only
            // when iconv accepts it.
            const QByteArray supplementary = '\x8f' + code;
            if (!iconvStrict(supplementary, "EUC-JP-MS").isNull())
                euc += supplementary;
        }
        // After every lead row, a short ASCII line with backslash, tilde and CRLF checks that
        // these stay ASCII between the Japanese codes.
        euc += "a\\~\r\n";
        jisExpected += QStringLiteral("a\\~\r\n");
        jis += "a\\~\r\n";
    }
    // 0x8E followed by A1-DF is EUC-JP's half-width katakana.
    for (unsigned kana = 0xA1; kana <= 0xDF; ++kana)
        euc += QByteArray("\x8e") + char(kana);
    const QString expected = iconvStrict(euc, "EUC-JP-MS");
    // The lower bound makes the test fail when iconv knows little or nothing of EUC-JP-MS, instead
    // of passing on near-empty text.
    QVERIFY(expected.size() > 10000);
    QCOMPARE(Charsets::decode(euc, "euc-jp"), expected);
    // The ISO-2022-JP text is compared with jisExpected, not with iconv's reading of jis.
    QCOMPARE(Charsets::decode(jis, "iso-2022-jp"), jisExpected);

    // A character cut short leaves the text to iconv, which marks it.
    QCOMPARE(Charsets::decode(QByteArray("\xc6\xfc\xa1"
                                         "A\xcb\xdc"),
                              "euc-jp"),
             QStringLiteral("日\uFFFDA本"));
}

void TestJapaneseDecoding::everyCp932CodeDecodesAsIconvDoes()
{
    // Every character iconv maps alone in code page 932, declared and
    // undeclared (then it is the guess after UTF-8 and EUC-JP, without the
    // user-defined lead bytes F0-F9, which Latin-1 text would hit).
    QByteArray text;
    QByteArray withoutUserDefined;
    // Every byte 0x01-0xFF is tried first as a single-byte character; 0x00 is left out.
    for (unsigned lead = 0x01; lead <= 0xFF; ++lead) {
        const QByteArray single(1, char(lead));
        // A byte accepted alone goes into both buffers and is not tried as a lead byte.
        if (!iconvStrict(single, "CP932").isNull()) {
            text += single;
            withoutUserDefined += single;
            continue;
        }
        // 0x40-0xFC spans every Shift_JIS trail byte; iconv decides which pairs exist.
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const QByteArray code = QByteArray().append(char(lead)).append(char(trail));
            if (iconvStrict(code, "CP932").isNull())
                continue;
            text += code;
            // Lead bytes F0-F9 are left out of the undeclared text only, as the comment above
            // explains.
            if (lead < 0xF0 || lead > 0xF9)
                withoutUserDefined += code;
        }
    }
    const QString expected = iconvStrict(text, "CP932");
    // As in the EUC-JP test, the lower bound keeps a near-empty iconv result from passing.
    QVERIFY(expected.size() > 7000);
    QCOMPARE(Charsets::decode(text, "shift_jis"), expected);
    // Undeclared, the text must not be taken as UTF-8 or EUC-JP; the whole buffer has to come out
    // as code page 932 reads it.
    QCOMPARE(Charsets::decode(withoutUserDefined, QByteArray()), iconvStrict(withoutUserDefined, "CP932"));
    // A lead byte at the very end leaves the text to iconv.
    QCOMPARE(Charsets::decode(QByteArray("\x93\xfa\x96"), "shift_jis"), QStringLiteral("日\uFFFD"));
}

QTEST_GUILESS_MAIN(TestJapaneseDecoding)
#include "tst_JapaneseDecoding.moc"
