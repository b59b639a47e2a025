#include "archive/ui/SearchController.h"

#include "archive/ArchiveListModel.h"
#include "archive/SearchParameters.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/TDBSelectFrm.h"
#include "base/Prompt.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "settings/AppSettings.h"

#include <QAction>

SearchController::SearchController(MainFrame& window, TDm_Ldb& database, ArchiveListController& list)
    : QObject(&window)
    , m_window(window)
    , m_dm(database)
    , m_list(list)
{
    window.actions()->DBSelect->setCheckable(true);
    connect(window.actions()->DBSelect, &QAction::triggered, this, &SearchController::DBSelectExecute);
}

void SearchController::DBSelectExecute()
{
    MainActions* a = m_window.actions();
    m_window.setUpperPaneMode(MainFrame::UpperPaneMode::Normal);
    if (!m_dm.isListOpen()) {
        m_list.DBConnectExecute();
        if (!m_dm.isListOpen()) {
            a->DBSelect->setChecked(false);
            return; // the connection has said why
        }
    }
    AppSettings& settings = m_window.settings();
    TDBSelectFrm dialog(m_window.prompt(), m_window.state.MyAppDataPath, m_window.state.CFunc, settings.dSelctRGroup1,
                        &m_window);
    a->DBSelect->setChecked(true);
    SearchInputs inputs = readSearchInputs(settings.parameters, QDate::currentDate());
    inputs.hasAttachment = m_hasAttachment;
    dialog.setInputs(inputs);
    m_window.leaveStayOnTop();
    if (runDialog) {
        runDialog(dialog);
        if (!dialog.isClosed())
            dialog.done(QDialog::Rejected); // a test that pressed nothing closes it
    } else {
        dialog.exec();
    }
    if (dialog.outcome() == TDBSelectFrm::Outcome::Applied)
        applyFilter(dialog);
    storeSearchInputs(settings.parameters, dialog.inputs());
    m_hasAttachment = dialog.inputs().hasAttachment;
    settings.dSelctRGroup1 = dialog.keywordJoin();
    m_window.parametersChanged();
    a->DBSelect->setChecked(false);
    if (m_dm.isListOpen())
        m_list.ShowDBList();
}

void SearchController::applyFilter(const TDBSelectFrm& dialog)
{
    QString error;
    if (!m_dm.filterList(dialog.filter(), &error)) {
        m_window.prompt().error(error);
        m_list.closeList();
        return;
    }
    m_list.listFiltered();
}
