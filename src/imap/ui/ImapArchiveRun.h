#pragma once

#include "archive/ArchiveTarget.h"
#include "imap/ImapArchive.h"
#include "imap/ImapSession.h"

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class ArchiveWorker;
class TDm_Ldb;

// One archive run of an IMAP account on a thread of its own, with its own
// connection to the archive: the window stays responsive while the
// server is read and the messages registered. What the run reports comes
// to the window's thread as signals.
class ImapArchiveRun : public QObject
{
    Q_OBJECT

public:
    // options.progress and options.refused are the run's own.
    ImapArchiveRun(const ArchiveTarget& archive, const QString& programFolder, const ImapAccount& account,
                   const ImapArchive::Options& options, QObject* parent = nullptr);
    // Cancels a run still going and waits for it: what was fetched is
    // committed, the rest is left for the next run.
    ~ImapArchiveRun() override;

    void start();
    void cancel() { m_cancelled = true; }
    bool isRunning() const;

    // Once ended(): what the run did, and the messages it did not store.
    const ImapArchive::Summary& summary() const { return m_summary; }
    const QStringList& refusals() const { return m_refusals; }
    bool wasCancelled() const { return m_cancelled; }

Q_SIGNALS:
    // At most every tenth of a second, and when a folder begins or ends.
    void progressed(const QString& folder, int done, int total);
    void ended();

private:
    void work(TDm_Ldb& dm);

    ArchiveTarget m_archive;
    ImapAccount m_account;
    ImapArchive::Options m_options;
    std::atomic<bool> m_cancelled{false};
    ImapArchive::Summary m_summary;
    QStringList m_refusals;
    std::unique_ptr<ArchiveWorker> m_worker;
};
