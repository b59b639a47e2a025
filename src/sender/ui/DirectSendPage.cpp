/*
 * Builds the SMTP send page: host, port and user fields, a masked password with show/hide and save
 * buttons, a charset combo box and a send button. Edits to host, port, user and encoding go
 * straight into the main window's connection settings as they happen. The password is written to
 * its file only on "保存". loadFromSettings fills the fields from those settings and the password
 * file. smtpSettings reads the fields back, with the certificate and plain-password options from
 * the parameter table, into one SmtpSettings for a send.
 */
#include "sender/ui/DirectSendPage.h"

#include "frame/ui/MainFrame.h"
#include "sender/PassCode.h"
#include "sender/SmtpClient.h"
#include "settings/AppSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

DirectSendPage::DirectSendPage(MainFrame& window, QWidget* parent)
    : QWidget(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("DirectPage"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("【SMTP送信】"), this));
    auto* form = new QFormLayout;
    // Each field is owned by the page and carries its member name as object name, so it can be
    // found with findChild by that name.
    const auto field = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        return edit;
    };
    SMTP_HostStr = field("SMTP_HostStr");
    SMTP_PortStr = field("SMTP_PortStr");
    SMTP_UserStr = field("SMTP_UserStr");
    PasswordField = field("PasswordField");
    PasswordField->setEchoMode(QLineEdit::Password);
    EyeButton = new QToolButton(this);
    EyeButton->setObjectName(QStringLiteral("EyeButton"));
    EyeButton->setCheckable(true);
    EyeButton->setIcon(QIcon::fromTheme(QStringLiteral("view-visible")));
    EyeButton->setText(QStringLiteral("表示"));
    EyeButton->setToolTip(QStringLiteral("パスワードを表示します"));
    SavePasswordButton = new QPushButton(QStringLiteral("保存"), this);
    SavePasswordButton->setObjectName(QStringLiteral("SavePasswordButton"));
    auto* password = new QHBoxLayout;
    password->addWidget(PasswordField, 1);
    password->addWidget(EyeButton);
    password->addWidget(SavePasswordButton);
    EncodingBox = new QComboBox(this);
    EncodingBox->setObjectName(QStringLiteral("EncodingBox"));
    EncodingBox->addItems({QStringLiteral("iso 2022 jp"), QStringLiteral("utf 8")});
    form->addRow(QStringLiteral("SMTP Host :"), SMTP_HostStr);
    form->addRow(QStringLiteral("SMTP Port :"), SMTP_PortStr);
    form->addRow(QStringLiteral("User Account :"), SMTP_UserStr);
    form->addRow(QStringLiteral("Password："), password);
    form->addRow(QStringLiteral("Encoding"), EncodingBox);
    column->addLayout(form);
    SendButton = new QPushButton(QStringLiteral("SMTP 送信"), this);
    SendButton->setObjectName(QStringLiteral("SmtpSendButton"));
    column->addWidget(SendButton);
    // Signal-to-signal connection: the page never sends itself, it only forwards the click as
    // sendRequested.
    connect(SendButton, &QPushButton::clicked, this, &DirectSendPage::sendRequested);
    column->addStretch();

    // Host, port and user are stored only when they hold text.
    const auto storeNonEmpty = [this](QLineEdit* edit, QString ConnectionSettings::*member) {
        // The member pointer picks which ConnectionSettings string a field writes. Clearing the
        // host field, for example, leaves the last non-empty host in the settings.
        connect(edit, &QLineEdit::textChanged, this, [this, member](const QString& text) {
            // Whitespace-only text counts as empty, but text that passes is stored untrimmed.
            if (!text.trimmed().isEmpty())
                m_window.settings().connection.*member = text;
        });
    };
    storeNonEmpty(SMTP_HostStr, &ConnectionSettings::smtpHost);
    storeNonEmpty(SMTP_PortStr, &ConnectionSettings::smtpPort);
    storeNonEmpty(SMTP_UserStr, &ConnectionSettings::smtpUser);
    connect(EncodingBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_window.settings().connection.mailEncode = qMax(0, index); });
    connect(EyeButton, &QToolButton::clicked, this, &DirectSendPage::togglePassword);
    connect(SavePasswordButton, &QPushButton::clicked, this, &DirectSendPage::SavePasswordExecute);
}

void DirectSendPage::loadFromSettings()
{
    const ConnectionSettings& c = m_window.settings().connection;
    SMTP_HostStr->setText(c.smtpHost);
    SMTP_PortStr->setText(c.smtpPort);
    SMTP_UserStr->setText(c.smtpUser);
    // Only a stored 1 selects UTF-8; any other value, such as 2 or -1, selects index 0. The
    // setText calls above also run the textChanged handlers, which write the same non-empty values
    // back.
    EncodingBox->setCurrentIndex(c.mailEncode == 1 ? 1 : 0);
    PasswordField->setText(PassCode::readPasswordFile(m_window.state.MyAppDataPath));
    // Masks the password again after a reload, even if it had been shown.
    PasswordField->setEchoMode(QLineEdit::Password);
}

SmtpSettings DirectSendPage::smtpSettings() const
{
    SmtpSettings s;
    s.host = SMTP_HostStr->text();
    s.port = SMTP_PortStr->text();
    // Only the user is trimmed; host and port go out exactly as typed.
    s.user = SMTP_UserStr->text().trimmed();
    s.password = PasswordField->text();
    // valueOr yields an empty string when the parameter table has no such key.
    s.setCertificateSetting(m_window.settings().parameters.valueOr(SmtpSettings::CertificateKey, QString()));
    s.setPlainPasswordSetting(m_window.settings().parameters.valueOr(SmtpSettings::PlainPasswordKey, QString()));
    return s;
}

void DirectSendPage::togglePassword()
{
    // show is true while the text is masked, so one click flips echo mode, check state, icon and
    // caption together.
    const bool show = PasswordField->echoMode() == QLineEdit::Password;
    PasswordField->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    EyeButton->setChecked(show);
    EyeButton->setIcon(QIcon::fromTheme(show ? QStringLiteral("view-hidden") : QStringLiteral("view-visible")));
    EyeButton->setText(show ? QStringLiteral("隠す") : QStringLiteral("表示"));
}

void DirectSendPage::SavePasswordExecute()
{
    // An empty field writes nothing, so the saved file keeps its earlier password.
    if (PasswordField->text().isEmpty())
        return;
    SavePasswordButton->setEnabled(false);
    PassCode::writePasswordFile(m_window.state.MyAppDataPath, PasswordField->text());
    SavePasswordButton->setEnabled(true);
}

int DirectSendPage::encodingChoice() const
{
    // With the two items added in the constructor this is 0 or 1; it is -1 only if the box has no
    // current item.
    return EncodingBox->currentIndex();
}

void DirectSendPage::setSendEnabled(bool enabled)
{
    SendButton->setEnabled(enabled);
}
