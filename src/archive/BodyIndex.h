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
// Triggers on Message_IdxTbl put every row inserted or changed into
// Body_Waiting, in the writer's own transaction, whichever program writes;
// such rows are always candidates, so the index is never behind the
// archive. Once enough have gathered, a merge reads their bodies into a
// segment and numbers them in Body_Doc: for each of 1,024 buckets, one row
// listing, per gram, the documents that hold it. A number whose row was
// deleted or changed stays in old segments without harm: candidates are
// joined back through Body_Doc, and LIKE decides.
//
// A registration writes one small row to a table without an index: each
// page a transaction touches is one more synchronous write at its commit.
// The grams are read by the merge, after the registrations' commits.
namespace BodyIndex {

// Documents per segment: the documents a search must read for want of a
// segment stay few, and a merge holds a few megabytes.
inline constexpr int kSegmentDocuments = 2048;

// The statements that add the index to an archive, in order.
QStringList schemaStatements();
// The statements that take it away again, in order.
QStringList dropStatements();
bool isPresent(const QSqlDatabase& db);

// Reads the bodies of the waiting rows into new segments when there are at
// least `minimum`, in a transaction of its own; on failure they stay as
// they were.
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

// The documents in segments that may match the filter's keyword lines,
// ascending; nullopt when the index cannot narrow the search (no keyword of
// two characters, too many candidates, or the index is unreadable). The
// archive must carry the index.
std::optional<QList<qint64>> candidates(const QSqlDatabase& db, const ArchiveFilter& filter);

// Narrows a condition to the given documents and the waiting rows.
void restrictTo(SqlCondition& where, const QList<qint64>& documents);

} // namespace BodyIndex
