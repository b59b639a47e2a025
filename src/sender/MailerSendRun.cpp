#include "sender/MailerSendRun.h"

#include "base/Prompt.h"
#include "base/TextLines.h"
#include "platform/Keystrokes.h"
#include "platform/OutlookAutomation.h"
#include "sender/BulkMessage.h"
#include "sender/Personalization.h"
#include "sender/SenderTexts.h"
#include "sender/ThunderbirdCompose.h"
#include "settings/ParameterTable.h"

#include <QFileInfo>

MailerSendRun::MailerSendRun(SendRunHost& host, Client client, SendRunWaits waits)
    : m_host(host)
    , m_client(client)
    , m_waits(waits)
{ }

SendRunReport MailerSendRun::run()
{
    SendRunReport report;
    Prompt& prompt = m_host.prompt();
    if (prompt.question(Question) != Prompt::Answer::Yes)
        return report;
    const QString program = ParameterTable::isUnset(thunderbirdPath) ? QString() : thunderbirdPath.trimmed();
    if (m_client == Client::Thunderbird && (program.isEmpty() || !QFileInfo(program).isFile())) {
        prompt.information(NoThunderbird);
        return report;
    }
    const SenderProfile profile = m_host.profile();
    if (profile.body.isEmpty())
        return report;
    if (!holdsVisibleText(profile.connection.myMailSubject)
        && prompt.question(SendRunTexts::EmptySubject) != Prompt::Answer::Yes)
        return report;
    const QString ownAddress = profile.ownAddress().address;
    if (ownAddress.isEmpty())
        return report;
    m_host.clearSelection();
    const int count = m_host.entryCount();
    if (count == 0) {
        prompt.information(SendRunTexts::NothingListed);
        return report;
    }
    report.started = true;
    for (int i = 0; i < count; ++i) {
        if (!m_host.ticked(i))
            continue;
        const ParsedRecipient r = ParseRecipient(m_host.entry(i).trimmed());
        m_host.progress(SendRunTexts::progress(i, count, r.displayName, r.address));
        const QString fromName = m_host.profile().connection.fromName;
        bool sent = false;
        if (m_client == Client::Thunderbird) {
            m_host.wait(m_waits.thunderbirdRecipient);
            if (r.address.isEmpty())
                continue;
            sent = SendByThunderbird(fromName, ownAddress, r.address, r.displayName, program);
        } else {
            m_host.wait(m_waits.outlookRecipient);
            if (r.address.isEmpty())
                continue;
            sent = SendByOutlook(fromName, ownAddress, r.address, r.displayName);
        }
        if (sent)
            ++report.sent;
        else
            report.failures << r.address;
    }
    m_host.progress(SendRunTexts::CompletedStatus);
    prompt.information(SendRunTexts::Completed);
    return report;
}

bool MailerSendRun::SendByThunderbird(const QString& senderName, const QString& ownAddress, const QString& address,
                                      const QString& displayName, const QString& program)
{
    const SenderProfile profile = m_host.profile();
    if (!holdsVisibleText(profile.body)) {
        m_host.prompt().information(BulkMessage::NoBody);
        return false;
    }
    m_host.progress(SenderTexts::kSendingTo + displayName);
    const QString name = displayName.isEmpty() ? address : displayName;
    const QString body = NormalizeJisText(
        PersonalizeBody(profile.body, displayName, address, senderName, ownAddress).value_or(QString()));
    const QString argument = ThunderbirdCompose::composeArgument(senderName, ownAddress, address, name,
                                                                 NormalizeJisText(profile.connection.myMailSubject),
                                                                 body, profile.attachmentPaths);
    if (!process.start || !process.start(program.trimmed(), {QStringLiteral("-compose"), argument})) {
        m_host.prompt().information(Error);
        return false;
    }
    m_host.wait(m_waits.keystroke);
    QString reason;
    if (keystrokes && keystrokes->available(&reason)) {
        keystrokes->sendCtrlEnter();
    } else if (!m_keystrokesSaid) {
        // Without X11 nothing sends the compose window: the user is told
        // once a run, and sends it there.
        m_keystrokesSaid = true;
        m_host.prompt().information(NoKeystrokes.arg(keystrokes ? reason : QStringLiteral("no keyboard layer")));
    }
    if (process.waitForEnd)
        process.waitForEnd();
    return true;
}

bool MailerSendRun::SendByOutlook(const QString& senderName, const QString& ownAddress, const QString& address,
                                  const QString& displayName)
{
    Prompt& prompt = m_host.prompt();
    const QString progId = QStringLiteral("Outlook.Application");
    std::shared_ptr<Outlook::SendingApplication> app = outlook ? outlook->getActiveObject(progId) : nullptr;
    if (!app && outlook)
        app = outlook->createObject(progId);
    m_host.wait(100);
    if (!app) {
        prompt.information(OutlookUnstable);
        return false;
    }
    m_host.wait(200);
    QString error;
    const std::shared_ptr<Outlook::OutgoingMailItem> item = app->createItem(0, &error);
    if (!item) {
        app.reset();
        m_host.wait(100);
        prompt.information(OutlookNoItem);
        return false;
    }
    m_host.wait(100);
    if (!item->RecipientsAdd(address, &error))
        return false;
    const SenderProfile profile = m_host.profile();
    if (!holdsVisibleText(profile.body)) {
        prompt.information(BulkMessage::NoBody);
        return false;
    }
    const QString body
        = PersonalizeBody(profile.body, displayName, address, senderName, ownAddress).value_or(QString());
    if (!item->setSubject(NormalizeJisText(profile.connection.myMailSubject), &error)
        || !item->setBody(NormalizeJisText(body), &error) || !item->setSendUsingAccount(exchangerAccount, &error))
        return false;
    for (const QString& path : profile.attachmentPaths)
        if (!path.isEmpty() && QFileInfo(path).isFile())
            item->AttachmentsAdd(path, &error); // a failure skips that attachment
    if (!item->send(&error)) {
        prompt.error(error);
        return false;
    }
    return true;
}
