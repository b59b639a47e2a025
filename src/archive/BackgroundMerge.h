#pragma once

#include "archive/ArchiveTarget.h"

#include <QObject>
#include <QString>

#include <memory>

class ArchiveWorker;

// The body index's merge on a thread of its own, with its own connection
// to the archive: reading 2,048 waiting bodies into a segment takes a
// quarter of a second or more, which the window's thread must not stand
// still for. A request while a merge runs is dropped; the rows it would
// have read wait for the next, and searches read them meanwhile.
class BackgroundMerge : public QObject
{
    Q_OBJECT

public:
    BackgroundMerge(const QString& programFolder, QObject* parent = nullptr);
    // Waits for a merge still running: it commits or rolls back whole.
    ~BackgroundMerge() override;

    void request(const ArchiveTarget& archive);
    bool isRunning() const;

Q_SIGNALS:
    // A merge ended; error empty when it worked (or there was too little to merge).
    void merged(const QString& error);

private:
    // Before the worker: members go in reverse order, and the worker's
    // destructor waits for a job that writes the error.
    QString m_error;
    std::unique_ptr<ArchiveWorker> m_worker;
};
