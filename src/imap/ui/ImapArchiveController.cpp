/*
 * Drives IMAP archiving from the main window's action. It loads the stored accounts, shows the
 * account dialog, and lists a server's folders on a worker thread while the dialog is open. It
 * saves accounts and, once the dialog is accepted, starts an ImapArchiveRun under a progress
 * window. m_run acts as the busy mark: while it exists, a second trigger is ignored and the action
 * stays disabled until runEnded resets it. Listings share a cancel flag and a sequence number, so
 * only the newest listing's answer reaches the dialog.
 */
#include "imap/ui/ImapArchiveController.h"

#include "archive/TDm_Ldb.h"
#include "base/Prompt.h"
#include "base/RunPace.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "imap/ImapTexts.h"
#include "imap/ui/ImapAccountDialog.h"
#include "imap/ui/ImapArchiveRun.h"
#include "platform/ui/ProgressWindow.h"
#include "settings/AppSettings.h"

#include <QAction>
#include <QDateTime>
#include <QPointer>
#include <QThread>

using namespace ImapTexts;

namespace {

constexpr int kCommitEvery = 100; // messages fetched in one command and committed together
// At most this many refusals go into the closing message; an ellipsis stands for the rest.
constexpr int kShownRefusals = 20;

// The listing thread fills this and the finished handler reads it. Shared ownership keeps it alive
// for whichever of them ends last.
struct FolderListing
{
    QList<ImapData::Folder> folders;
    QString error;
};

} // namespace

ImapArchiveController::ImapArchiveController(MainFrame& window, TDm_Ldb& database)
    : QObject(&window)
    , m_window(window)
    , m_dm(database)
{
    connect(window.actions()->ArchiveFromImap, &QAction::triggered, this, &ImapArchiveController::ImapArchiveExecute);
}

ImapArchiveController::~ImapArchiveController()
{
    // A listing still going is asked to stop and then waited for, since Qt does not allow a
    // running QThread to be destroyed.
    cancelListing();
    if (m_listing)
        m_listing->wait();
}

void ImapArchiveController::cancelListing()
{
    if (m_listingCancelled)
        *m_listingCancelled = true;
}

bool ImapArchiveController::isRunning() const
{
    return m_run && m_run->isRunning();
}

void ImapArchiveController::ImapArchiveExecute()
{
    if (m_run)
        return;
    // Archiving needs a target database file, so the dialog is not offered without one.
    if (m_dm.target().path.isEmpty()) {
        m_window.prompt().error(kNoArchiveChosen);
        return;
    }
    const QString settingsFolder = m_window.state.MyAppDataPath;
    QString error;
    const QList<StoredImapAccount> accounts = ImapAccounts::load(settingsFolder, &error);
    ImapAccountDialog dialog(&m_window);
    dialog.setAccounts(accounts, m_window.settings().imapAccount);
    if (!error.isEmpty())
        dialog.showStatus(error, true);
    // The lambdas hold the dialog by reference. It lives on this stack until the function returns,
    // and its connections end when it is destroyed.
    connect(&dialog, &ImapAccountDialog::foldersRequested, this,
            [this, &dialog](const ImapAccount& account) { listFolders(dialog, account); });
    connect(&dialog, &ImapAccountDialog::saveRequested, this, [this, &dialog] {
        if (saveAccounts(dialog))
            dialog.showStatus(kAccountsSaved, false);
    });
    connect(&dialog, &ImapAccountDialog::runRequested, this, [this, &dialog] {
        // Running saves first. A failed save keeps the dialog open and shows the error.
        if (saveAccounts(dialog))
            dialog.accept();
    });
    m_window.leaveStayOnTop();
    // A set runDialog drives the dialog in place of the modal exec.
    if (runDialog) {
        runDialog(dialog);
        if (dialog.isVisible())
            dialog.reject(); // a test that pressed nothing closes it
    } else {
        dialog.exec();
    }
    // The listing is cancelled but not waited for here. Its finished handler finds the dialog's
    // QPointer empty and drops the answer.
    cancelListing(); // nobody waits for its answer now
    const StoredImapAccount shown = dialog.shownAccount();
    // The shown account's name is remembered even when the dialog closes without a run.
    m_window.settings().imapAccount = shown.name;
    if (dialog.result() == QDialog::Accepted)
        startRun(shown);
}

