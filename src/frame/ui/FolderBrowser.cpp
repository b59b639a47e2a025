/*
 * Builds a folder browser with a tool row, a path box, a folder-only tree over a QFileSystemModel,
 * and a stack of two views that show the same entries: a QListWidget for three styles and a
 * QTreeWidget for details. Clicks on the tree, Enter in the path box, and the choose, up and home
 * buttons all go through browse. browse sets the path text and calls refresh, which rereads the
 * folder into both views row for row. The path box text is the current folder that every other
 * method reads. View style, tree visibility and width, column widths and the home path come from
 * the shared AppSettings and are written back to it.
 */
#include "frame/ui/FolderBrowser.h"

#include "base/Prompt.h"
#include "settings/AppSettings.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Index of the details style, the last of the four. setViewStyle clamps to 0..3, and only this
// style shows the column view.
constexpr int kDetailsStyle = 3;

} // namespace

FolderBrowser::FolderBrowser(AppSettings& settings, Prompt& prompt, QWidget* parent)
    : QGroupBox(QStringLiteral("【カレントフォルダー／ファイル・リスト】"), parent)
    , m_settings(settings)
    , m_prompt(prompt)
{
    setObjectName(QStringLiteral("FolderBrowser"));
    auto* column = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    // Must be set before the first tool() call, because tool() appends each button to it; the
    // order of the calls is the order on the bar.
    m_tools = tools;
    QToolButton* choose = tool(QStringLiteral("フォルダーの参照"), QStringLiteral("参照"));
    QToolButton* treeSwitch = tool(QStringLiteral("フォルダー・ツリー表示"), QStringLiteral("ツリー"));
    m_up = tool(QStringLiteral("上の階層へ"), QStringLiteral("↑"));
    const QStringList styles{QStringLiteral("アイコン表示"), QStringLiteral("小アイコン表示"),
                             QStringLiteral("一覧表示"), QStringLiteral("詳細表示")};
    // Buttons labelled 1 to 4 pick styles 0 to 3. i is captured by value, so each lambda keeps its
    // own index.
    for (int i = 0; i < styles.size(); ++i)
        connect(tool(styles.at(i), QString::number(i + 1)), &QToolButton::clicked, this,
                [this, i] { setViewStyle(i); });
    QToolButton* home
        = tool(QStringLiteral("ホームフォルダーへ移動します（右クリック: 現在のフォルダーをホームに設定）"),
               QStringLiteral("ホーム"));
    home->setObjectName(QStringLiteral("HomeButton"));
    QToolButton* listOnOff = tool(QStringLiteral("フォルダを開きます"), QStringLiteral("開閉"));
    listOnOff->setObjectName(QStringLiteral("ListOnOff"));
    // The stretch after the last button packs the buttons to the left.
    tools->addStretch();
    column->addLayout(tools);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("PathBox"));
    column->addWidget(m_path);
    // Creates m_folders, m_tree and m_views, which the layout, the root setup and connectTools
    // below all use.
    buildViews();
    auto* row = new QHBoxLayout;
    row->addWidget(m_tree);
    row->addWidget(m_views, 1);
    column->addLayout(row, 1);

    // The root: the home folder when it can be used, else the desktop.
    QString root = settings.homePath;
    if (root.isEmpty() || !QFileInfo(root).isDir())
        root = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A third fallback, the user's home directory, when the desktop location is not a folder
    // either.
    if (!QFileInfo(root).isDir())
        root = QDir::homePath();
    // setRootPath makes the model watch that folder and returns its index; the tree shows only
    // what lies below it, and Up stops there.
    m_tree->setRootIndex(m_folders->setRootPath(root));
    // The text is set directly rather than through browse, so no entries are read at start. The
    // list stays empty until browse, refresh or the open/close button fills it.
    m_path->setText(root);
    // Applies the stored style, clamped, and writes the clamped value back.
    setViewStyle(settings.viewStyleNum);
    // Runs last because it connects m_tree, m_path and m_up, which must exist by then.
    connectTools(choose, treeSwitch, home, listOnOff);
}

QToolButton* FolderBrowser::tool(const QString& hint, const QString& text)
{
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(hint);
    m_tools->addWidget(b);
    return b;
}

void FolderBrowser::buildViews()
{
    m_folders = new QFileSystemModel(this);
    // Only folders, without . and .., go into the tree; files appear only in the list views.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("FolderTree"));
    m_tree->setModel(m_folders);
    // Keeps only the name column; the model's other columns are hidden.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->setHeaderHidden(true);
    m_tree->setVisible(m_settings.window.treeViewSW);
    // Never narrower than 100 px; for example, a stored width of 40 gives 100.
    m_tree->setMinimumWidth(qMax(100, m_settings.window.treeViewWidth));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("FileList"));
    m_details = new QTreeWidget(this);
    m_details->setObjectName(QStringLiteral("DetailList"));
    m_details->setRootIsDecorated(false);
    m_details->setHeaderLabels(
        {QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("種類"), QStringLiteral("更新日時")});
    m_views = new QStackedWidget(this);
    m_views->addWidget(m_list);
    m_views->addWidget(m_details);

    // Both views are filled in the same order by refresh, so a row number from either view names
    // the same entry for activate.
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { activate(m_list->row(item)); });
    connect(m_details, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { activate(m_details->indexOfTopLevelItem(item)); });
    // Both views name the same entries: the details view's choice is the list's.
    connect(m_details, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The item is null after the views are cleared, and the selection is then left alone.
        if (item)
            m_list->setCurrentRow(m_details->indexOfTopLevelItem(item));
    });
    // Lets eventFilter see this view losing focus, so that the column widths are saved.
    m_details->installEventFilter(this);
    // The tree's current index changes on each browse that the model can resolve, and the widths
    // are recorded at that moment.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &FolderBrowser::rememberColumns);
}

