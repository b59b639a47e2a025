#pragma once

#include <QObject>

#include <functional>

class ArchiveListController;
class MainFrame;
class TDBSelectFrm;
class TDm_Ldb;

// "DB検索": opens the list when it is closed, runs the search dialog with
// the stored inputs, narrows the list on OK and stores what the dialog
// showed when it closed.
class SearchController : public QObject
{
    Q_OBJECT

public:
    SearchController(MainFrame& window, TDm_Ldb& database, ArchiveListController& list);

    void DBSelectExecute();

    // Tests: called with the dialog once it is filled in, instead of
    // showing it; the callback presses its buttons.
    std::function<void(TDBSelectFrm&)> runDialog;

private:
    void applyFilter(const TDBSelectFrm& dialog);

    MainFrame& m_window;
    TDm_Ldb& m_dm;
    ArchiveListController& m_list;
    bool m_hasAttachment = false; // "添付あり", for this run only
};
