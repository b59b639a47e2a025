#include "archive/BodyGrams.h"

#include "archive/GramSet.h"

#include <algorithm>

namespace BodyGrams {

namespace {

constexpr Gram kTripleBase = 0xD8010000u;
constexpr int kSymbols = 36; // A-Z and 0-9
static_assert(kSymbols * kSymbols * kSymbols < 0xDC00, "a three never looks like a surrogate pair");

char16_t fold(char16_t unit)
{
    return QChar(unit).toUpper().unicode();
}

Gram gramOf(char16_t first, char16_t second)
{
    return (Gram(fold(first)) << 16) | fold(second);
}

// The place of a folded unit among the letters and digits of threes, or -1.
int symbolOf(char16_t folded)
{
    if (folded >= u'A' && folded <= u'Z')
        return folded - u'A';
    if (folded >= u'0' && folded <= u'9')
        return 26 + (folded - u'0');
    return -1;
}

// Reads the threes of a text unit by unit: the three ending at a unit
// whose two predecessors are letters or digits too.
class TripleReader
{
public:
    // The three ending at this unit, or 0.
    Gram next(char16_t folded)
    {
        const int symbol = symbolOf(folded);
        if (symbol < 0) {
            m_run = 0;
            return 0;
        }
        m_value = (m_value * kSymbols + symbol) % (kSymbols * kSymbols * kSymbols);
        return ++m_run >= 3 ? kTripleBase + Gram(m_value) : 0;
    }

private:
    int m_run = 0;
    int m_value = 0;
};

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

bool hasCasedLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.toUpper() != c.toLower(); });
}

// Characters whose upper-case partners are the same in every Unicode
// version the database or Qt may carry: ASCII (only ſ and ı map into it,
// and both fold the same here), and the scripts without case that Japanese
// mail is written in. A keyword matched without regard to case narrows the
// search only through pairs of these.
bool foldIsSure(char16_t c)
{
    return c < 0x80 || (c >= 0x3000 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7A4) || (c >= 0xF900 && c < 0xFB00)
        || (c >= 0xFF01 && c <= 0xFF20) || (c >= 0xFF61 && c < 0xFFA0);
}

void sortDistinct(QList<Gram>& grams)
{
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
}

void appendVarint(QByteArray& out, quint64 value)
{
    while (value >= 0x80) {
        out.append(char(0x80 | (value & 0x7f)));
        value >>= 7;
    }
    out.append(char(value));
}

// Reads one unsigned LEB128 number at pos; false when the bytes end inside
// it or it does not fit 64 bits.
bool readVarint(const QByteArray& in, qsizetype& pos, quint64& value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (pos >= in.size())
            return false;
        const auto byte = quint8(in.at(pos++));
        value |= quint64(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return shift < 63 || byte <= 1;
    }
    return false;
}

bool readAscending(const QByteArray& in, qsizetype& pos, quint64 count, QList<quint64>* out)
{
    quint64 previous = 0;
    for (quint64 i = 0; i < count; ++i) {
        quint64 delta = 0;
        if (!readVarint(in, pos, delta) || (i > 0 && delta == 0) || delta > ~quint64(0) - previous)
            return false;
        previous += delta;
        if (out)
            out->append(previous);
    }
    return true;
}

QByteArray encodeAscending(const QList<quint64>& values)
{
    QByteArray out;
    out.reserve(values.size() * 2 + 4);
    appendVarint(out, quint64(values.size()));
    quint64 previous = 0;
    for (const quint64 value : values) {
        appendVarint(out, value - previous);
        previous = value;
    }
    return out;
}

} // namespace

bool isTriple(Gram gram)
{
    return gram >= kTripleBase && gram < kTripleBase + kSymbols * kSymbols * kSymbols;
}

QList<Gram> ofText(const QString& text)
{
    QList<Gram> grams;
    if (text.size() < 2)
        return grams;
    thread_local GramSet seen;
    seen.clear();
    const auto add = [&grams](Gram gram) {
        if (seen.insert(gram))
            grams.append(gram);
    };
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    TripleReader triples;
    char16_t previous = fold(units[0]);
    triples.next(previous);
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t folded = fold(units[i]);
        add((Gram(previous) << 16) | folded);
        if (const Gram three = triples.next(folded))
            add(three);
        previous = folded;
    }
    return grams;
}

std::optional<QList<Gram>> ofKeywordLine(const QString& line)
{
    const bool anyCase = hasCasedLetters(line);
    QList<Gram> grams;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QChar first = line.at(i);
        const QChar second = line.at(i + 1);
        if (isBlank(first) || isBlank(second))
            continue;
        if (anyCase && !(foldIsSure(first.unicode()) && foldIsSure(second.unicode())))
            continue;
        grams.append(gramOf(first.unicode(), second.unicode()));
    }
    TripleReader triples;
    for (const QChar c : line) {
        if (const Gram three = triples.next(anyCase && !foldIsSure(c.unicode()) ? u' ' : fold(c.unicode())))
            grams.append(three);
    }
    if (grams.isEmpty())
        return std::nullopt;
    sortDistinct(grams);
    return grams;
}

QByteArray encodeBucket(const QList<Posting>& postings)
{
    QByteArray out;
    Gram previous = 0;
    for (const Posting& posting : postings) {
        appendVarint(out, posting.gram - previous);
        previous = posting.gram;
        out += encodeAscending(posting.documents);
    }
    return out;
}

std::optional<QList<Posting>> decodeBucket(const QByteArray& bucket)
{
    QList<Posting> postings;
    qsizetype pos = 0;
    quint64 current = 0;
    while (pos < bucket.size()) {
        quint64 delta = 0;
        quint64 count = 0;
        if (!readVarint(bucket, pos, delta) || !readVarint(bucket, pos, count) || count > quint64(bucket.size() - pos)
            || (!postings.isEmpty() && delta == 0))
            return std::nullopt;
        // Grams ascend within 32 bits; a difference that would wrap is damage.
        if (delta > 0xffffffffu - current)
            return std::nullopt;
        current += delta;
        Posting posting{Gram(current), {}};
        if (!readAscending(bucket, pos, count, &posting.documents))
            return std::nullopt;
        postings.append(std::move(posting));
    }
    return postings;
}

std::optional<QList<quint64>> findInBucket(const QByteArray& bucket, Gram gram)
{
    qsizetype pos = 0;
    quint64 current = 0;
    while (pos < bucket.size()) {
        quint64 delta = 0;
        quint64 count = 0;
        if (!readVarint(bucket, pos, delta) || !readVarint(bucket, pos, count) || count > quint64(bucket.size() - pos))
            return std::nullopt;
        // Grams ascend within 32 bits; a difference that would wrap is damage.
        if (delta > 0xffffffffu - current)
            return std::nullopt;
        current += delta;
        if (current == gram) {
            QList<quint64> documents;
            documents.reserve(qsizetype(count));
            if (!readAscending(bucket, pos, count, &documents))
                return std::nullopt;
            return documents;
        }
        if (current > gram)
            return QList<quint64>();
        if (!readAscending(bucket, pos, count, nullptr))
            return std::nullopt;
    }
    return QList<quint64>();
}

} // namespace BodyGrams
