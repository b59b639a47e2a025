/*
 * Sends a bulk message over SMTP, one recipient at a time. run asks for confirmation, checks the
 * profile's body, own address and subject, then walks the host's list. Each ticked entry is parsed
 * and handed to SendSmtpMessage, which builds the personalised message from the current profile
 * and passes it to transport. Outcomes collect in a SendRunReport through a local record lambda,
 * and after the list the own address gets a closing copy. transport is a public member, so it can
 * be replaced before run; by default it sends through SmtpClient.
 */
#include "sender/SmtpSendRun.h"

#include "base/Prompt.h"
#include "base/TextLines.h"
#include "sender/BulkMessage.h"
#include "sender/HeaderEncoding.h"

SmtpSendRun::SmtpSendRun(SendRunHost& host, SmtpSettings settings, SendRunWaits waits)
    : m_host(host)
    , m_settings(std::move(settings))
    , m_waits(waits)
{
    // The pump given to SmtpClient::send calls the host's wait with zero, so the window keeps
    // processing events while a connection is open. The settings passed in are the ones the run
    // was constructed with.
    transport = [this](const SmtpSettings& s, const QByteArray& from, const QByteArray& to, const QByteArray& message) {
        return SmtpClient::send(s, from, to, message, [this] { m_host.wait(0); });
    };
}

SmtpOutcome SmtpSendRun::SendSmtpMessage(const QString& senderName, const QString& ownAddress, const QString& address,
                                         const QString& displayName, const QString& charsetOption)
{
    SmtpOutcome outcome;
    const SenderProfile profile = m_host.profile();
    // The body must hold visible text. Otherwise the user is told, and the outcome carries NoBody
    // with ok false, which record counts as a failure for this address.
    if (!holdsVisibleText(profile.body)) {
        m_host.prompt().information(BulkMessage::NoBody);
        outcome.error = BulkMessage::NoBody;
        return outcome;
    }
    BulkMessageInput input = profile.inputFor(ParsedRecipient{address, displayName, charsetOption});
    input.senderName = senderName;
    input.ownAddress = ownAddress;
    const BuiltMessage built = BulkMessage::build(input);
    if (!built.ok) {
        outcome.error = built.error;
        return outcome;
    }
    if (built.switchedToUtf8)
        m_host.note(BulkMessage::SentInUtf8);
    m_host.wait(m_waits.beforeSending);
    outcome = transport(m_settings, HeaderEncoding::cleanAddress(ownAddress), HeaderEncoding::cleanAddress(address),
                        built.bytes);
    // This is set after the transport call, because the transport's own outcome knows nothing of
    // the charset switch made while building.
    outcome.inUtf8 = built.switchedToUtf8;
    return outcome;
}

SendRunReport SmtpSendRun::run()
{
    SendRunReport report;
    Prompt& prompt = m_host.prompt();
    // Any answer but Yes, with No as the default, ends the run with a report whose started flag
    // stays false.
    if (prompt.question(SendRunTexts::question(Question, m_host), Prompt::Answer::No) != Prompt::Answer::Yes)
        return report;
    SenderProfile profile = m_host.profile();
    if (profile.body.isEmpty())
        return report;
    const ParsedRecipient own = profile.ownAddress();
    // This starts as the own entry's charset. The loop overwrites it with each ticked entry's
    // charset, so the closing copy goes out with the last ticked entry's option.
    QString encode = own.charset; // SMTP_EncodeStr
    const QString ownAddress = own.address;
    if (ownAddress.isEmpty())
        return report;
    if (!holdsVisibleText(profile.connection.myMailSubject)
        && prompt.question(SendRunTexts::EmptySubject) != Prompt::Answer::Yes)
        return report;
    m_host.clearSelection();
    const int count = m_host.entryCount();
    if (count == 0) {
        prompt.information(SendRunTexts::NothingListed);
        return report;
    }
    report.started = true;
    const auto record = [&report](const QString& address, const SmtpOutcome& outcome) {
        if (outcome.ok) {
            ++report.sent;
            if (outcome.inUtf8)
                report.sentInUtf8 << address;
        } else
            report.failures << address + QStringLiteral(": ") + outcome.error;
    };
    for (int i = 0; i < count; ++i) {
        if (!m_host.ticked(i))
            continue;
        const ParsedRecipient r = ParseRecipient(m_host.entry(i).trimmed());
        encode = r.charset;
        m_host.progress(SendRunTexts::progress(i, count, r.displayName, r.address));
        m_host.wait(m_waits.beforeRecipient);
        // Progress and the wait come before this check, so an entry without an address still
        // appears in the progress line but is neither sent nor reported.
        if (r.address.isEmpty())
            continue;
        record(r.address,
               SendSmtpMessage(m_host.profile().connection.fromName, ownAddress, r.address, r.displayName, encode));
    }
    // The closing copy, unless a ticked entry holds the own address.
    bool ownTicked = false;
    // This is a substring match on the raw entry text with case ignored, and the loop stops at the
    // first ticked hit.
    for (int i = 0; i < count && !ownTicked; ++i)
        ownTicked = m_host.ticked(i) && m_host.entry(i).contains(ownAddress, Qt::CaseInsensitive);
    if (!ownTicked) {
        const QString fromName = m_host.profile().connection.fromName;
        record(ownAddress, SendSmtpMessage(fromName, ownAddress, ownAddress, fromName, encode));
    }
    m_host.progress(report.statusLine());
    // When any failure is recorded, the summary is shown as an error rather than as information.
    if (report.failures.isEmpty())
        prompt.information(report.summary());
    else
        prompt.error(report.summary());
    return report;
}
