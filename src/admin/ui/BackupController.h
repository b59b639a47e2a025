#pragma once

#include "archive/SearchHistory.h"

#include <QObject>

class ArchiveController;
class FolderBrowser;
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

// "DBファイルのバックアップ": the backup mode. The upper pane shows the names
// chosen and the names written; the "DB File処理" tab a folder browser to
// choose them in, the selection and run commands, the label, separator,
// date and masks.
class BackupController : public QObject
{
    Q_OBJECT

public:
    BackupController(MainFrame& window, ArchiveController& archive);

    void DBBackupExecute();
    bool inBackupMode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FileSetAExecute(); // "一括選択"
    void FileSetSExecute(); // "個別選択"
    void RunExecute();      // "バックアップ実行"
    void DoneExecute();     // "完了"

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

    void buildUpperPane();
    void buildTab();
    FolderBrowser* buildBrowser();
    QWidget* buildCommands();
    void applySwitches();
    void separatorChosen(int index);
    void updateSelectionCommands();
    void fileActivated(const QString& name);
    void commitLabel(bool typed);
    void maskTextChanged();
    void saveState();
    QStringList masks() const;
    QString currentFolder() const;

    MainFrame& m_window;
    ArchiveController& m_archive;
    QAction* m_action = nullptr;
    FolderBrowser* m_browser = nullptr;
    PatternHistory m_labels;
    int m_separator = 0;
};
