#pragma once

#include <QGroupBox>
#include <QStringList>

#include <functional>

struct AppSettings;
class Prompt;
class QFileSystemModel;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;

// A folder browser: a folder tree beside the files of the current folder in
// one of four view styles (large icons, small icons, list, details), with
// a path box and the tools to choose a folder, go up, make the current
// folder the home and open or close the list. The view style, the tree,
// its width, the details' column widths and the home are kept in the
// settings.
class FolderBrowser : public QGroupBox
{
    Q_OBJECT

public:
    FolderBrowser(AppSettings& settings, Prompt& prompt, QWidget* parent = nullptr);

    // Shows a folder and reads its file list.
    void browse(const QString& folder);
    QString currentFolder() const;
    // Reads the current folder's entries again.
    void refresh();
    void clearList();
    // Entries listed (folders included).
    int count() const;
    QStringList names() const;
    // The files listed, folders left out.
    QStringList fileNames() const;
    // The entry chosen; null when none is.
    QString currentName() const;
    void selectFile(const QString& name);
    // Which files are listed (folders always are); all when unset.
    void setFileFilter(std::function<bool(const QString& fileName)> filter) { m_filter = std::move(filter); }
    void setViewStyle(int style);
    // Keeps the tree's width and the details' column widths in the settings.
    void saveState();

Q_SIGNALS:
    // An entry was double-clicked; it is the current one.
    void fileActivated(const QString& name);
    // The list was read again or emptied.
    void listChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* tool(const QString& hint, const QString& text);
    void buildViews();
    void connectTools(QToolButton* choose, QToolButton* treeSwitch, QToolButton* home, QToolButton* listOnOff);
    void activate(int row);
    void rememberColumns();
    void restoreColumns();

    AppSettings& m_settings;
    Prompt& m_prompt;
    std::function<bool(const QString&)> m_filter;
    QHBoxLayout* m_tools = nullptr;
    QToolButton* m_up = nullptr;
    QLineEdit* m_path = nullptr;
    QFileSystemModel* m_folders = nullptr;
    QTreeView* m_tree = nullptr;
    QStackedWidget* m_views = nullptr;
    QListWidget* m_list = nullptr;    // icons and list views
    QTreeWidget* m_details = nullptr; // the details view, the same entries in columns
};