void FolderBrowser::connectTools(QToolButton* choose, QToolButton* treeSwitch, QToolButton* home,
                                 QToolButton* listOnOff)
{
    // A click on a folder in the tree browses to that folder's path.
    connect(m_tree, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { browse(m_folders->filePath(index)); });
    // browse ignores text that is not an existing folder.
    connect(m_path, &QLineEdit::returnPressed, this, [this] { browse(m_path->text()); });
    connect(choose, &QToolButton::clicked, this, [this] {
        // Opens the dialog at the current folder; an empty result means nothing was chosen and
        // nothing changes.
        const QString folder = m_prompt.folderPath(QStringLiteral("【フォルダーを選択します】"), currentFolder());
        if (folder.isEmpty())
            return;
        // The chosen folder becomes the new tree root, and Up goes no higher than it.
        m_tree->setRootIndex(m_folders->setRootPath(folder));
        browse(folder);
    });
    connect(treeSwitch, &QToolButton::clicked, this, [this] {
        m_tree->setVisible(!m_tree->isVisible());
        // A tree that is shown while less than 10 px wide is widened to 100 px; its visibility is
        // then stored.
        if (m_tree->isVisible() && m_tree->width() < 10)
            m_tree->resize(100, m_tree->height());
        m_settings.window.treeViewSW = m_tree->isVisible();
    });
    connect(m_up, &QToolButton::clicked, this, [this] {
        // absolutePath of the current folder is its parent, e.g. /a/b gives /a. The move happens
        // only when the parent lies under the model's root and differs from the current folder.
        const QString parent = QFileInfo(currentFolder()).absolutePath();
        if (parent.startsWith(m_folders->rootPath()) && parent != currentFolder())
            browse(parent);
    });
    // Home goes home: the folder set as home, else the user's own. The
    // current folder is made the home from the button's context menu.
    connect(home, &QToolButton::clicked, this, [this] {
        // Falls back to the user's home directory when the stored home is not a folder, and
        // re-roots the tree there.
        const QString folder = QFileInfo(m_settings.homePath).isDir() ? m_settings.homePath : QDir::homePath();
        m_tree->setRootIndex(m_folders->setRootPath(folder));
        browse(folder);
    });
    // A right click shows the button's own actions as a menu.
    home->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* setHome = new QAction(QStringLiteral("現在のフォルダーをホームに設定"), home);
    home->addAction(setHome);
    connect(setHome, &QAction::triggered, this, [this] {
        // Stores the current folder as home and makes it the tree root, without rereading the
        // list.
        m_settings.homePath = currentFolder();
        m_tree->setRootIndex(m_folders->setRootPath(currentFolder()));
    });
    connect(listOnOff, &QToolButton::clicked, this, [this, listOnOff] {
        // Works as a toggle: a list with entries is emptied, and an empty one is reread. An empty
        // folder therefore rereads on every click.
        if (count() > 0) {
            clearList();
            listOnOff->setToolTip(QStringLiteral("フォルダーを開きます"));
        } else {
            refresh();
            listOnOff->setToolTip(QStringLiteral("フォルダーを閉じます"));
        }
    });
}

QString FolderBrowser::currentFolder() const
{
    // The path box text as it stands, including typing not yet confirmed with Enter.
    return m_path->text();
}

void FolderBrowser::browse(const QString& folder)
{
    // Input that is not an existing folder changes nothing.
    if (!QFileInfo(folder).isDir())
        return;
    // Stores the absolute form, so a relative path typed in the box is resolved against the
    // working directory.
    m_path->setText(QFileInfo(folder).absoluteFilePath());
    const QModelIndex index = m_folders->index(m_path->text());
    if (index.isValid())
        m_tree->setCurrentIndex(index);
    // Up goes no higher than the browser's root.
    const QString root = QDir::cleanPath(m_folders->rootPath());
    const QString here = QDir::cleanPath(m_path->text());
    // With root /home/u: /home/u/docs enables Up, while /home/u and /home/uother disable it. The
    // appended slash keeps a sibling that shares the prefix from counting as inside the root.
    m_up->setEnabled(here != root && here.startsWith(root + u'/'));
    // Runs last, so the list reflects the path just set.
    refresh();
}