// The server is asked on a thread of its own, so a slow or silent server
// never freezes the dialog; the answer comes back to the dialog, if it
// is still open.
void ImapArchiveController::listFolders(ImapAccountDialog& dialog, const ImapAccount& account)
{
    dialog.setBusy(true);
    // A listing asked for again replaces the one going.
    cancelListing();
    // The old thread is waited for before m_listing is replaced, so no running QThread is
    // destroyed.
    if (m_listing)
        m_listing->wait();
    auto listing = std::make_shared<FolderListing>();
    // Each listing gets a fresh flag. The old thread keeps its own flag, already set, while the
    // new one starts false.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_listingCancelled = cancelled;
    // The thread gets copies of the account and the shared pointers only, never the dialog.
    m_listing.reset(QThread::create([account, listing, cancelled] {
        ImapSession session;
        session.setCancelCheck([cancelled] { return cancelled->load(); });
        if (session.open(account, &listing->error)) {
            session.listFolders(&listing->folders, &listing->error);
            session.logout();
        }
    }));
    QPointer<ImapAccountDialog> alive(&dialog);
    // For example, when listing 1 is replaced by listing 2, listing 1's handler compares its 1
    // with m_listingNumber 2 and returns.
    const quint64 number = ++m_listingNumber;
    connect(m_listing.get(), &QThread::finished, this, [this, alive, listing, number] {
        // The answer of a listing replaced since, or of a closed dialog, is
        // nobody's.
        if (!alive || number != m_listingNumber)
            return;
        alive->setBusy(false);
        if (listing->error.isEmpty())
            alive->showFolders(listing->folders);
        else
            alive->showStatus(listing->error, true);
    });
    m_listing->start();
}

bool ImapArchiveController::saveAccounts(ImapAccountDialog& dialog)
{
    QString error;
    if (ImapAccounts::save(m_window.state.MyAppDataPath, dialog.accounts(), &error))
        return true;
    dialog.showStatus(error, true);
    return false;
}

void ImapArchiveController::startRun(const StoredImapAccount& stored)
{
    ImapArchive::Options options;
    options.folders = stored.folders;
    options.commitEvery = kCommitEvery;
    options.accountRows = m_window.settings().parameters.accountRows();
    m_runHost = stored.account.host;
    m_progressFolder.clear();
    // The action stays disabled for the whole run; runEnded enables it again.
    m_window.actions()->ArchiveFromImap->setEnabled(false);
    m_progress = std::make_unique<ProgressWindow>(kRunStarting.arg(m_runHost), ProgressWindow::kCancelCaption,
                                                  ProgressWindow::kSteps, &m_window);
    m_progress->setObjectName(QStringLiteral("ImapProgress"));
    // Auto close and auto reset are off, so reaching the last step neither hides nor resets the
    // window before runEnded.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_run = std::make_unique<ImapArchiveRun>(m_dm.target(), m_window.programFolderPath(), stored.account, options);
    connect(m_progress.get(), &QProgressDialog::canceled, m_run.get(), &ImapArchiveRun::cancel);
    connect(m_run.get(), &ImapArchiveRun::progressed, this, &ImapArchiveController::showProgress);
    connect(m_run.get(), &ImapArchiveRun::ended, this, &ImapArchiveController::runEnded);
    m_progress->show();
    m_run->start();
}

void ImapArchiveController::showProgress(const QString& folder, int done, int total)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Pace is measured from the first report for each folder. A total of zero counts as complete.
    // For example, 30 of 120 gives a fraction of 0.25 and a bar value of 0.25 × kSteps.
    if (folder != m_progressFolder) {
        m_progressFolder = folder;
        m_folderStartMs = now;
    }
    const double fraction = total > 0 ? double(done) / double(total) : 1.0;
    const RunPace pace = runPace(now - m_folderStartMs, done > 0 ? fraction : 0.0, done);
    m_progress->setValue(int(fraction * ProgressWindow::kSteps));
    m_progress->setLabelText(kRunProgress.arg(folder).arg(done).arg(total).arg(pace.perSecond).arg(pace.secondsLeft));
}

void ImapArchiveController::runEnded()
{
    // The summary and refusals are read before m_run is reset, which destroys the run.
    const ImapArchive::Summary summary = m_run->summary();
    const QStringList refusals = m_run->refusals();
    m_run.reset();
    m_progress.reset();
    const QString text = m_runHost + QStringLiteral(": ") + summary.messages.describe();
    m_window.setStatusText(StatusPanel::Message, text);
    QStringList lines{text};
    lines << summary.failures << summary.notes;
    lines << refusals.mid(0, kShownRefusals);
    if (refusals.size() > kShownRefusals)
        lines << QStringLiteral("…");
    m_window.actions()->ArchiveFromImap->setEnabled(true);
    Q_EMIT archiveEnded();
    // Any failure shows the report as an error, otherwise as information, with its lines joined by
    // CRLF.
    if (summary.failures.isEmpty())
        m_window.prompt().information(lines.join(QStringLiteral("\r\n")));
    else
        m_window.prompt().error(lines.join(QStringLiteral("\r\n")));
}
