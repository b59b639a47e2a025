#pragma once

#include <QWidget>

class MainFrame;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

// "メーラー送信": Outlook or Thunderbird, the Outlook account to send from,
// and "メーラーから送信 ".
class MailerSendPage : public QWidget
{
    Q_OBJECT

public:
    explicit MailerSendPage(MainFrame& window, QWidget* parent = nullptr);

    // What this system offers; said before the choice is loaded.
    void setOutlookAvailable(bool available) { m_outlookAvailable = available; }
    void setThunderbirdFound(bool found) { m_thunderbirdFound = found; }
    // The stored choice, silently; never chosen, Thunderbird where there is
    // no Outlook and Thunderbird is found.
    void loadFromSettings();
    // A click on the choice: its checks and messages.
    void chooseClient(int index);
    int client() const;

    // The own address the Outlook choice checks against its domain.
    void setOwnAddress(const QString& address) { m_ownAddress = address; }
    // Off while a run sends.
    void setSendEnabled(bool enabled);

    static inline const QString OutlookDomain = QStringLiteral("outlook.com");

Q_SIGNALS:
    void sendRequested(); // "メーラーから送信 "

private:
    QButtonGroup* Clients = nullptr; // 0 "Outolook365", 1 "Thunderbird"
    QLabel* AccountLabel = nullptr;
    QLineEdit* ExchangerAccountStr = nullptr;
    QPushButton* SendButton = nullptr; // "メーラーから送信 "

    void applyChoice(int index);

    MainFrame& m_window;
    QString m_ownAddress;
    bool m_outlookAvailable = false;
    bool m_thunderbirdFound = false;
};
