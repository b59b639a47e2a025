/*
 * Runs one bulk send through Outlook automation or the Thunderbird compose command. run asks
 * first, then checks the program, body, subject, own address and list. It then walks the ticked
 * entries, sends each through SendByThunderbird or SendByOutlook, and tallies the outcome into a
 * SendRunReport through record. A Thunderbird send starts a compose window. Where a window layer
 * is available, it finds the new window, presses Ctrl+Enter and watches it to judge the send as
 * sent, failed or unconfirmed. The m_cannotSendKeysSaid and m_confirmationSaid flags keep two
 * notices from repeating once they have been shown.
 */
#include "sender/MailerSendRun.h"

#include "base/Prompt.h"
#include "base/TextLines.h"
#include "platform/ComposeWindows.h"
#include "platform/OutlookAutomation.h"
#include "sender/BulkMessage.h"
#include "sender/Personalization.h"
#include "sender/SenderTexts.h"
#include "sender/ThunderbirdCompose.h"
#include "settings/ParameterTable.h"

#include <QFileInfo>
#include <QStandardPaths>

MailerSendRun::MailerSendRun(SendRunHost& host, Client client, SendRunWaits waits)
    : m_host(host)
    , m_client(client)
    , m_waits(waits)
{ }

QString MailerSendRun::findInstalledThunderbird()
{
    return QStandardPaths::findExecutable(QStringLiteral("thunderbird"));
}

MailerSendRun::Client MailerSendRun::initialClient(int storedIndex, bool outlookAvailable, bool thunderbirdFound)
{
    // Thunderbird is chosen with no stored choice (a negative index), no Outlook and Thunderbird
    // found. Otherwise a stored 1 means Thunderbird and anything else Outlook, so -1 with Outlook
    // present gives Outlook.
    if (storedIndex < 0 && !outlookAvailable && thunderbirdFound)
        return Client::Thunderbird;
    return storedIndex == 1 ? Client::Thunderbird : Client::Outlook;
}

QString MailerSendRun::thunderbirdProgram(const QString& configured, const QString& installed)
{
    // A configured path is used when it is set and names a regular file. Failing that, the
    // installed path is used if it is a file. Empty means neither, which run reports as
    // NoThunderbird.
    const QString path = ParameterTable::isUnset(configured) ? QString() : configured.trimmed();
    if (!path.isEmpty() && QFileInfo(path).isFile())
        return path;
    return !installed.isEmpty() && QFileInfo(installed).isFile() ? installed : QString();
}

// On Linux there is no Outlook to automate.
bool MailerSendRun::outlookAvailable()
{
    return outlook && outlook->available();
}

void MailerSendRun::record(SendRunReport& report, const QString& address, const Delivery& delivery)
{
    // Unconfirmed and failed lines carry the reason when there is one. A sent line always carries
    // the bare address.
    const QString line = delivery.reason.isEmpty() ? address : delivery.reason;
    switch (delivery.state) {
    case Delivery::State::Sent:
        ++report.sent;
        report.recipients << QStringLiteral("sent ") + address;
        break;
    case Delivery::State::Unconfirmed:
        report.unconfirmed << line;
        report.recipients << QStringLiteral("not confirmed ") + line;
        break;
    case Delivery::State::Failed:
        report.failures << line;
        report.recipients << QStringLiteral("failed ") + line;
        break;
    }
}

