/*
 * Opens and closes the archive list through the database module and shows it either as the tab
 * area's trailing page or as a floating window of its own. It also drives the list's commands,
 * sorting, font steps and automatic display. DBConnectExecute opens the list and then runs
 * UpdateListCommands, ShowDBList and ApplyAutoViewShortcuts, while closeList undoes that and hands
 * the list back to the window. The shared state is the window's pmode bits ListOpen and
 * ListFloating, along with the settings' grid layout, font size and floating window size. It also
 * serves the reading controller as its ArchiveRows, giving the current row's key and fetching the
 * stored message into the work folder.
 */
#include "archive/ui/ArchiveListController.h"

#include "archive/ArchiveFetch.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveTexts.h"
#include "archive/AttachmentIndex.h"
#include "archive/ListRules.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/TDBListFrm.h"
#include "base/Prompt.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFolders.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>

using namespace ArchiveTexts;

ArchiveListController::ArchiveListController(MainFrame& window, TDm_Ldb& database, ReadingController& reading)
    : QObject(&window)
    , m_window(window)
    , m_dm(database)
    , m_reading(reading)
{
    // Single shot, so each autoDisplay call restarts one pending display instead of queueing
    // another.
    m_autoView.setSingleShot(true);
    m_autoView.setTimerType(Qt::PreciseTimer);
    connect(&m_autoView, &QTimer::timeout, this, &ArchiveListController::autoDisplayNow);
    MainActions* a = window.actions();
    // Checkable so its checked state can show whether the list is open; DBConnectExecute,
    // listFiltered and closeList keep it in step.
    a->DBConnect->setCheckable(true);
    // Owned by the window and disabled until the list has rows; triggering it only emits
    // deleteRequested, and the deletion belongs to whoever listens.
    DelMsgDat = new QAction(QStringLiteral("メッセージの削除 (&D)"), &window);
    DelMsgDat->setObjectName(QStringLiteral("DelMsgDat"));
    DelMsgDat->setEnabled(false);
    connect(DelMsgDat, &QAction::triggered, this, &ArchiveListController::deleteRequested);

    // Owned by the window while it is on no page, so that it goes with it.
    m_list = new TDBListFrm(&window);
    // The grid shows the database module's own list model, so reopening the list there refreshes
    // the grid without a new model.
    m_list->setModel(m_dm.FDTbl1());
    m_list->applyLayout(window.settings().grid);
    m_list->setGridFontSize(window.settings().dLstFrmFntSize);
    m_list->hide();
    buildPopup();

    connect(a->DBConnect, &QAction::triggered, this, &ArchiveListController::DBConnectExecute);
    connect(m_list->grid(), &QAbstractItemView::doubleClicked, this, &ArchiveListController::DBGrid1DblClick);
    // Enter on a row opens it, as a double click does.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        // Widget context: the keys act only while the grid itself has focus; Return and the
        // keypad's Enter are separate keys, hence two shortcuts.
        auto* open = new QShortcut(QKeySequence(key), m_list->grid(), nullptr, nullptr, Qt::WidgetShortcut);
        connect(open, &QShortcut::activated, this, &ArchiveListController::DBGrid1DblClick);
    }
    connect(m_list->grid()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &ArchiveListController::DBGrid1TitleClick);
    // A click on the row that is already current does not change the current row, so it restarts
    // the automatic display here as well.
    connect(m_list->grid(), &QAbstractItemView::clicked, this, &ArchiveListController::autoDisplay);
    connect(&window, &MainFrame::parametersEdited, this, &ArchiveListController::ApplyAutoViewShortcuts);
    // The layout and font as the user left them go back into the settings.
    connect(&window, &MainFrame::shuttingDown, this, [this] {
        // Taken before closeList, which removes, hides and re-parents the list.
        m_window.settings().grid = m_list->currentLayout();
        closeList();
    });

    // Only a double click on the list's own tab floats it; other pages' tabs are ignored.
    connect(&window, &MainFrame::pageTabDoubleClicked, this, [this](QWidget* page) {
        if (page == m_list)
            floatList();
    });
    // Only a floating list answers true, after docking back into the tab area; a docked list
    // answers false and nothing changes.
    m_list->closeQuery = [this] {
        if (!(m_window.state.pmode & PMode::ListFloating))
            return false;
        dockList();
        return true;
    };
    // The size is remembered only while floating, so resizes made by the tab area do not overwrite
    // the floating window's size.
    connect(m_list, &TDBListFrm::resized, this, [this](const QSize& size) {
        if (isFloating()) {
            m_window.settings().listWindow.width = size.width();
            m_window.settings().listWindow.height = size.height();
        }
    });

    // From here on the reading controller asks this object for listOpen, currentRow and
    // fetchToWorkFolder.
    reading.setArchiveRows(this);
}

