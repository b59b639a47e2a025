#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The pairs of adjacent UTF-16 units ("grams") the body index records, and
// the compact forms it stores them in.
//
// Three ASCII letters or digits in a row are recorded too, each three as one
// gram in a range no pair of real text takes (a high surrogate followed by
// no low one): Latin text has few distinct pairs, so almost every English
// body holds every pair of an English word, while its threes single out
// the few that can hold the word.
//
// A gram is folded to upper case unit by unit (the database's UPPER maps
// one code point to one), so that a body holding a keyword, in the same
// case or, when the keyword has letters, in any case, holds every gram of
// the keyword. The index only narrows the search; LIKE still decides.
namespace BodyGrams {

using Gram = quint32;

// Listed for every document of a segment that records threes; segments
// written before threes were recorded lack it, and only their pairs count.
inline constexpr Gram kTriplesRecorded = 0xD8000000u;
bool isTriple(Gram gram);

// Every distinct gram of a body, pairs and threes, in the order first met.
QList<Gram> ofText(const QString& text);

// The grams every body matching a keyword line must hold, or nullopt when
// the line cannot narrow anything (no run of two characters the fold is
// sure of). Blanks and full-width blanks split the line into runs, as the
// LIKE pattern does; pairs are taken inside each run only.
std::optional<QList<Gram>> ofKeywordLine(const QString& line);

// A segment bucket: grams with their ascending document numbers, grams in
// ascending order. Each gram is stored as its difference to the one before,
// then the count of its documents and their differences, all as unsigned
// LEB128 numbers.
struct Posting
{
    Gram gram = 0;
    QList<quint64> documents;
};
QByteArray encodeBucket(const QList<Posting>& postings);
// Every posting of a bucket; nullopt when the bytes are damaged.
std::optional<QList<Posting>> decodeBucket(const QByteArray& bucket);
// The documents listed for one gram in a bucket; empty when the gram is
// absent, nullopt when the bytes are damaged.
std::optional<QList<quint64>> findInBucket(const QByteArray& bucket, Gram gram);

} // namespace BodyGrams
