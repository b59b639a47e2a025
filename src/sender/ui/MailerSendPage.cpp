/*
 * Builds the mailer page: a radio group choosing Outlook365 (id 0) or Thunderbird (id 1), an
 * Exchanger account field enabled only for Outlook, and a send button forwarded as sendRequested.
 * applyChoice is the one place that stores the choice in connection.mailerIndx and toggles the
 * account field. setOutlookAvailable, setThunderbirdFound and setOwnAddress feed flags that
 * loadFromSettings and chooseClient read, so they must come first. A radio click runs
 * chooseClient, which shows messages when Outlook is unavailable, the own address lacks the
 * Outlook domain or the account is blank.
 */
#include "sender/ui/MailerSendPage.h"

#include "base/Prompt.h"
#include "frame/ui/MainFrame.h"
#include "sender/MailerSendRun.h"
#include "sender/SenderTexts.h"
#include "settings/AppSettings.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

MailerSendPage::MailerSendPage(MainFrame& window, QWidget* parent)
    : QWidget(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("MailerPage"));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("【メーラー送信】"), this));
    auto* group = new QGroupBox(QStringLiteral("送信メーラー"), this);
    auto* radios = new QVBoxLayout(group);
    Clients = new QButtonGroup(this);
    Clients->setObjectName(QStringLiteral("Clients"));
    auto* outlook = new QRadioButton(QStringLiteral("Outlook365"), group);
    outlook->setObjectName(QStringLiteral("OutlookChoice"));
    auto* thunderbird = new QRadioButton(QStringLiteral("Thunderbird"), group);
    thunderbird->setObjectName(QStringLiteral("ThunderbirdChoice"));
    Clients->addButton(outlook, 0);
    Clients->addButton(thunderbird, 1);
    radios->addWidget(outlook);
    radios->addWidget(thunderbird);
    column->addWidget(group);
    AccountLabel = new QLabel(QStringLiteral("Exchanger Account Name:"), this);
    AccountLabel->setObjectName(QStringLiteral("AccountLabel"));
    ExchangerAccountStr = new QLineEdit(this);
    ExchangerAccountStr->setObjectName(QStringLiteral("ExchangerAccountStr"));
    column->addWidget(AccountLabel);
    column->addWidget(ExchangerAccountStr);
    SendButton = new QPushButton(QStringLiteral("メーラーから送信 "), this);
    SendButton->setObjectName(QStringLiteral("MailerSendButton"));
    column->addWidget(SendButton);
    connect(SendButton, &QPushButton::clicked, this, &MailerSendPage::sendRequested);
    column->addStretch();

    connect(Clients, &QButtonGroup::idClicked, this, &MailerSendPage::chooseClient);
    // A non-empty account is stored untrimmed. Emptying the field, or leaving only spaces,
    // switches the choice to Thunderbird and disables the field.
    connect(ExchangerAccountStr, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty()) {
            m_window.settings().connection.exchangerAccount = text;
        } else if (client() != 1) {
            Clients->button(1)->setChecked(true);
            applyChoice(1);
        }
    });
}

int MailerSendPage::client() const
{
    // checkedId is -1 while no radio is checked; that case counts as Outlook (0).
    return Clients->checkedId() < 0 ? 0 : Clients->checkedId();
}

void MailerSendPage::applyChoice(int index)
{
    m_window.settings().connection.mailerIndx = index;
    AccountLabel->setEnabled(index == 0);
    ExchangerAccountStr->setEnabled(index == 0);
}

void MailerSendPage::loadFromSettings()
{
    const ConnectionSettings& c = m_window.settings().connection;
    // The index is used as a button id below. Clients->button returns null for any id other than 0
    // or 1.
    const int index = int(MailerSendRun::initialClient(c.mailerIndx, m_outlookAvailable, m_thunderbirdFound));
    // Blocks textChanged so an empty stored account does not force Thunderbird before the stored
    // choice is applied.
    const QSignalBlocker blocker(ExchangerAccountStr);
    ExchangerAccountStr->setText(c.exchangerAccount);
    // A programmatic setChecked does not emit idClicked, so loading shows none of chooseClient's
    // messages.
    Clients->button(index)->setChecked(true);
    applyChoice(index);
}

void MailerSendPage::chooseClient(int index)
{
    // chooseClient is public and may be called without a click, so it checks the button itself.
    Clients->button(index)->setChecked(true);
    if (index == 1) {
        applyChoice(1);
        return;
    }
    Prompt& prompt = m_window.prompt();
    // Without Outlook the message is shown, and Outlook (0) is still applied as the choice.
    if (!m_outlookAvailable) {
        prompt.information(SenderTexts::kOutlookUnavailable);
        applyChoice(0);
        return;
    }
    const QString own = m_ownAddress;
    if (!own.contains(u'@' + OutlookDomain, Qt::CaseInsensitive))
        prompt.information(QStringLiteral("送信アドレスを@") + OutlookDomain + QStringLiteral("　に設定したください"));
    applyChoice(0);
    if (ExchangerAccountStr->text().trimmed().isEmpty())
        prompt.information(QStringLiteral("Exchanger Account Name:を入力してください"));
}

void MailerSendPage::setSendEnabled(bool enabled)
{
    SendButton->setEnabled(enabled);
}
