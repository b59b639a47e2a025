#include "reading/Charsets.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>

#include <cerrno>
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

QString windows1252(const QByteArray& bytes)
{
    const QString text = viaIconv(bytes, "WINDOWS-1252", Strictness::Strict);
    return text.isNull() ? QString::fromLatin1(bytes) : text;
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    const QString cp932Text = cp932(bytes, Strictness::Strict);
    if (!cp932Text.isNull() && !hasUserDefinedCharacters(cp932Text))
        return cp932Text;
    return windows1252(bytes);
}

QString decodeUnlabelled(const QByteArray& bytes)
{
    if (isAscii(bytes) || isValidUtf8(bytes))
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

QByteArray iso2022jpToEucJp(const QByteArray& bytes)
{
    enum class Mode { Ascii, Jis0208, Katakana, Jis0212 } mode = Mode::Ascii;
    // Written through a pointer into a buffer of the largest size the
    // output can reach (a half-width katakana byte becomes two): appending
    // byte by byte was a fifth of the time a Japanese message took to read.
    QByteArray out(bytes.size() * 2, Qt::Uninitialized);
    char* o = out.data();
    const char* in = bytes.constData();
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0x1B && i + 2 < n) {
            const char a = in[i + 1];
            const char b = in[i + 2];
            if (a == '(' && (b == 'B' || b == 'J')) {
                mode = Mode::Ascii;
            } else if (a == '(' && b == 'I') {
                mode = Mode::Katakana;
            } else if (a == '$' && (b == 'B' || b == '@')) {
                mode = Mode::Jis0208;
            } else if (a == '$' && b == '(' && i + 3 < n && in[i + 3] == 'D') {
                mode = Mode::Jis0212;
                ++i;
            } else {
                *o++ = char(c);
                continue;
            }
            i += 2;
            continue;
        }
        if (c == '\r' || c == '\n') {
            // A line break ends any two-byte mode in well-formed text.
            mode = Mode::Ascii;
            *o++ = char(c);
            continue;
        }
        switch (mode) {
        case Mode::Ascii:
            *o++ = char(c);
            break;
        case Mode::Katakana:
            *o++ = char(0x8E);
            *o++ = char(c | 0x80);
            break;
        case Mode::Jis0208:
        case Mode::Jis0212:
            if (i + 1 >= n || c < 0x21 || c > 0x7E) {
                *o++ = char(c);
                break;
            }
            // Three bytes out for two in: within the buffer's bound.
            if (mode == Mode::Jis0212)
                *o++ = char(0x8F);
            *o++ = char(c | 0x80);
            *o++ = char(static_cast<unsigned char>(in[++i]) | 0x80);
            break;
        }
    }
    out.truncate(o - out.constData());
    return out;
}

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
    if (name.startsWith("iso-2022-jp") || name == "csiso2022jp") {
        // A 7-bit label over 8-bit bytes: the bytes were never converted
        // (bounces from Japanese carriers send UTF-8, EUC-JP and Shift_JIS so).
        if (!isAscii(bytes))
            return decodeUnlabelled(bytes);
        return eucJpMs(iso2022jpToEucJp(bytes));
    }
    if (name == "euc-jp" || name == "eucjp" || name == "x-euc-jp")
        return eucJpMs(bytes);
    if (name == "iso-8859-1" || name == "latin1")
        return windows1252(bytes); // mail labelled Latin-1 is often Windows-1252
    const QString text = viaIconv(bytes, iconvName(name).constData(), Strictness::Lenient);
    return text.isNull() ? decodeUnlabelled(bytes) : text;
}

} // namespace Charsets
