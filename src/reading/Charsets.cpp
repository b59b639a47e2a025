#include "reading/Charsets.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <initializer_list>

namespace Charsets {
namespace {

enum class Strictness { Strict, Lenient };

// Converts with glibc's iconv. Strict conversion fails on the first bad
// byte (used to test a guess); lenient conversion puts U+FFFD there and
// goes on. Returns a null string when the character set is unknown or a
// strict conversion fails.
//
// The conversion writes UTF-16 in the machine's byte order straight into
// the string's own buffer: going through UTF-8 and QString::fromUtf8 cost
// a second conversion of every body.
QString viaIconv(const QByteArray& bytes, const char* charset, Strictness strictness)
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    iconv_t cd = iconv_open("UTF-16LE", charset);
#else
    iconv_t cd = iconv_open("UTF-16BE", charset);
#endif
    if (cd == iconv_t(-1))
        return QString();
    // One UTF-16 unit per input byte is enough for every character set
    // mail uses; the buffer grows should one need more.
    QString out(bytes.size() + 16, Qt::Uninitialized);
    qsizetype used = 0; // in UTF-16 units
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    bool failed = false;
    const auto convert = [&](char** from, size_t* fromLeft) {
        for (;;) {
            char* outPtr = reinterpret_cast<char*>(out.data() + used);
            size_t outLeft = size_t(out.size() - used) * 2;
            const size_t r = iconv(cd, from, fromLeft, &outPtr, &outLeft);
            used = (outPtr - reinterpret_cast<char*>(out.data())) / 2;
            if (r != size_t(-1) || errno != E2BIG)
                return r;
            out.resize(out.size() * 2 + 16);
        }
    };
    while (inLeft > 0) {
        if (convert(&in, &inLeft) != size_t(-1))
            break;
        // EILSEQ or EINVAL (a character cut off at the end).
        if (strictness == Strictness::Strict) {
            failed = true;
            break;
        }
        if (used + 1 > out.size())
            out.resize(out.size() * 2 + 16);
        out[used++] = QChar(QChar::ReplacementCharacter);
        ++in;
        --inLeft;
    }
    convert(nullptr, nullptr); // flush shift state
    iconv_close(cd);
    if (failed)
        return QString();
    out.truncate(used);
    return out;
}

// The one UTF-16 unit iconv gives for one whole character; 0 for none.
char16_t oneUnit(iconv_t cd, std::initializer_list<unsigned> codes)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char bytes[3];
    size_t inLeft = 0;
    for (const unsigned code : codes)
        bytes[inLeft++] = char(code);
    char16_t unit[2] = {0, 0};
    char* in = bytes;
    char* out = reinterpret_cast<char*>(unit);
    size_t outLeft = sizeof unit;
    if (iconv(cd, &in, &inLeft, &out, &outLeft) == size_t(-1) || inLeft != 0 || outLeft != sizeof(char16_t))
        return 0;
    // Half a pair, or the table decoders' stand-in for U+0000: iconv decides.
    return (unit[0] >= 0xD800 && unit[0] < 0xE000) || unit[0] == 0xFFFF ? 0 : unit[0];
}

