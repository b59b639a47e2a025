#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ArchiveFilter;
struct SqlCondition;

// The archive's index of body text: which messages hold which pairs of
// adjacent characters. A body search asks it for the few messages that can
// match and lets LIKE decide among them, instead of reading every body.
//
// Body_Doc numbers every index row. Triggers on Message_IdxTbl keep it in
// step in the writer's own transaction, whichever program writes: a row
// inserted or changed gets a new number below zero, and such rows are
// always candidates, so the index is never behind the archive. Once enough
// have gathered, their bodies are read into a segment and their numbers
// turn positive: for each of 1,024
// buckets, one row listing, per gram, the documents that hold it. A
// deleted row's numbers stay in old segments without harm: candidates are
// joined back to Body_Doc.
//
// The grams are read after the registration's commit rather than in it:
// each page a transaction touches is one more synchronous write at its
// commit. For the same reason the sign of the number, not a column with an
// index of its own, tells which rows wait for a segment.
namespace BodyIndex {

// Documents per segment: the documents a search must read for want of a
// segment stay few, and a merge holds a few megabytes.
inline constexpr int kSegmentDocuments = 2048;

// The statements that add the index to an archive, in order.
QStringList schemaStatements();
// The statements that take it away again, in order.
QStringList dropStatements();
bool isPresent(const QSqlDatabase& db);

// Reads the bodies of the documents no segment holds yet into new segments
// when there are at least `minimum`, in a transaction of its own; on
// failure they stay as they were.
bool mergePending(const QSqlDatabase& db, int minimum = kSegmentDocuments, QString* error = nullptr);

struct RebuildResult
{
    bool ok = false;
    qint64 documents = 0;
    qint64 segments = 0;
    QString error;
};
// Adds the index to an archive without one, or numbers and reads every
// body again (an archive written by another program). progress(done, total).
RebuildResult rebuild(const QSqlDatabase& db, const std::function<void(qint64, qint64)>& progress = {});

// The documents that may match the filter's keyword lines, ascending; nullopt
// when the index cannot narrow the search (no keyword of two characters,
// or the index is unreadable). The archive must carry the index.
std::optional<QList<qint64>> candidates(const QSqlDatabase& db, const ArchiveFilter& filter);

// Narrows a condition to the given documents.
void restrictTo(SqlCondition& where, const QList<qint64>& documents);

} // namespace BodyIndex
