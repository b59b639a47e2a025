#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The pairs of adjacent UTF-16 units ("grams") the body index records, and
// the compact forms it stores them in.
//
// A gram is folded to upper case unit by unit (the database's UPPER maps
// one code point to one), so that a body holding a keyword, in the same
// case or, when the keyword has letters, in any case, holds every gram of
// the keyword. The index only narrows the search; LIKE still decides.
namespace BodyGrams {

using Gram = quint32;

// Every distinct gram of a body, ascending.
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
// The documents listed for one gram in a bucket; empty when the gram is
// absent, nullopt when the bytes are damaged.
std::optional<QList<quint64>> findInBucket(const QByteArray& bucket, Gram gram);

} // namespace BodyGrams