iconv_t toUtf16From(const char* charset)
{
    return iconv_open(Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE", charset);
}

// Stands for U+0000 while a table decoder runs (0 means "no mapping").
constexpr char16_t kNul = 0xFFFF;

// Runs a table decoder over the bytes: next() gives the unit of the
// character at i and moves i past it, or 0 when the tables lack it; the
// text is then null and iconv must decide.
template <typename Next> QString decodeThrough(const QByteArray& bytes, Next next)
{
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t unit = next(in, n, i);
        if (unit == 0)
            return QString();
        *o++ = unit == kNul ? 0 : unit;
    }
    out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

// EUC-JP-MS read through tables that iconv itself fills once, one entry
// per character: glibc converts EUC-JP-MS to UTF-16 through UCS-4 in two
// steps, and that was a third of the time a Japanese message took to read.
// The encoding has no state, so a character converted alone converts as it
// does in a text. A text with anything the tables do not hold (a byte that
// starts no character, a code with no mapping) is left to iconv whole, so
// the result is always iconv's.
class EucJpMsTables
{
public:
    static const EucJpMsTables& instance()
    {
        static const EucJpMsTables tables;
        return tables;
    }

    // The text, or a null string when iconv must decide.
    QString decode(const QByteArray& bytes) const
    {
        return decodeThrough(bytes, [this](const unsigned char* in, qsizetype n, qsizetype& i) -> char16_t {
            const unsigned c = in[i];
            if (c < 0x80) {
                i += 1;
                return c == 0 ? kNul : m_ascii[c];
            }
            if (c == 0x8F) {
                if (i + 2 >= n || !isTrail(in[i + 1]) || !isTrail(in[i + 2]))
                    return 0;
                i += 3;
                return m_jis0212[index(in[i - 2], in[i - 1])];
            }
            if (c == 0x8E) {
                if (i + 1 >= n || in[i + 1] < 0xA1 || in[i + 1] > 0xDF)
                    return 0;
                i += 2;
                return m_katakana[in[i - 1] - 0xA1];
            }
            if (!isTrail(c) || i + 1 >= n || !isTrail(in[i + 1]))
                return 0;
            i += 2;
            return m_jis0208[index(c, in[i - 1])];
        });
    }

    // The character of a JIS X 0208 or JIS X 0212 code (row and cell as
    // ISO-2022-JP writes them, 0x21-0x7E each); 0 for none.
    char16_t jis0208(unsigned row, unsigned cell) const { return m_jis0208[index(row | 0x80, cell | 0x80)]; }
    char16_t jis0212(unsigned row, unsigned cell) const { return m_jis0212[index(row | 0x80, cell | 0x80)]; }

private:
    static bool isTrail(unsigned c) { return c >= 0xA1 && c <= 0xFE; }
    static int index(unsigned lead, unsigned trail) { return int(lead - 0xA1) * 94 + int(trail - 0xA1); }

    EucJpMsTables()
    {
        iconv_t cd = toUtf16From("EUC-JP-MS");
        if (cd == iconv_t(-1))
            return; // every entry 0: every text goes to iconv, which will say
        for (unsigned c = 0; c < 0x80; ++c)
            m_ascii[c] = oneUnit(cd, {c});
        for (unsigned t = 0xA1; t <= 0xDF; ++t)
            m_katakana[t - 0xA1] = oneUnit(cd, {0x8E, t});
        for (unsigned l = 0xA1; l <= 0xFE; ++l) {
            for (unsigned t = 0xA1; t <= 0xFE; ++t) {
                m_jis0208[index(l, t)] = oneUnit(cd, {l, t});
                m_jis0212[index(l, t)] = oneUnit(cd, {0x8F, l, t});
            }
        }
        iconv_close(cd);
    }

    char16_t m_ascii[0x80] = {};
    char16_t m_katakana[0xDF - 0xA1 + 1] = {};
    char16_t m_jis0208[94 * 94] = {};
    char16_t m_jis0212[94 * 94] = {};
};

// Code page 932 (Shift_JIS with the Windows extensions) the same way: one
// or two bytes a character, no state.
class Cp932Tables
{
public:
    static const Cp932Tables& instance()
    {
        static const Cp932Tables tables;
        return tables;
    }

    // The text, or a null string when iconv must decide.
    QString decode(const QByteArray& bytes) const
    {
        return decodeThrough(bytes, [this](const unsigned char* in, qsizetype n, qsizetype& i) -> char16_t {
            const unsigned c = in[i];
            if (c == 0 || m_single[c] != 0) {
                i += 1;
                return c == 0 ? kNul : m_single[c];
            }
            if (!isLead(c) || i + 1 >= n)
                return 0;
            i += 2;
            return m_pair[(c - 0x81) * 256 + in[i - 1]];
        });
    }

    // The character code page 932 gives for a JIS X 0208 code (row and
    // cell 0x21-0x7E, as ISO-2022-JP writes them), through the Shift_JIS
    // bytes of that code; 0 for none. Rows 13 (NEC special characters) and
    // 89-92 (NEC-selected IBM extensions: 髙, 﨑, ⅰ) are Windows' own and
    // what Japanese mailers mean by them in ISO-2022-JP too.
    char16_t jis0208(unsigned row, unsigned cell) const
    {
        unsigned lead = ((row - 0x21) >> 1) + 0x81;
        if (lead > 0x9F)
            lead += 0x40;
        unsigned trail = cell + ((row & 1) ? 0x1F : 0x7E);
        if ((row & 1) && trail >= 0x7F)
            ++trail;
        return m_pair[(lead - 0x81) * 256 + trail];
    }

private:
    static bool isLead(unsigned c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

    Cp932Tables()
    {
        iconv_t cd = toUtf16From("CP932");
        if (cd == iconv_t(-1))
            return;
        for (unsigned c = 1; c < 0x100; ++c) {
            if (!isLead(c))
                m_single[c] = oneUnit(cd, {c});
        }
        for (unsigned l = 0x81; l <= 0xFC; ++l) {
            if (!isLead(l))
                continue;
            for (unsigned t = 0x40; t <= 0xFC; ++t)
                m_pair[(l - 0x81) * 256 + t] = oneUnit(cd, {l, t});
        }
        iconv_close(cd);
    }

    char16_t m_single[0x100] = {};
    char16_t m_pair[(0xFC - 0x81 + 1) * 256] = {};
};

QString cp932(const QByteArray& bytes, Strictness strictness)
{
    const QString fast = Cp932Tables::instance().decode(bytes);
    return fast.isNull() ? viaIconv(bytes, "CP932", strictness) : fast;
}

QString eucJpMs(const QByteArray& bytes, Strictness strictness = Strictness::Lenient)
{
    const QString fast = EucJpMsTables::instance().decode(bytes);
    return fast.isNull() ? viaIconv(bytes, "EUC-JP-MS", strictness) : fast;
}

// Lead bytes F0-F9 of code page 932 are user-defined characters, which
// only a private font shows; a text that needs them is far more likely
// Latin-1 ("Frösche": F6 73) than Shift_JIS.
bool hasUserDefinedCharacters(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xE757; });
}

