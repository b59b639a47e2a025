/*
 * Ties the checkable DBSelect action to the search dialog and the archive list. DBSelectExecute
 * first opens the list if it is closed, then fills TDBSelectFrm from the stored parameters and
 * runs it, either modally or through runDialog in tests. When the outcome is Applied, it passes
 * the dialog to applyFilter, and after any outcome it stores what the dialog holds. applyFilter
 * reads the matching rows on an ArchiveWorker with its own connection. Only after that read
 * succeeds does it reopen m_dm and hand it the rows. Between runs, the controller keeps only the
 * "添付あり" flag; the keyword join goes back into the settings.
 */
#include "archive/ui/SearchController.h"

#include "archive/ArchiveListModel.h"
#include "archive/ArchiveTexts.h"
#include "archive/ArchiveWorker.h"
#include "archive/FirebirdClient.h"
#include "archive/SearchParameters.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/JobWithProgress.h"
#include "archive/ui/TDBSelectFrm.h"
#include "base/Prompt.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "platform/ui/ProgressWindow.h"
#include "settings/AppSettings.h"

#include <QAction>

#include <atomic>
#include <mutex>

using namespace ArchiveTexts;

namespace {
constexpr int kShowProgressAfterMs = 300;
} // namespace

SearchController::SearchController(MainFrame& window, TDm_Ldb& database, ArchiveListController& list)
    : QObject(&window)
    , m_window(window)
    , m_dm(database)
    , m_list(list)
{
    // Checkable so the action's checked state marks a running dialog: it is set before the dialog
    // runs and cleared on every way out, including a failed connect.
    window.actions()->DBSelect->setCheckable(true);
    connect(window.actions()->DBSelect, &QAction::triggered, this, &SearchController::DBSelectExecute);
}

void SearchController::DBSelectExecute()
{
    MainActions* a = m_window.actions();
    m_window.setUpperPaneMode(MainFrame::UpperPaneMode::Normal);
    // A closed list gets one connect attempt; if the list is still closed afterwards, no dialog is
    // shown.
    if (!m_dm.isListOpen()) {
        m_list.DBConnectExecute();
        if (!m_dm.isListOpen()) {
            a->DBSelect->setChecked(false);
            return; // the connection has said why
        }
    }
    AppSettings& settings = m_window.settings();
    // dSelctRGroup1 picks the keyword join: the dialog checks "and 接続" for 1 and "or 接続" for any
    // other value.
    TDBSelectFrm dialog(m_window.prompt(), m_window.state.MyAppDataPath, m_window.state.CFunc, settings.dSelctRGroup1,
                        &m_window);
    a->DBSelect->setChecked(true);
    SearchInputs inputs = readSearchInputs(settings.parameters, QDate::currentDate());
    // The attachment filter comes from this controller rather than the stored parameters, so it
    // starts unchecked for each new controller.
    inputs.hasAttachment = m_hasAttachment;
    dialog.setInputs(inputs);
    m_window.leaveStayOnTop();
    if (runDialog) {
        runDialog(dialog);
        // done writes the histories, so a test that leaves the dialog open still has them written,
        // and the outcome stays whatever the buttons set (Closed if none).
        if (!dialog.isClosed())
            dialog.done(QDialog::Rejected); // a test that pressed nothing closes it
    } else {
        dialog.exec();
    }
    // Inputs are stored after every outcome; on Cancel the dialog has already put its opening
    // inputs back, so the stored parameters stay unchanged.
    if (dialog.outcome() == TDBSelectFrm::Outcome::Applied)
        applyFilter(dialog);
    storeSearchInputs(settings.parameters, dialog.inputs());
    m_hasAttachment = dialog.inputs().hasAttachment;
    settings.dSelctRGroup1 = dialog.keywordJoin();
    m_window.parametersChanged();
    a->DBSelect->setChecked(false);
    // After a failed search applyFilter has closed the list, so nothing is shown again.
    if (m_dm.isListOpen())
        m_list.ShowDBList();
}

// The search reads on a worker with its own connection, so that a search
// that reads many bodies never stands the window still: after 300 ms a
// progress window shows, and 中止 makes the engine drop the statement at
// once; the list keeps what it showed until the rows are there.
void SearchController::applyFilter(const TDBSelectFrm& dialog)
{
    const ArchiveFilter filter = dialog.filter();
    // A filter that is too long is refused before any worker or connection is started.
    if (const QString problem = ArchiveSearch::tooLongProblem(filter); !problem.isEmpty()) {
        m_window.prompt().error(problem);
        return;
    }
    std::optional<ArchiveListModel::Rows> rows;
    QString error;
    std::atomic<bool> cancelled{false};
    std::mutex handleGuard;
    // The handle is read and written only under handleGuard, and 0 means no statement is running,
    // so a cancel never targets a connection whose read has finished.
    quintptr handle = 0; // the worker's connection while its statements run
    ProgressWindow progress(kSearching, ProgressWindow::kCancelCaption, 0, &m_window);
    ArchiveWorker worker(m_window.programFolderPath());
    const bool started = runWithProgress(
        worker, m_dm.target(),
        [&](TDm_Ldb& dm) {
            {
                const std::lock_guard<std::mutex> lock(handleGuard);
                handle = engineHandle(dm.database());
            }
            rows = dm.readSearch(filter, &error);
            const std::lock_guard<std::mutex> lock(handleGuard);
            handle = 0;
        },
        progress, cancelled,
        [&] {
            const std::lock_guard<std::mutex> lock(handleGuard);
            // Cancelling acts only once the cancelled flag is set; until then this callback does
            // nothing.
            if (cancelled)
                cancelStatement(handle);
        },
        ArchiveWorker::Archive::Needed, kShowProgressAfterMs);
    // The cancelled flag is checked first, so rows that arrived anyway are dropped and the list
    // keeps what it showed.
    if (cancelled) {
        m_window.setStatusText(StatusPanel::Message, kSearchCancelled);
        return;
    }
    if (!rows) {
        // If the worker started and the read failed without text of its own, the cause is the
        // worker's connection, so its error is shown instead.
        m_window.prompt().error(started && error.isEmpty() ? worker.connectionError() : error);
        m_list.closeList();
        return;
    }
    // m_dm is reopened only after the rows are in hand; if that fails, the error is shown and the
    // read rows are discarded.
    if (!m_dm.open(&error)) {
        m_window.prompt().error(error);
        return;
    }
    m_dm.showSearch(filter, std::move(*rows));
    m_list.listFiltered();
}
