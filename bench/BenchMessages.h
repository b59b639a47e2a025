#pragma once

#include <QByteArray>
#include <QString>

// A generated message of the benchmarks that read files: Japanese sender
// and subject as encoded words, a UTF-8 body of bodyUnits times "本文です。"
// (15 bytes each), a Message-Id of prefix and i.
inline QByteArray benchMessage(const QString& prefix, int i, int bodyUnits)
{
    return QStringLiteral("Message-Id: <%6%1@example.jp>\nDate: Fri, 05 Jan 2024 %2:%3:%4 +0900\n"
                          "From: =?UTF-8?B?5bGx55Sw?= <sender%5@example.jp>\nTo: me@example.jp\n"
                          "Subject: =?UTF-8?B?5Lu25ZCN?= %1\nContent-Type: text/plain; charset=UTF-8\n\n")
               .arg(i)
               .arg(i / 3600 % 24, 2, 10, QChar(u'0'))
               .arg(i / 60 % 60, 2, 10, QChar(u'0'))
               .arg(i % 60, 2, 10, QChar(u'0'))
               .arg(i % 500)
               .arg(prefix)
               .toUtf8()
        + QStringLiteral("本文です。").repeated(bodyUnits).toUtf8() + "\n";
}