// Whether bytes that code page 932 reads whole look like Japanese rather
// than Latin-1: Japanese text holds kana, punctuation or common kanji,
// whose lead bytes are 81-9F, or half-width katakana side by side. Latin-1
// letters with accents are E0-FF (kanji of the second level as lead
// bytes: "här" would read as "h酎") and C0-DF (a lone half-width katakana).
bool looksJapaneseInCp932(const QByteArray& bytes)
{
    int kanaRun = 0;
    bool kanaSideBySide = false;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned c = in[i];
        if (c >= 0x81 && c <= 0x9F)
            return true;
        if (c >= 0xA1 && c <= 0xDF) {
            kanaSideBySide = kanaSideBySide || ++kanaRun >= 2;
            continue;
        }
        kanaRun = 0;
        if (c >= 0xE0 && c <= 0xFC)
            ++i; // its trail byte
    }
    return kanaSideBySide;
}

// Counts what UTF-8 would make of bytes: whole multi-byte sequences, and
// bytes that belong to none. By hand: one pass, no conversion.
struct Utf8Evidence
{
    qsizetype sequences = 0;
    qsizetype strays = 0;

    // Text that is UTF-8 with a few damaged bytes: each costs one U+FFFD
    // rather than the whole text being read as another character set.
    // Shift_JIS and EUC-JP text is mostly strays (their kana lead bytes
    // are UTF-8 continuation bytes).
    bool mostlyUtf8() const { return sequences > 0 && sequences >= 2 * strays; }
};

