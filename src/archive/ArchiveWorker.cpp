#include "archive/ArchiveWorker.h"

#include "archive/ArchiveTexts.h"
#include "archive/OwnConnection.h"

#include <QThread>

ArchiveWorker::ArchiveWorker(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_programFolder(programFolder)
{ }

ArchiveWorker::~ArchiveWorker()
{
    if (m_thread)
        m_thread->wait();
}

bool ArchiveWorker::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void ArchiveWorker::waitForEnd()
{
    if (m_thread)
        m_thread->wait();
}

bool ArchiveWorker::start(const ArchiveTarget& archive, Job job, Archive need)
{
    if (isRunning())
        return false;
    if (m_thread)
        m_thread->wait(); // finished, its signal perhaps not yet delivered
    m_connectionError.clear();
    m_thread.reset(QThread::create([this, archive, need, job = std::move(job)] {
        OwnConnection connection(m_programFolder);
        QString error;
        const bool open = !archive.path.isEmpty() && connection.open(archive, &error);
        if (!open && need == Archive::Needed) {
            m_connectionError = error.isEmpty() ? ArchiveTexts::kSetDatabase : error;
            return;
        }
        job(connection.dm);
        connection.dm.close();
    }));
    // Emitted on the worker's thread, delivered on this object's; the end of
    // a job replaced since (its signal still queued) is not this one's.
    const quint64 number = ++m_jobNumber;
    connect(m_thread.get(), &QThread::finished, this, [this, number] {
        if (number == m_jobNumber)
            Q_EMIT ended();
    });
    m_thread->start();
    return true;
}