// The file list does not follow the folder by itself: it is read here.
void FolderBrowser::refresh()
{
    // Both views are emptied and then refilled in one loop, so row i is the same entry in each;
    // the selection sync and activate rely on this.
    m_list->clear();
    m_details->clear();
    const QLocale locale;
    QFileIconProvider icons;
    const QDir dir(currentFolder());
    // Hidden and system entries are included; folders come first, then names in case-insensitive
    // order.
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries) {
        // The filter judges files only; folders are always listed, and with no filter every file
        // is listed.
        if (m_filter && !entry.isDir() && !m_filter(entry.fileName()))
            continue;
        auto* item = new QListWidgetItem(icons.icon(entry), entry.fileName(), m_list);
        // The flag marks a folder; fileNames uses it to skip folder rows.
        item->setData(Qt::UserRole, entry.isDir());
        auto* detail = new QTreeWidgetItem(m_details);
        detail->setIcon(0, icons.icon(entry));
        detail->setText(0, entry.fileName());
        // The size column is blank for folders and locale-formatted for files.
        detail->setText(1, entry.isDir() ? QString() : locale.formattedDataSize(entry.size()));
        detail->setText(2, icons.type(entry));
        detail->setText(3, entry.lastModified().toString(QStringLiteral("yyyy/MM/dd H:mm")));
    }
    // Emitted after every reread, including one that finds no entries.
    Q_EMIT listChanged();
}

void FolderBrowser::clearList()
{
    m_list->clear();
    m_details->clear();
    // Only the views are emptied; the current folder stays as it is.
    Q_EMIT listChanged();
}

int FolderBrowser::count() const
{
    return m_list->count();
}

QStringList FolderBrowser::names() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i)
        out << m_list->item(i)->text();
    return out;
}

QStringList FolderBrowser::fileNames() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i) {
        // Rows flagged as folders by refresh are skipped.
        if (!m_list->item(i)->data(Qt::UserRole).toBool())
            out << m_list->item(i)->text();
    }
    return out;
}

QString FolderBrowser::currentName() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->text() : QString();
}

void FolderBrowser::selectFile(const QString& name)
{
    // An exact, case-sensitive match picks the first hit; a name that is not listed changes
    // nothing.
    const QList<QListWidgetItem*> found = m_list->findItems(name, Qt::MatchExactly);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
}

void FolderBrowser::activate(int row)
{
    // An out-of-range row yields no item, and nothing happens.
    QListWidgetItem* item = m_list->item(row);
    if (!item)
        return;
    // The entry is made current before the signal, so a handler's currentName returns it.
    m_list->setCurrentItem(item);
    Q_EMIT fileActivated(item->text());
}

void FolderBrowser::setViewStyle(int style)
{
    // Clamps and stores the style, e.g. 7 becomes 3 and -1 becomes 0.
    m_settings.viewStyleNum = qBound(0, style, kDetailsStyle);
    switch (m_settings.viewStyleNum) {
    case 0:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(32, 32));
        break;
    case 1:
        m_list->setViewMode(QListView::IconMode);
        m_list->setIconSize(QSize(16, 16));
        break;
    // Covers both the list style and details; in details the list widget stays in list mode but is
    // hidden behind the column view.
    default:
        m_list->setViewMode(QListView::ListMode);
        m_list->setIconSize(QSize(16, 16));
        break;
    }
    const bool details = m_settings.viewStyleNum == kDetailsStyle;
    // The cast gives both branches of ?: the common type QWidget*.
    m_views->setCurrentWidget(details ? static_cast<QWidget*>(m_details) : m_list);
    if (details)
        restoreColumns();
}

// The details view's column widths, kept in "sListView" when the view has
// at least three columns and no more than the settings hold.
void FolderBrowser::rememberColumns()
{
    FileBrowserColumns& columns = m_settings.fileBrowserColumns;
    const int count = m_details->columnCount();
    // Nothing is stored outside the details style, with fewer than three columns, or with more
    // columns than the settings hold.
    if (m_settings.viewStyleNum != kDetailsStyle || count < 3 || count > columns.heldWidthCount())
        return;
    for (int c = 0; c < count; ++c)
        columns.widths[c] = m_details->columnWidth(c);
}

void FolderBrowser::restoreColumns()
{
    const FileBrowserColumns& columns = m_settings.fileBrowserColumns;
    // Stops at the smaller of the view's column count and the held count; a missing width falls
    // back to DefaultWidth.
    for (int c = 0; c < m_details->columnCount() && c < columns.heldWidthCount(); ++c)
        m_details->setColumnWidth(c, columns.widths.value(c, FileBrowserColumns::DefaultWidth));
}

void FolderBrowser::saveState()
{
    m_settings.window.treeViewWidth = m_tree->width();
    rememberColumns();
}

bool FolderBrowser::eventFilter(QObject* watched, QEvent* event)
{
    // Focus leaving the details view saves its widths; the event is passed on, not consumed.
    if (watched == m_details && event->type() == QEvent::FocusOut)
        rememberColumns();
    return QGroupBox::eventFilter(watched, event);
}
