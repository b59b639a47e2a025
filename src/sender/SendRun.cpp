#include "sender/SendRun.h"

#include "sender/SenderTexts.h"

QString SendRunReport::summary() const
{
    if (failures.isEmpty() && unconfirmed.isEmpty())
        return SendRunTexts::Completed;
    if (unconfirmed.isEmpty()) {
        QString text = SenderTexts::kRunFailures.arg(sent).arg(failures.size());
        for (const QString& failure : failures)
            text += QStringLiteral("\r\n") + failure;
        return text;
    }
    QString text = SenderTexts::kRunUnconfirmed.arg(sent).arg(unconfirmed.size()).arg(failures.size());
    text += QStringLiteral("\r\n") + SenderTexts::kUnconfirmedHeading;
    for (const QString& line : unconfirmed)
        text += QStringLiteral("\r\n") + line;
    if (!failures.isEmpty()) {
        text += QStringLiteral("\r\n") + SenderTexts::kFailedHeading;
        for (const QString& failure : failures)
            text += QStringLiteral("\r\n") + failure;
    }
    return text;
}

QString SendRunTexts::progress(int index, int count, const QString& name, const QString& address)
{
    return SenderTexts::kSendingProgress.arg(index + 1).arg(count).arg(name.isEmpty() ? address : name);
}