bool ArchiveListController::listOpen() const
{
    return m_dm.isListOpen();
}

bool ArchiveListController::currentRow(QString* id, QDateTime* date) const
{
    // Negative when no row is current; then id and date are left untouched.
    const int row = m_list->currentRow();
    if (row < 0)
        return false;
    *id = m_dm.FDTbl1()->messageId(row);
    *date = m_dm.FDTbl1()->messageDate(row);
    // True only when the date is valid; an empty id can still come back with true.
    return date->isValid();
}

void ArchiveListController::buildPopup()
{
    MainActions* a = m_window.actions();
    QMenu* menu = m_list->popupMenu();
    // The popup entries trigger the main actions, so display and export run the same code as the
    // main commands.
    PopupDisplay = menu->addAction(QStringLiteral("メッセージの表示 (&R)"), a->DispMsgDat, &QAction::trigger);
    PopupDisplay->setObjectName(QStringLiteral("PopupDisplay"));
    PopupExport
        = menu->addAction(QStringLiteral("メッセージファイルのエクスポート (&T)"), a->ExprtMsgFile, &QAction::trigger);
    PopupExport->setObjectName(QStringLiteral("PopupExport"));
    menu->addSeparator();
    menu->addAction(DelMsgDat);
    menu->addSeparator();
    ShrinkFont = menu->addAction(QStringLiteral("フォントサイズ (&S) - 縮小"), this, &ArchiveListController::S1Click);
    ShrinkFont->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    EnlargeFont = menu->addAction(QStringLiteral("フォントサイズ (&L) - 拡大"), this, &ArchiveListController::S2Click);
    EnlargeFont->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Shortcuts on these entries work only while focus is inside the list window, which is why the
    // actions are also added to it below.
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    m_list->addActions(menu->actions());
    // The popup entries follow their actions' enabled state.
    const auto mirror = [](QAction* source, QAction* entry) {
        entry->setEnabled(source->isEnabled());
        // The entry is the connection's context, so the connection ends when the entry is
        // destroyed; both font entries follow SetListFontSize.
        QObject::connect(source, &QAction::changed, entry, [source, entry] { entry->setEnabled(source->isEnabled()); });
    };
    mirror(a->DispMsgDat, PopupDisplay);
    mirror(a->ExprtMsgFile, PopupExport);
    mirror(a->SetListFontSize, ShrinkFont);
    mirror(a->SetListFontSize, EnlargeFont);
}

void ArchiveListController::DBConnectExecute()
{
    MainActions* a = m_window.actions();
    m_window.setUpperPaneMode(MainFrame::UpperPaneMode::Normal);
    m_window.setStatusText(StatusPanel::Left, QString());
    m_window.setStatusText(StatusPanel::Message, QString());
    // The toggle ends any search: the list opens whole again.
    m_dm.clearListFilter();
    // The toggle's closing half: an open list is closed, along with the message shown from it.
    if (m_dm.isListOpen()) {
        m_window.ClearMessageView();
        closeList();
        return;
    }
    QString error;
    if (!m_dm.openList(&error)) {
        // Triggering a checkable action has already checked it, so a failed opening unchecks it
        // again.
        a->DBConnect->setChecked(false);
        m_window.setStatusText(StatusPanel::Message, error);
        return;
    }
    m_window.state.pmode |= PMode::ListOpen;
    a->DBConnect->setChecked(true);
    // A network drive icon while open; closeList puts the hard drive icon back.
    a->DBConnect->setIcon(m_window.style()->standardIcon(QStyle::SP_DriveNetIcon));
    UpdateListCommands();
    ShowDBList();
    m_window.setStatusText(StatusPanel::Message, kConnected);
    ApplyAutoViewShortcuts();
}

void ArchiveListController::closeList()
{
    MainActions* a = m_window.actions();
    m_dm.closeList();
    // The cast keeps the mask within pmode's 16 bits, since ~ yields an int.
    m_window.state.pmode &= quint16(~PMode::ListOpen);
    a->DBConnect->setChecked(false);
    a->DBConnect->setIcon(m_window.style()->standardIcon(QStyle::SP_DriveHDIcon));
    for (QAction* action : {a->DispMsgDat, DelMsgDat, a->ExprtMsgFile, a->SetListFontSize})
        action->setEnabled(false);
    // Docked first, so that removeTrailingPage finds it among the pages; it is then hidden and
    // given back to the window so it lives on with it.
    if (isFloating())
        dockList();
    m_window.removeTrailingPage(m_list);
    m_list->hide();
    m_list->setParent(&m_window);
    a->DBUpdate->setEnabled(false);
}

