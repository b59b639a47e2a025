#pragma once

#include <QWidget>

#include <functional>

class MainFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class Shell;

// The sender's recipient list on the upper pane: the entry field, "追加",
// the check list and its commands. The list is the check list itself; a
// tick decides whether the entry receives mail.
class RecipientPanel : public QWidget
{
    Q_OBJECT

public:
    RecipientPanel(MainFrame& window, std::function<Shell&()> shell, QWidget* parent = nullptr);

    // The own address ("送信元アドレス：") the list protects.
    void setOwnAddress(const QString& address) { m_ownAddress = address; }

    QStringList entries() const;
    QList<bool> ticks() const;
    // Entries with their ticks; the select-all caption follows: "全選択"
    // when any entry is unticked.
    void setEntries(const QStringList& entries, const QList<bool>& ticks = {});
    QStringList tickedEntries() const;
    // One entry at a time, for a run that reads the list again at each turn.
    int count() const;
    QString entryAt(int index) const; // empty past the end
    bool isTickedAt(int index) const;
    void clearSelection();

    void AddExecute();
    void SelectAllExecute();
    void EditExecute();
    void DelExecute();
    void UpExecute();
    void DownExecute();
    void LoadExecute();
    void SaveExecute();
    void ClearExecute();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* EntryField = nullptr;
    QPushButton* AddButton = nullptr;
    QPushButton* SelectAllButton = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* DelButton = nullptr;
    QPushButton* UpButton = nullptr;
    QPushButton* DownButton = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QListWidget* List = nullptr;

    void entryEdited(const QString& text);
    void listClicked();
    void swapWith(int offset);
    void applyButtonRow(int width);
    QString startFolder() const;
    void rememberFolder(const QString& file);
    QList<QPushButton*> listButtons() const;

    MainFrame& m_window;
    std::function<Shell&()> m_shell;
    QString m_ownAddress;
    QWidget* m_buttonRow = nullptr;
};