Utf8Evidence utf8Evidence(const QByteArray& bytes)
{
    Utf8Evidence evidence;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    const auto isContinuation = [&](qsizetype i) { return i < n && (in[i] & 0xC0) == 0x80; };
    for (qsizetype i = 0; i < n;) {
        const unsigned c = in[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        bool whole = length > 0;
        for (int k = 1; whole && k < length; ++k)
            whole = isContinuation(i + k);
        if (whole) {
            ++evidence.sequences;
            i += length;
        } else {
            ++evidence.strays;
            ++i;
        }
    }
    return evidence;
}

QString windows1252(const QByteArray& bytes)
{
    const QString text = viaIconv(bytes, "WINDOWS-1252", Strictness::Strict);
    return text.isNull() ? QString::fromLatin1(bytes) : text;
}

// Eight bytes at a time: every body is tested.
bool isAscii(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        memcpy(&word, p + i, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    for (; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    }
    return true;
}

QByteArray normalisedName(const QByteArray& charset)
{
    QByteArray name = charset.trimmed().toLower();
    if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
        name = name.mid(1, name.size() - 2);
    return name;
}

// Names mail clients write for character sets that iconv knows under
// another name, or reads more narrowly than the senders meant.
QByteArray iconvName(const QByteArray& name)
{
    static const QHash<QByteArray, QByteArray> aliases{
        {"ks_c_5601-1987", "CP949"},    {"ks_c_5601", "CP949"},
        {"ksc5601", "CP949"},           {"euc-kr", "CP949"},
        {"gb2312", "GB18030"},          {"gbk", "GB18030"},
        {"x-gbk", "GB18030"},           {"cp936", "GB18030"},
        {"big5", "BIG5-HKSCS"},         {"x-x-big5", "BIG5-HKSCS"},
        {"iso-8859-8-i", "ISO-8859-8"}, {"iso-8859-6-i", "ISO-8859-6"},
        {"unicode-1-1-utf-7", "UTF-7"}, {"x-unicode-2-0-utf-7", "UTF-7"},
        {"tis-620", "CP874"},
    };
    return aliases.value(name, name);
}

bool isGbName(const QByteArray& name)
{
    return name == "gb2312" || name == "gbk" || name == "x-gbk" || name == "cp936" || name == "gb18030"
        || name == "euc-cn";
}

bool hasCjk(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x3000 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF)
            || (u >= 0xFF00 && u <= 0xFFEF);
    });
}

// Labels that promise no character set at all.
bool isUndeclaredName(const QByteArray& name)
{
    return name.isEmpty() || name == "x-unknown" || name == "unknown-8bit" || name == "x-user-defined"
        || name == "default" || name == "none" || name == "unknown";
}

} // namespace

QString decodeWithIconvName(const QByteArray& bytes, const QByteArray& name, const QByteArray& fallback)
{
    QString text = viaIconv(bytes, name.constData(), Strictness::Lenient);
    if (text.isNull())
        text = viaIconv(bytes, fallback.constData(), Strictness::Lenient);
    return text.isNull() ? QString::fromLatin1(bytes) : text;
}

namespace {

// Whether decoded text holds a character beyond ASCII that is not a
// replacement: some multi-byte sequence was valid UTF-8.
bool hasUtf8Sequence(const QString& text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x80 && c != QChar(QChar::ReplacementCharacter); });
}

} // namespace

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString decodeUndeclared(const QByteArray& bytes)
{
    if (isValidUtf8(bytes) || utf8Evidence(bytes).mostlyUtf8())
        return QString::fromUtf8(bytes);
    if (looksJapaneseInCp932(bytes)) {
        const QString cp932Text = cp932(bytes, Strictness::Strict);
        if (!cp932Text.isNull() && !hasUserDefinedCharacters(cp932Text))
            return cp932Text;
    }
    return windows1252(bytes);
}