bool ArchiveListController::isFloating() const
{
    // True only after floatList set Qt::Window; dockList's setParent without flags makes it a
    // child widget again.
    return m_list->isWindow();
}

void ArchiveListController::floatList()
{
    // False when the list is not a page (already floating or never shown); then nothing is done.
    if (!m_window.removeTrailingPage(m_list))
        return;
    // ListFloating is set only for an open list, so closeQuery docks a floating window only while
    // that flag stands.
    if (m_dm.isListOpen())
        m_window.state.pmode |= PMode::ListFloating;
    else
        m_window.state.pmode &= quint16(~PMode::ListFloating);
    m_list->setParent(&m_window, Qt::Window);
    m_list->setWindowTitle(listCaption());
    // The size comes from the settings, which the resized handler keeps up to date while floating.
    m_list->resize(m_window.settings().listWindow.width, m_window.settings().listWindow.height);
    // It opens where the page was.
    m_list->move(m_window.pagesOrigin() + QPoint(24, 24));
    m_list->show();
}

void ArchiveListController::dockList()
{
    m_window.state.pmode &= quint16(~PMode::ListFloating);
    m_list->setParent(&m_window);
    m_window.addTrailingPage(m_list, listCaption());
}

void ArchiveListController::ShowDBList()
{
    m_window.addTrailingPage(m_list, listCaption());
    // With rows and no current cell, the first row becomes current at column 1, so the keys and
    // automatic display have a row to start from.
    if (m_dm.FDTbl1()->rowCount() > 0 && !m_list->grid()->currentIndex().isValid())
        m_list->grid()->setCurrentIndex(m_dm.FDTbl1()->index(0, 1));
    // UniqueConnection because ShowDBList runs at every opening; without it, each opening would
    // add another call of autoDisplay per row change.
    connect(m_list->grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ArchiveListController::autoDisplay, Qt::UniqueConnection);
    connect(m_list->grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &ArchiveListController::showMatchedAttachment, Qt::UniqueConnection);
    // The keys go to the list just shown (arrows, Enter), nowhere else.
    m_list->grid()->setFocus(Qt::OtherFocusReason);
}

// A message a search found through an attachment: the status bar names it.
void ArchiveListController::showMatchedAttachment(const QModelIndex& current)
{
    const QString name = matchedAttachment(current);
    if (!name.isEmpty())
        m_window.setStatusText(StatusPanel::Message, kFoundInAttachment.arg(name));
}

QString ArchiveListController::matchedAttachment(const QModelIndex& current) const
{
    const std::optional<ArchiveFilter>& filter = m_dm.listFilter();
    // Empty unless a search is active that looked into attachments and has body lines.
    if (!current.isValid() || !filter || !filter->bodyInAttachments || !filter->hasBodyLines())
        return QString();
    const ArchiveListModel* list = m_dm.FDTbl1();
    return AttachmentIndex::matchedAttachment(m_dm.database(), list->messageId(current.row()),
                                              list->messageDate(current.row()), *filter);
}

void ArchiveListController::UpdateListCommands()
{
    MainActions* a = m_window.actions();
    // The same test enables all five commands, the search included, on any non-empty list.
    const bool rows = m_dm.FDTbl1()->rowCount() > 0;
    for (QAction* action : {a->DBSelect, a->DispMsgDat, DelMsgDat, a->ExprtMsgFile, a->SetListFontSize})
        action->setEnabled(rows);
}

void ArchiveListController::listFiltered()
{
    MainActions* a = m_window.actions();
    const bool rows = m_dm.FDTbl1()->rowCount() > 0;
    // The search stays available on an empty result, so that the user can
    // search again.
    for (QAction* action : {a->DispMsgDat, a->ExprtMsgFile, DelMsgDat, a->SetListFontSize})
        action->setEnabled(rows);
    // A search can open the list, so the open state and the toggle are set here too.
    m_window.state.pmode |= PMode::ListOpen;
    a->DBConnect->setChecked(true);
    listReopened(0);
    const int count = m_dm.FDTbl1()->rowCount();
    // Example: 12 rows give kSearchFound with 12; none gives the search's own nothing-found text
    // for its filter.
    QString found = count > 0 ? kSearchFound.arg(count) : ArchiveSearch::nothingFoundText(m_dm.listFilter());
    const QString attachment = matchedAttachment(m_list->grid()->currentIndex());
    if (!attachment.isEmpty())
        found += QStringLiteral("。") + kFoundInAttachment.arg(attachment);
    m_window.setStatusText(StatusPanel::Message, found);
    if (isFloating())
        m_list->setWindowTitle(listCaption());
    else
        m_window.addTrailingPage(m_list, listCaption());
}