SendRunReport MailerSendRun::run()
{
    SendRunReport report;
    Prompt& prompt = m_host.prompt();
    // The default answer is No. Anything but Yes returns a report with started still false.
    if (prompt.question(SendRunTexts::question(Question, m_host), Prompt::Answer::No) != Prompt::Answer::Yes)
        return report;
    const QString program = thunderbirdProgram(thunderbirdPath, installedThunderbird);
    if (m_client == Client::Thunderbird && program.isEmpty()) {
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
    // With no entries listed, the user is told, and nothing is sent or counted.
    if (count == 0) {
        prompt.information(SendRunTexts::NothingListed);
        return report;
    }
    // Said once, before anything is handed over: nothing could be sent.
    const bool noOutlook = m_client == Client::Outlook && !outlookAvailable();
    if (noOutlook)
        prompt.information(SenderTexts::kOutlookUnavailable);
    // With this state, every ticked entry is recorded as failed without starting Thunderbird.
    const bool unreachable = m_client == Client::Thunderbird && !sessionBus && windows && windows->available()
        && windows->mainWindowShown();
    if (unreachable)
        prompt.information(SenderTexts::kThunderbirdUnreachable);
    // From here the run counts as started, even if every entry then fails.
    report.started = true;
    for (int i = 0; i < count; ++i) {
        if (!m_host.ticked(i))
            continue;
        // A ticked entry with no parsed address is skipped and appears nowhere in the report.
        const ParsedRecipient r = ParseRecipient(m_host.entry(i).trimmed());
        if (r.address.isEmpty())
            continue;
        if (noOutlook) {
            record(report, r.address, {Delivery::State::Failed, SenderTexts::kOutlookNotSent.arg(r.address)});
            continue;
        }
        if (unreachable) {
            record(report, r.address, {Delivery::State::Failed, r.address});
            continue;
        }
        m_host.progress(SendRunTexts::progress(i, count, r.displayName, r.address));
        // The sender name is read from the profile again for each recipient.
        const QString fromName = m_host.profile().connection.fromName;
        if (m_client == Client::Thunderbird) {
            m_host.wait(m_waits.thunderbirdRecipient);
            record(report, r.address, SendByThunderbird(fromName, ownAddress, r.address, r.displayName, program));
        } else {
            m_host.wait(m_waits.outlookRecipient);
            const bool sent = SendByOutlook(fromName, ownAddress, r.address, r.displayName);
            // Outlook gives only sent or failed, never unconfirmed.
            record(report, r.address, {sent ? Delivery::State::Sent : Delivery::State::Failed, r.address});
        }
    }
    m_host.progress(report.statusLine());
    prompt.information(report.summary());
    return report;
}

MailerSendRun::Delivery MailerSendRun::SendByThunderbird(const QString& senderName, const QString& ownAddress,
                                                         const QString& address, const QString& displayName,
                                                         const QString& program)
{
    const SenderProfile profile = m_host.profile();
    // The body is checked again for every recipient, so a blank body brings the notice once per
    // recipient.
    if (!holdsVisibleText(profile.body)) {
        m_host.prompt().information(BulkMessage::NoBody);
        return {Delivery::State::Failed, address};
    }
    m_host.progress(SenderTexts::kSendingTo + displayName);
    // PersonalizeBody giving nothing becomes an empty body here, not a failure.
    const QString body = NormalizeJisText(
        PersonalizeBody(profile.body, displayName, address, senderName, ownAddress).value_or(QString()));
    const QString argument = ThunderbirdCompose::composeArgument(senderName, ownAddress, address, displayName,
                                                                 NormalizeJisText(profile.connection.myMailSubject),
                                                                 body, profile.attachmentPaths);
    QString reason;
    const bool watching = windows && windows->available(&reason);
    // The window ids are taken before the start, so the new compose window can be told apart
    // afterwards.
    const QList<quint64> before = watching ? windows->composeWindows() : QList<quint64>();
    // A missing or failing start shows Error and records the recipient as failed.
    if (!start || !start(program.trimmed(), {QStringLiteral("-compose"), argument})) {
        m_host.prompt().information(Error);
        return {Delivery::State::Failed, address};
    }
    if (!watching) {
        // Without X11 nothing can send the compose window: the user is
        // told once a run and sends it there; it is not counted as sent.
        if (!m_cannotSendKeysSaid) {
            m_cannotSendKeysSaid = true;
            m_host.prompt().information(NoKeystrokes.arg(windows ? reason : QStringLiteral("no window layer")));
        }
        return {Delivery::State::Unconfirmed, address};
    }
    const quint64 compose = waitForComposeWindow(before);
    if (!compose)
        return {Delivery::State::Failed, SenderTexts::kNoComposeWindow.arg(address)};
    return pressSend(compose, address);
}

// The compose window the start opened: one that was not there before.
quint64 MailerSendRun::waitForComposeWindow(const QList<quint64>& before)
{
    // A step of at least 1 keeps the loop moving when poll is 0. With composeWindow 10000 and poll
    // 250 there are 41 checks, and 0 means none appeared.
    const int step = qMax(1, m_waits.poll);
    for (int waited = 0; waited <= m_waits.composeWindow; waited += step) {
        for (const quint64 window : windows->composeWindows()) {
            if (!before.contains(window)) {
                // Mapped is not yet ready: its editor is still loading.
                m_host.wait(m_waits.keystroke);
                return window;
            }
        }
        m_host.wait(step);
    }
    return 0;
}

// Ctrl+Enter, then the window must go and stay gone: Thunderbird hides it
// while sending and shows it again with an error when sending fails. A
// window of its own above it before that is the question Thunderbird asks
// before sending; after it, the error. A press the window did not take
// (its editor still loading) is repeated a few times.
MailerSendRun::Delivery MailerSendRun::pressSend(quint64 window, const QString& address)
{
    // There are at most three presses, the repeats at least 3000 apart.
    constexpr int kPresses = 3;
    constexpr int kRepressAfter = 3000;
    const int step = qMax(1, m_waits.poll);
    int presses = 0;
    int sincePress = 0;
    int hidden = -1; // how long it has been off screen; -1: on screen
    int dialog = -1; // how long a window of its own has been above it
    bool everHidden = false;
    // The whole watch lasts sending plus settle. sincePress grows with waited and is reset by each
    // press.
    for (int waited = 0; waited <= m_waits.sending + m_waits.settle; waited += step, sincePress += step) {
        const bool onScreen = windows->onScreen(window);
        if (!onScreen) {
            everHidden = true;
            // Off-screen time counts from 0 at the first off-screen check. With settle 1000 and
            // step 250, five off-screen checks in a row (0, 250, 500, 750, 1000) mean sent.
            hidden = hidden < 0 ? 0 : hidden + step;
            if (hidden >= m_waits.settle)
                return {Delivery::State::Sent, address};
        } else {
            // The window coming back resets the off-screen count, so a brief hide does not count
            // as sent.
            hidden = -1;
            dialog = windows->hasDialog(window) ? (dialog < 0 ? 0 : dialog + step) : -1;
            if (dialog >= m_waits.dialog) {
                // A dialog after the window was hidden is Thunderbird's error, so the send failed.
                if (everHidden)
                    return {Delivery::State::Failed, SenderTexts::kSendFailedInThunderbird.arg(address)};
                if (!m_confirmationSaid) {
                    m_confirmationSaid = true;
                    m_host.prompt().information(SenderTexts::kConfirmationSetting);
                }
                return {Delivery::State::Unconfirmed, SenderTexts::kComposeAsks.arg(address)};
            }
            // Presses happen only while no dialog is up and before the window has ever hidden. The
            // first press comes at once, and a repeat comes once sincePress reaches kRepressAfter.
            if (dialog < 0 && !everHidden && presses < kPresses && (presses == 0 || sincePress >= kRepressAfter)) {
                // A press that cannot be delivered leaves the send unconfirmed rather than failed.
                if (!windows->sendCtrlEnter(window))
                    return {Delivery::State::Unconfirmed, SenderTexts::kNotFocused.arg(address)};
                ++presses;
                sincePress = 0;
            }
        }
        m_host.wait(step);
    }
    // Time ran out with the window neither gone for good nor asking.
    return {Delivery::State::Unconfirmed, SenderTexts::kComposeStillOpen.arg(address)};
}

bool MailerSendRun::SendByOutlook(const QString& senderName, const QString& ownAddress, const QString& address,
                                  const QString& displayName)
{
    Prompt& prompt = m_host.prompt();
    const QString progId = QStringLiteral("Outlook.Application");
    // A running Outlook is used first, and one is created only when none is found. With no
    // automation, app stays null.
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
        // The application is released before the notice is shown.
        app.reset();
        m_host.wait(100);
        prompt.information(OutlookNoItem);
        return false;
    }
    m_host.wait(100);
    // A recipient that cannot be added fails silently, with no prompt.
    if (!item->RecipientsAdd(address, &error))
        return false;
    const SenderProfile profile = m_host.profile();
    if (!holdsVisibleText(profile.body)) {
        prompt.information(BulkMessage::NoBody);
        return false;
    }
    const QString body
        = PersonalizeBody(profile.body, displayName, address, senderName, ownAddress).value_or(QString());
    // The calls stop at the first failure, so a failed subject leaves the body and account unset.
    if (!item->setSubject(NormalizeJisText(profile.connection.myMailSubject), &error)
        || !item->setBody(NormalizeJisText(body), &error) || !item->setSendUsingAccount(exchangerAccount, &error))
        return false;
    for (const QString& path : profile.attachmentPaths)
        if (!path.isEmpty() && QFileInfo(path).isFile())
            item->AttachmentsAdd(path, &error); // a failure skips that attachment
    // The send error is shown to the user as an error, unlike the silent failures above.
    if (!item->send(&error)) {
        prompt.error(error);
        return false;
    }
    return true;
}