QString decodeUnlabelled(const QByteArray& bytes)
{
    if (isAscii(bytes) || isValidUtf8(bytes) || utf8Evidence(bytes).mostlyUtf8())
        return QString::fromUtf8(bytes);
    // EUC-JP first: Japanese in Shift_JIS (leads 81-9F) is almost never
    // valid EUC-JP, while EUC-JP text often reads as Shift_JIS katakana.
    // iconv reads bytes 80-A0 as C1 controls, which no text holds.
    const QString euc = eucJpMs(bytes, Strictness::Strict);
    if (!euc.isNull()
        && std::none_of(euc.begin(), euc.end(), [](QChar c) { return c.unicode() >= 0x80 && c.unicode() < 0xA0; }))
        return euc;
    return decodeUndeclared(bytes);
}

namespace {

// ISO-2022-JP straight to UTF-16 through the tables above. JIS X 0208 is
// read as code page 932 reads the same codes, then as EUC-JP-MS for codes
// it lacks; JIS X 0212 as EUC-JP-MS. Half-width katakana come by ESC ( I
// or between SO and SI (CP50221/CP50222). A code no table holds becomes
// U+FFFD. Returns null for escape sequences of the other sets that
// ISO-2022-JP-2 and -3 allow (Chinese, Korean, Latin, JIS X 0213), which
// iconv reads.
QString iso2022jp(const QByteArray& bytes)
{
    enum class Mode { Ascii, Jis0208, Katakana, Jis0212 };
    Mode mode = Mode::Ascii;
    Mode beforeShiftOut = Mode::Ascii;
    const Cp932Tables& cp932Tables = Cp932Tables::instance();
    const EucJpMsTables& eucTables = EucJpMsTables::instance();
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    const auto escapeIs = [&](qsizetype i, const char* sequence) {
        const qsizetype length = qsizetype(qstrlen(sequence));
        return i + length <= n && memcmp(in + i, sequence, size_t(length)) == 0;
    };
    for (qsizetype i = 0; i < n;) {
        // The two runs nearly all text is made of, in tight loops: ASCII,
        // and JIS X 0208 pairs.
        if (mode == Mode::Ascii) {
            while (i < n && in[i] >= 0x10 && in[i] < 0x80 && in[i] != 0x1B)
                *o++ = char16_t(in[i++]);
        } else if (mode == Mode::Jis0208) {
            while (i + 1 < n && in[i] >= 0x21 && in[i] <= 0x7E && in[i + 1] >= 0x21 && in[i + 1] <= 0x7E) {
                char16_t unit = cp932Tables.jis0208(in[i], in[i + 1]);
                if (unit == 0)
                    unit = eucTables.jis0208(in[i], in[i + 1]);
                *o++ = unit == 0 ? char16_t(QChar::ReplacementCharacter) : (unit == kNul ? char16_t(0) : unit);
                i += 2;
            }
        }
        if (i >= n)
            break;
        const unsigned c = in[i];
        if (c == 0x1B) {
            if (escapeIs(i + 1, "(B") || escapeIs(i + 1, "(J") || escapeIs(i + 1, "(H")) {
                mode = Mode::Ascii;
                i += 3;
            } else if (escapeIs(i + 1, "(I")) {
                mode = Mode::Katakana;
                i += 3;
            } else if (escapeIs(i + 1, "$B") || escapeIs(i + 1, "$@")) {
                mode = Mode::Jis0208;
                i += 3;
            } else if (escapeIs(i + 1, "$(B")) {
                mode = Mode::Jis0208;
                i += 4;
            } else if (escapeIs(i + 1, "$(D")) {
                mode = Mode::Jis0212;
                i += 4;
            } else if (escapeIs(i + 1, "&@")) {
                i += 3; // announces the 1990 revision of the set that follows
            } else if (i + 1 < n && (in[i + 1] == '$' || in[i + 1] == '.' || in[i + 1] == 'N')) {
                return QString();
            } else {
                *o++ = char16_t(c);
                ++i;
            }
            continue;
        }
        if (c == 0x0E || c == 0x0F) {
            if (c == 0x0E && mode != Mode::Katakana) {
                beforeShiftOut = mode;
                mode = Mode::Katakana;
            } else if (c == 0x0F && mode == Mode::Katakana) {
                mode = beforeShiftOut;
            }
            ++i;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // A line break ends any two-byte mode in well-formed text.
            mode = Mode::Ascii;
            *o++ = char16_t(c);
            ++i;
            continue;
        }
        if (mode == Mode::Katakana && c >= 0x21 && c <= 0x5F) {
            *o++ = char16_t(0xFF61 + (c - 0x21));
            ++i;
            continue;
        }
        const bool twoBytes = mode == Mode::Jis0208 || mode == Mode::Jis0212;
        if (!twoBytes || c < 0x21 || c > 0x7E) {
            *o++ = char16_t(c);
            ++i;
            continue;
        }
        if (i + 1 >= n || in[i + 1] < 0x21 || in[i + 1] > 0x7E) {
            *o++ = QChar::ReplacementCharacter;
            ++i;
            continue;
        }
        const unsigned cell = in[i + 1];
        char16_t unit = 0;
        if (mode == Mode::Jis0208) {
            unit = cp932Tables.jis0208(c, cell);
            if (unit == 0)
                unit = eucTables.jis0208(c, cell);
        } else {
            unit = eucTables.jis0212(c, cell);
        }
        *o++ = unit == 0 ? char16_t(QChar::ReplacementCharacter) : (unit == kNul ? char16_t(0) : unit);
        i += 2;
    }
    out.truncate(o - reinterpret_cast<char16_t*>(out.data()));
    return out;
}

bool isIso2022JpName(const QByteArray& name)
{
    return name.startsWith("iso-2022-jp") || name == "csiso2022jp" || name == "cp50220" || name == "cp50221"
        || name == "cp50222" || name == "x-cp50220" || name == "x-cp50221" || name == "x-cp50222";
}

} // namespace

