#include "archive/BackgroundMerge.h"

#include "archive/BodyIndex.h"
#include "archive/OwnConnection.h"

#include <QThread>

BackgroundMerge::BackgroundMerge(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_programFolder(programFolder)
{ }

BackgroundMerge::~BackgroundMerge()
{
    if (m_thread)
        m_thread->wait();
}

bool BackgroundMerge::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void BackgroundMerge::request(const ArchiveTarget& archive)
{
    if (isRunning())
        return;
    m_thread.reset(QThread::create([this, archive] {
        // A connection belongs to the thread that made it: made, used and
        // closed here.
        OwnConnection connection(m_programFolder);
        QString error;
        if (connection.open(archive, &error))
            BodyIndex::mergePending(connection.dm.database(), BodyIndex::kSegmentDocuments, &error);
        connection.dm.close();
        m_error = error;
    }));
    connect(m_thread.get(), &QThread::finished, this, [this] { Q_EMIT merged(m_error); });
    m_thread->start();
}
