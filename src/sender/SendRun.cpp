/*
 * Builds the texts a bulk send run shows: the closing report and status-bar line from a finished
 * SendRunReport, the opening question with the number of sendable recipients, and the line shown
 * while each message is sent. All of them are put together from the SendRunTexts and SenderTexts
 * constants with QString::arg.
 */
#include "sender/SendRun.h"

#include "sender/ParseRecipient.h"

#include "sender/SenderTexts.h"

QString SendRunReport::summary() const
{
    // The UTF-8 note goes at the end of every branch below, but only when some message went in
    // UTF-8; its leading CRLF puts it on a line of its own.
    const QString utf8 = sentInUtf8.isEmpty()
        ? QString()
        : QStringLiteral("\r\n") + SendRunTexts::Utf8Recipients.arg(sentInUtf8.join(QStringLiteral(", ")));
    if (failures.isEmpty() && unconfirmed.isEmpty())
        return SendRunTexts::Completed + utf8;
    // Failures but nothing unconfirmed: the sent and failed counts, then one "address: reason"
    // line per failure.
    if (unconfirmed.isEmpty()) {
        QString text = SenderTexts::kRunFailures.arg(sent).arg(failures.size());
        for (const QString& failure : failures)
            text += QStringLiteral("\r\n") + failure;
        return text + utf8;
    }
    // With unconfirmed messages, both lists follow under their headings: unconfirmed lines first,
    // then the failed lines, and the failed heading appears only when there are failures.
    QString text = SenderTexts::kRunUnconfirmed.arg(sent).arg(unconfirmed.size()).arg(failures.size());
    text += QStringLiteral("\r\n") + SenderTexts::kUnconfirmedHeading;
    for (const QString& line : unconfirmed)
        text += QStringLiteral("\r\n") + line;
    if (!failures.isEmpty()) {
        text += QStringLiteral("\r\n") + SenderTexts::kFailedHeading;
        for (const QString& failure : failures)
            text += QStringLiteral("\r\n") + failure;
    }
    return text + utf8;
}

QString SendRunReport::statusLine() const
{
    if (failures.isEmpty() && unconfirmed.isEmpty())
        return SendRunTexts::CompletedStatus;
    if (unconfirmed.isEmpty())
        return SenderTexts::kRunEndedStatus.arg(sent).arg(failures.size());
    return SenderTexts::kRunEndedUnconfirmedStatus.arg(sent).arg(unconfirmed.size()).arg(failures.size());
}

QString SendRunTexts::question(const QString& text, SendRunHost& host)
{
    int count = 0;
    for (int i = 0; i < host.entryCount(); ++i) {
        // A ticked entry counts only when ParseRecipient finds an address in it, so ticked blank
        // or malformed lines do not raise the number.
        if (host.ticked(i) && !ParseRecipient(host.entry(i).trimmed()).address.isEmpty())
            ++count;
    }
    return text + RecipientCount.arg(count);
}

QString SendRunTexts::progress(int index, int count, const QString& name, const QString& address)
{
    // The index is zero-based and is shown one-based: index 0 of 12 reads "(1/12)". An empty name
    // falls back to the address.
    return SenderTexts::kSendingProgress.arg(index + 1).arg(count).arg(name.isEmpty() ? address : name);
}
