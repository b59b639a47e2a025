#pragma once

#include "archive/SearchHistory.h"

#include <QObject>

class ArchiveController;
class MainFrame;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeView;
class QFileSystemModel;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

// "DBファイルのバックアップ": the backup mode. The upper pane shows the names
// chosen and the names written; the "DB File処理" tab the folder browser,
// the selection and run commands, the label, separator, date and masks.
class BackupController : public QObject
{
    Q_OBJECT

public:
    BackupController(MainFrame& window, ArchiveController& archive);

    void DBBackupExecute();
    bool inBackupMode() const;

    void FileSetAExecute(); // "一括選択"
    void FileSetSExecute(); // "個別選択"
    void RunExecute();      // "バックアップ実行"
    void DoneExecute();     // "完了"
    // Shows a folder in the browser and fills its file list.
    void browse(const QString& folder);
    // The name selected in the file list (for tests and the double click).
    void selectFile(const QString& name);

    QListWidget* BeforeList = nullptr;
    QListWidget* AfterList = nullptr;
    QPushButton* FileSetA = nullptr;
    QPushButton* FileSetS = nullptr;
    QPushButton* RunButton = nullptr;
    QPushButton* DoneButton = nullptr;
    QComboBox* LabelBox = nullptr;
    QButtonGroup* Separators = nullptr;
    QCheckBox* ChkBx8 = nullptr; // label in front
    QCheckBox* ChkBx9 = nullptr; // date at the end
    QDateEdit* DatePicker = nullptr;
    QCheckBox* MaskSwitch = nullptr;
    QPlainTextEdit* MaskText = nullptr;
    QLineEdit* BackupFolder = nullptr;
    QLineEdit* PathBox = nullptr;
    QListWidget* FileList = nullptr;   // icons and list views
    QTreeWidget* DetailList = nullptr; // the details view, the same entries in columns
    QTreeView* FolderTree = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUpperPane();
    void buildTab();
    QWidget* buildBrowser();
    QWidget* buildCommands();
    void applySwitches();
    void separatorChosen(int index);
    void updateSelectionCommands();
    void refreshFileList();
    void setViewStyle(int style);
    void rememberColumns();
    void restoreColumns();
    void fileDoubleClicked(int row);
    void commitLabel(bool typed);
    void maskTextChanged();
    void saveState();
    QStringList masks() const;
    QString currentFolder() const;

    MainFrame& m_window;
    ArchiveController& m_archive;
    QAction* m_action = nullptr;
    QFileSystemModel* m_folders = nullptr;
    QStackedWidget* m_views = nullptr;
    QToolButton* m_up = nullptr;
    PatternHistory m_labels;
    int m_separator = 0;
};