// The caption says when the list holds a search's result, and how much.
QString ArchiveListController::listCaption() const
{
    // The module's list model may not exist yet, then counted as 0 rows.
    const int rows = m_dm.FDTbl1() ? m_dm.FDTbl1()->rowCount() : 0;
    if (m_dm.isListFiltered())
        return kFilteredCaption.arg(rows);
    return m_dm.isListOpen() ? kCountedCaption.arg(rows) : kListCaption;
}

void ArchiveListController::listReopened(int formerRow)
{
    const int rows = m_dm.FDTbl1()->rowCount();
    // Clamped to the new end: a deleted last row 9 of 10 leaves 9 rows and makes row 8 current; an
    // empty list leaves no current row.
    if (rows > 0)
        m_list->grid()->setCurrentIndex(m_dm.FDTbl1()->index(qBound(0, formerRow, rows - 1), 1));
}

void ArchiveListController::ApplyAutoViewShortcuts()
{
    // Only the exact value "1" turns automatic display on; then Ctrl+R, Ctrl+T and Ctrl+Delete are
    // left unbound on these entries.
    const bool automatic = m_window.settings().parameters.value(QStringLiteral("AutoView")) == QLatin1String("1");
    PopupDisplay->setShortcut(automatic ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_R));
    PopupExport->setShortcut(automatic ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_T));
    DelMsgDat->setShortcut(automatic ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_Delete));
}

void ArchiveListController::DBGrid1TitleClick(int logicalColumn)
{
    ArchiveListModel* model = m_dm.FDTbl1();
    // ListRules picks the order from the clicked column and the model's current sort; the
    // selection is cleared because the rows have moved.
    const Qt::SortOrder order = ListRules::nextSortOrder(logicalColumn, model->sortColumn(), model->sortOrder());
    model->sort(logicalColumn, order);
    QHeaderView* header = m_list->grid()->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(logicalColumn, order);
    m_list->grid()->clearSelection();
}

void ArchiveListController::DBGrid1DblClick()
{
    // Ignored while the list is closed; DBUpdate is disabled before the display command runs.
    if (!m_dm.isListOpen())
        return;
    m_window.actions()->DBUpdate->setEnabled(false);
    m_window.actions()->DispMsgDat->trigger();
}

void ArchiveListController::autoDisplay()
{
    ParameterTable& parameters = m_window.settings().parameters;
    if (parameters.value(QStringLiteral("AutoView")) != QLatin1String("1"))
        return;
    bool ok = false;
    // WaitTime defaults to "2" and is trimmed, so " 3 " waits 3000 ms; a value that is not an
    // integer shows an error and nothing is displayed.
    const int seconds = parameters.valueOr(QStringLiteral("WaitTime"), QStringLiteral("2")).trimmed().toInt(&ok);
    if (!ok) {
        m_window.prompt().error(
            QStringLiteral("'%1' is not a valid integer value").arg(parameters.value(QStringLiteral("WaitTime"))));
        return;
    }
    // A timer, not a wait: moving through rows restarts it, so only the row
    // the user stops on is shown, and no waits pile up inside each other.
    m_autoView.start(seconds * 1000);
}

void ArchiveListController::autoDisplayNow()
{
    // The list may have been closed while the timer was pending.
    if (!m_dm.isListOpen())
        return;
    m_window.actions()->DBUpdate->setEnabled(false);
    m_window.actions()->DispMsgDat->trigger();
}

void ArchiveListController::S1Click()
{
    int& size = m_window.settings().dLstFrmFntSize;
    // The new size is stored in the settings first, so it is the one saved and applied next time.
    size = ListRules::shrinkFontSize(size);
    m_list->setGridFontSize(size);
}

void ArchiveListController::S2Click()
{
    int& size = m_window.settings().dLstFrmFntSize;
    size = ListRules::enlargeFontSize(size);
    m_list->setGridFontSize(size);
}

QString ArchiveListController::fetchToWorkFolder(const QString& id, const QDateTime& date)
{
    // The message is fetched into the work folder under MyAppDataPath; on failure the error is
    // shown and an empty path is returned.
    const ArchiveFetch::Result result
        = ArchiveFetch::FetchMsgDat(m_dm, id, date, workFolderPath(m_window.state.MyAppDataPath));
    if (!result.ok) {
        m_window.prompt().information(result.error);
        return {};
    }
    return result.path;
}
