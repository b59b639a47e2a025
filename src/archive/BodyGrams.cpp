#include "archive/BodyGrams.h"

#include <algorithm>

namespace BodyGrams {

namespace {

char16_t fold(char16_t unit)
{
    return QChar(unit).toUpper().unicode();
}

Gram gramOf(char16_t first, char16_t second)
{
    return (Gram(fold(first)) << 16) | fold(second);
}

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

QList<Gram> ofText(const QString& text)
{
    QList<Gram> grams;
    if (text.size() < 2)
        return grams;
    grams.reserve(text.size() - 1);
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        grams.append(gramOf(units[i], units[i + 1]));
    sortDistinct(grams);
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

std::optional<QList<quint64>> findInBucket(const QByteArray& bucket, Gram gram)
{
    qsizetype pos = 0;
    quint64 current = 0;
    while (pos < bucket.size()) {
        quint64 delta = 0;
        quint64 count = 0;
        if (!readVarint(bucket, pos, delta) || !readVarint(bucket, pos, count) || count > quint64(bucket.size() - pos))
            return std::nullopt;
        current += delta;
        if (current > 0xffffffffu)
            return std::nullopt;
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
