#include "sender/SendRun.h"

QString SendRunReport::summary() const
{
    if (failures.isEmpty())
        return SendRunTexts::Completed;
    QString text
        = QStringLiteral("送信できなかったメールがあります（送信 %1 件、失敗 %2 件）").arg(sent).arg(failures.size());
    for (const QString& failure : failures)
        text += QStringLiteral("\r\n") + failure;
    return text;
}

QString SendRunTexts::progress(int index, int count, const QString& name, const QString& address)
{
    return QStringLiteral("メール送信中(%1/%2) TO:%3").arg(index + 1).arg(count).arg(name.isEmpty() ? address : name);
}
