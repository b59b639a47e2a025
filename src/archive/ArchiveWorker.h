#pragma once

#include "archive/ArchiveTarget.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QThread;
class TDm_Ldb;

// A long archive job on a thread of its own, with its own connection to
// the archive, so that the window's thread never stands still for it. A
// database connection belongs to the thread that made it: the connection
// is made, used and closed on the worker's thread.
class ArchiveWorker : public QObject
{
    Q_OBJECT

public:
    using Job = std::function<void(TDm_Ldb&)>;

    explicit ArchiveWorker(const QString& programFolder, QObject* parent = nullptr);
    // Waits for a job still running: a job that can be cancelled must be
    // told so first.
    ~ArchiveWorker() override;

    // Opens the archive and runs the job on a new thread; false, with
    // nothing started, while a job still runs. A job that can do without
    // the archive (a backup of other files) runs with it closed when it
    // cannot be opened.
    enum class Archive { Needed, Optional };
    bool start(const ArchiveTarget& archive, Job job, Archive need = Archive::Needed);
    bool isRunning() const;
    // Blocks until the job has ended (tell a job that can be cancelled first).
    void waitForEnd();
    // Once ended(): why the archive could not be opened (the job did not
    // run), or empty.
    QString connectionError() const { return m_connectionError; }

Q_SIGNALS:
    // Received on the thread that made the worker.
    void ended();

private:
    QString m_programFolder;
    std::unique_ptr<QThread> m_thread;
    QString m_connectionError;
    quint64 m_jobNumber = 0;
};
