#include "imap/ui/ImapArchiveRun.h"

#include "archive/ArchiveWorker.h"
#include "archive/TDm_Ldb.h"

#include <QElapsedTimer>

namespace {

constexpr qint64 kProgressIntervalMs = 100;

} // namespace

ImapArchiveRun::ImapArchiveRun(const ArchiveTarget& archive, const QString& programFolder, const ImapAccount& account,
                               const ImapArchive::Options& options, QObject* parent)
    : QObject(parent)
    , m_archive(archive)
    , m_account(account)
    , m_options(options)
    , m_worker(std::make_unique<ArchiveWorker>(programFolder))
{
    connect(m_worker.get(), &ArchiveWorker::ended, this, [this] {
        if (!m_worker->connectionError().isEmpty())
            m_summary.failures << m_worker->connectionError();
        Q_EMIT ended();
    });
}

ImapArchiveRun::~ImapArchiveRun()
{
    cancel(); // the worker then waits for what is being committed
}

void ImapArchiveRun::start()
{
    m_worker->start(m_archive, [this](TDm_Ldb& dm) { work(dm); });
}

bool ImapArchiveRun::isRunning() const
{
    return m_worker->isRunning();
}

// On the run's thread, with the run's own connection.
void ImapArchiveRun::work(TDm_Ldb& dm)
{
    QElapsedTimer sinceShown;
    sinceShown.start();
    QString shownFolder;
    ImapArchive::Options options = m_options;
    options.progress = [&](const QString& folder, int done, int total) {
        if (folder != shownFolder || done == total || sinceShown.elapsed() >= kProgressIntervalMs) {
            shownFolder = folder;
            sinceShown.restart();
            Q_EMIT progressed(folder, done, total);
        }
        return !m_cancelled;
    };
    options.cancelled = [this] { return m_cancelled.load(); };
    options.refused = [this](const MailboxImport::Refusal& r) {
        m_refusals << QStringLiteral("%1 #%2: %3").arg(r.mailbox).arg(r.position).arg(r.reason);
    };
    m_summary = ImapArchive::run(dm, m_account, options);
}