QString decode(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = normalisedName(charset);
    if (isUndeclaredName(name) || name == "us-ascii" || name == "ascii" || name == "ansi_x3.4-1968")
        return decodeUnlabelled(bytes);
    if (name == "utf-8" || name == "utf8" || name == "unicode-1-1-utf-8" || name == "x-unicode20utf8") {
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        QString text = decoder(bytes);
        // A damaged byte in UTF-8 text costs that byte only; text with no
        // UTF-8 sequence at all is another character set mislabelled.
        if (decoder.hasError() && !hasUtf8Sequence(text))
            return decodeUnlabelled(bytes);
        return text;
    }
    if (name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "x-sjis" || name == "cp932"
        || name == "windows-31j" || name == "ms_kanji" || name == "ms932")
        return cp932(bytes, Strictness::Lenient);
    if (isIso2022JpName(name)) {
        // A 7-bit label over 8-bit bytes: the bytes were never converted
        // (bounces from Japanese carriers send UTF-8, EUC-JP and Shift_JIS so).
        if (!isAscii(bytes))
            return decodeUnlabelled(bytes);
        const QString text = iso2022jp(bytes);
        if (!text.isNull())
            return text;
        const bool jisX0213 = bytes.contains("\x1b$(Q") || bytes.contains("\x1b$(O") || bytes.contains("\x1b$(P");
        return viaIconv(bytes, jisX0213 ? "ISO-2022-JP-3" : "ISO-2022-JP-2", Strictness::Lenient);
    }
    if (name == "euc-jp" || name == "eucjp" || name == "x-euc-jp")
        return eucJpMs(bytes);
    if (name == "iso-8859-1" || name == "latin1")
        return windows1252(bytes); // mail labelled Latin-1 is often Windows-1252
    // Chinese mailers label UTF-8 text GB2312 or GBK; read as GB18030 it
    // would be other hanzi. Genuine GBK text is almost never valid UTF-8.
    if (isGbName(name) && !isAscii(bytes) && isValidUtf8(bytes) && hasCjk(QString::fromUtf8(bytes)))
        return QString::fromUtf8(bytes);
    const QString text = viaIconv(bytes, iconvName(name).constData(), Strictness::Lenient);
    return text.isNull() ? decodeUnlabelled(bytes) : text;
}

} // namespace Charsets
