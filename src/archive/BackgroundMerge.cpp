/*
 * Runs the body index's merge on an ArchiveWorker and reports its outcome through the merged
 * signal. The job stores the merge's error in m_error, which is read once the worker ends.
 */
#include "archive/BackgroundMerge.h"

#include "archive/ArchiveWorker.h"
#include "archive/BodyIndex.h"
#include "archive/TDm_Ldb.h"

BackgroundMerge::BackgroundMerge(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_worker(std::make_unique<ArchiveWorker>(programFolder))
{
    // A connection error, when there is one, is reported in place of the merge's own error.
    connect(m_worker.get(), &ArchiveWorker::ended, this,
            [this] { Q_EMIT merged(m_worker->connectionError().isEmpty() ? m_error : m_worker->connectionError()); });
}

BackgroundMerge::~BackgroundMerge() = default;

bool BackgroundMerge::isRunning() const
{
    return m_worker->isRunning();
}

void BackgroundMerge::request(const ArchiveTarget& archive)
{
    m_worker->start(archive, [this](TDm_Ldb& dm) {
        QString error;
        // With fewer than kSegmentDocuments rows waiting, mergePending returns without merging and
        // leaves the error empty.
        BodyIndex::mergePending(dm.database(), BodyIndex::kSegmentDocuments, &error);
        m_error = error;
    });
}
