#pragma once

#include "reading/ui/ReadingExtensions.h"

#include <QObject>
#include <QTimer>

class QAction;
class ReadingController;
class TDBListFrm;
class TDm_Ldb;
class MainFrame;

// The archive list: the "DB接続" toggle that opens and closes it, the list
// window as the last page of the tab area, sorting, font steps, the list
// commands and their shortcuts, and the display of a listed message
// (double click, or automatically after "WaitTime" seconds when "AutoView" is "1").
class ArchiveListController : public QObject, private ArchiveRows
{
    Q_OBJECT

public:
    ArchiveListController(MainFrame& window, TDm_Ldb& database, ReadingController& reading);

    void DBConnectExecute();
    // Closing the list, as opening files, backup and sender mode do.
    void closeList();
    void ShowDBList();
    void UpdateListCommands();
    // After the search narrowed the list: its commands and first row.
    void listFiltered();
    // After the list was read again (a deletion): the current row where it was.
    void listReopened(int formerRow);
    void ApplyAutoViewShortcuts();
    void DBGrid1TitleClick(int logicalColumn);
    void DBGrid1DblClick();
    void autoDisplay();
    void S1Click(); // shrink the grid font
    void S2Click(); // enlarge it
    // The list page leaves the tab area as a window of its own (a double
    // click on its tab), and docks back when that window is closed.
    void floatList();
    void dockList();
    bool isFloating() const;

    TDBListFrm* listWindow() const { return m_list; }

Q_SIGNALS:
    // "メッセージの削除" on the list: for whoever deletes.
    void deleteRequested();

private:
    void buildPopup();
    void showMatchedAttachment(const QModelIndex& current);
    // The attachment the filtered list's row was found through; empty when
    // its body matched or the search left attachments out.
    QString matchedAttachment(const QModelIndex& current) const;
    void autoDisplayNow();
    QString listCaption() const;
    bool listOpen() const override;
    bool currentRow(QString* id, QDateTime* date) const override;
    QString fetchToWorkFolder(const QString& id, const QDateTime& date) override;

    QAction* DelMsgDat = nullptr;
    QAction* ShrinkFont = nullptr;
    QAction* EnlargeFont = nullptr;
    QAction* PopupDisplay = nullptr;
    QAction* PopupExport = nullptr;

    MainFrame& m_window;
    TDm_Ldb& m_dm;
    ReadingController& m_reading;
    TDBListFrm* m_list = nullptr;
    QTimer m_autoView; // the automatic display after WaitTime seconds   // title clicks so far: their parity picks the
                       // order
};
