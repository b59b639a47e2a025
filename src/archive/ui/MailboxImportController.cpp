/*
 * Lets the user pick a mailbox, remembers its folder, and imports mailboxes one at a time,
 * queueing any path handed over while one runs. Each import runs on an ArchiveWorker through
 * runWithProgress, whose nested event loop keeps the window responsive. The worker stores its
 * figures in atomics, which a timer on the window's thread turns into the progress bar and label.
 * Afterwards the status bar and a message box report the summary, any error and the first
 * refusals, and importEnded is emitted.
 */
#include "archive/ui/MailboxImportController.h"

#include "archive/ui/JobWithProgress.h"

#include "archive/ArchiveTexts.h"
#include "archive/ArchiveWorker.h"
#include "archive/MailboxImport.h"
#include "archive/TDm_Ldb.h"
#include "base/Prompt.h"
#include "base/RunPace.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "platform/ui/ProgressWindow.h"
#include "settings/AppSettings.h"

#include <QAction>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <atomic>

using namespace ArchiveTexts;

namespace {

constexpr int kCommitEvery = 50;   // messages per transaction: one commit's forced write each
constexpr int kShownRefusals = 20; // in the closing message box

} // namespace

MailboxImportController::MailboxImportController(MainFrame& window, TDm_Ldb& database)
    : QObject(&window)
    , m_window(window)
    , m_dm(database)
{
    connect(window.actions()->MailboxImport, &QAction::triggered, this, &MailboxImportController::MailboxImportExecute);
}

void MailboxImportController::MailboxImportExecute()
{
    AppSettings& settings = m_window.settings();
    const QString path = m_window.prompt().mailboxPath(settings.mlReadPath);
    if (path.isEmpty())
        return;
    settings.mlReadPath = QFileInfo(path).absolutePath();
    importMailbox(path);
}

void MailboxImportController::importMailbox(const QString& path)
{
    // runWithProgress runs a nested event loop, so a drop or a second start can call this again
    // during an import; the path is then queued, and the loop below runs it next.
    m_waiting << path;
    if (m_running)
        return;
    m_running = true;
    while (!m_waiting.isEmpty())
        runImport(m_waiting.takeFirst());
    m_running = false;
}

void MailboxImportController::runImport(const QString& path)
{
    QAction* action = m_window.actions()->MailboxImport;
    action->setEnabled(false);
    ProgressWindow progress(kImportCaption, ProgressWindow::kCancelCaption, ProgressWindow::kSteps, &m_window);
    // Reaching the maximum must not reset or hide the window while the job still runs;
    // runWithProgress closes it once the job has ended.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.show();

    // The import runs on a worker with its own connection; the window's
    // thread only shows how far it is, from figures the worker leaves.
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    std::atomic<int> handled{0};
    QStringList refusals;
    MailboxImport::Options options;
    options.accountRows = m_window.settings().parameters.accountRows();
    options.commitEvery = kCommitEvery;
    options.refused = [&refusals](const MailboxImport::Refusal& r) {
        refusals << QStringLiteral("%1 #%2: %3").arg(r.mailbox).arg(r.position).arg(r.reason);
    };
    // Runs on the worker's thread and only stores figures for the window's timer; it returns false
    // once 中止 has set cancelled.
    options.progress = [&](const MailboxImport::Summary& s) {
        done = s.done;
        total = s.total;
        handled = s.handled();
        return !cancelled;
    };
    MailboxImport::Summary summary;
    ArchiveWorker worker(m_window.programFolderPath());
    QElapsedTimer clock;
    clock.start();
    runWithProgress(
        worker, m_dm.target(), [&](TDm_Ldb& dm) { summary = MailboxImport::import(dm, path, options); }, progress,
        cancelled,
        [&] {
            // For example, done 250 of total 1000 gives 0.25, a quarter of kSteps; a total that is
            // still 0 gives 0 instead of dividing by zero.
            const double fraction = total > 0 ? double(done) / double(total) : 0.0;
            const RunPace pace = runPace(clock.elapsed(), fraction, handled);
            progress.setValue(int(fraction * ProgressWindow::kSteps));
            progress.setLabelText(kImportProgress.arg(handled).arg(pace.perSecond).arg(pace.secondsLeft));
        });
    // A connection error takes the place of the import's own, so the box below becomes an error
    // box.
    if (!worker.connectionError().isEmpty())
        summary.error = worker.connectionError();

    const QString text = QFileInfo(path).fileName() + QStringLiteral(": ") + summary.describe();
    m_window.setStatusText(StatusPanel::Message, text);
    QStringList lines{text};
    if (!summary.error.isEmpty())
        lines << summary.error;
    // With 25 refusals, the first 20 are listed and then an ellipsis.
    lines << refusals.mid(0, kShownRefusals);
    if (refusals.size() > kShownRefusals)
        lines << QStringLiteral("…");
    if (summary.error.isEmpty())
        m_window.prompt().information(lines.join(QStringLiteral("\r\n")));
    else
        m_window.prompt().error(lines.join(QStringLiteral("\r\n")));
    Q_EMIT importEnded();
    action->setEnabled(true);
}
