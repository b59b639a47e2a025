#include "sender/SendRun.h"

#include "sender/SenderTexts.h"

QString SendRunReport::summary() const
{
    if (failures.isEmpty())
        return SendRunTexts::Completed;
    QString text = SenderTexts::kRunFailures.arg(sent).arg(failures.size());
    for (const QString& failure : failures)
        text += QStringLiteral("\r\n") + failure;
    return text;
}

QString SendRunTexts::progress(int index, int count, const QString& name, const QString& address)
{
    return SenderTexts::kSendingProgress.arg(index + 1).arg(count).arg(name.isEmpty() ? address : name);
}
