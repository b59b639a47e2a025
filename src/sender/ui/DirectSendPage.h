#pragma once

#include <QWidget>

class MainFrame;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
struct SmtpSettings;

// "ダイレクト送信": the SMTP server, the user and the stored password, the
// Encoding choice and "SMTP 送信".
class DirectSendPage : public QWidget
{
    Q_OBJECT

public:
    explicit DirectSendPage(MainFrame& window, QWidget* parent = nullptr);

    // The fields from the settings and the password file.
    void loadFromSettings();
    // The server as the fields and the parameter table name it now; the
    // password exactly as typed, saved or not.
    SmtpSettings smtpSettings() const;

    void SavePasswordExecute(); // "保存"
    void togglePassword();      // the eye button
    // The charset choice: 0 ISO-2022-JP where it holds the text, 1 UTF-8.
    int encodingChoice() const;
    // Off while a run sends.
    void setSendEnabled(bool enabled);

Q_SIGNALS:
    void sendRequested(); // "SMTP 送信"

private:
    QLineEdit* SMTP_HostStr = nullptr;
    QLineEdit* SMTP_PortStr = nullptr;
    QLineEdit* SMTP_UserStr = nullptr;
    QLineEdit* PasswordField = nullptr;
    QToolButton* EyeButton = nullptr;
    QPushButton* SavePasswordButton = nullptr;
    QComboBox* EncodingBox = nullptr;
    QPushButton* SendButton = nullptr; // "SMTP 送信"

    MainFrame& m_window;
};
