#include "imap/ui/ImapArchiveRun.h"

#include "archive/OwnConnection.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

constexpr qint64 kProgressIntervalMs = 100;

} // namespace

ImapArchiveRun::ImapArchiveRun(const ArchiveTarget& archive, const QString& programFolder, const ImapAccount& account,
                               const ImapArchive::Options& options, QObject* parent)
    : QObject(parent)
    , m_archive(archive)
    , m_programFolder(programFolder)
    , m_account(account)
    , m_options(options)
{ }

ImapArchiveRun::~ImapArchiveRun()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
    }
}

void ImapArchiveRun::start()
{
    m_thread.reset(QThread::create([this] { work(); }));
    // Emitted on the run's thread, received on the window's.
    connect(m_thread.get(), &QThread::finished, this, &ImapArchiveRun::ended);
    m_thread->start();
}

bool ImapArchiveRun::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

// On the run's thread: the archive connection is made, used and closed
// here, since a database connection belongs to the thread that made it.
void ImapArchiveRun::work()
{
    OwnConnection connection(m_programFolder);
    TDm_Ldb& dm = connection.dm;
    QString error;
    if (!connection.open(m_archive, &error)) {
        m_summary.failures << error;
        return;
    }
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
    options.refused = [this](const MailboxImport::Refusal& r) {
        m_refusals << QStringLiteral("%1 #%2: %3").arg(r.mailbox).arg(r.position).arg(r.reason);
    };
    m_summary = ImapArchive::run(dm, m_account, options);
    dm.close();
}
