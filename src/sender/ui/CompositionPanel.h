#pragma once

#include "sender/SenderLayout.h"

#include <QWidget>

#include <functional>

class MainFrame;
class QAction;
class QLineEdit;
class QPushButton;
class QTextEdit;
class Shell;

// The right-hand side of the "Mail 送信" tab: sender name, own address and
// subject, and the body editor with its commands. The identity fields write
// the settings as they are typed.
class CompositionPanel : public QWidget
{
    Q_OBJECT

public:
    CompositionPanel(MainFrame& window, std::function<Shell&()> shell, QWidget* parent = nullptr);

    // The identity and subject from the settings, the body from its file bytes.
    void loadFromSettings();
    void loadBody(const QByteArray& bytes);
    QByteArray bodyRtf() const;
    QString bodyText() const;

    void LoadExecute();  // "読込"
    void SaveExecute();  // "保存"
    void ClearExecute(); // "クリア"
    void EditExecute();  // "規定のアプリで編集"
    void insertPlaceholder(const QString& placeholder);
    // The header is 98 pixels high (at 96 dpi) in sender mode.
    void setSenderHeaderHeight();

    QString ownAddress() const; // "送信元アドレス："
    QString subject() const;
    // The body's editor, which the window's font bar and print command serve.
    QTextEdit* bodyEditor() const { return BodyEditor; }

Q_SIGNALS:
    void ownAddressChanged(const QString& address);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* FromNameField = nullptr;   // Msg_FromNameStr
    QLineEdit* OwnAddressField = nullptr; // My_MailAddressStr
    QLineEdit* SubjectField = nullptr;    // My_MailSubjectStr
    QTextEdit* BodyEditor = nullptr;
    QPushButton* LoadButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* EditButton = nullptr;
    QAction* InsertC1 = nullptr;
    QAction* InsertC2 = nullptr;
    QAction* InsertC3 = nullptr;
    QAction* PrintBody = nullptr;

    void buildContextMenu();
    QString startFolder() const;

    MainFrame& m_window;
    std::function<Shell&()> m_shell;
    QWidget* m_header = nullptr;
    QWidget* m_bodyButtons = nullptr;
    SenderLayout::BodyButtons m_shown;
};
