#include "sender/ThunderbirdCompose.h"

#include <QFileInfo>

namespace ThunderbirdCompose {

QString composeArgument(const QString& senderName, const QString& ownAddress, const QString& address,
                        const QString& displayName, const QString& subject, const QString& body,
                        const QStringList& attachmentPaths)
{
    QString argument = QStringLiteral("from=") + senderName + QStringLiteral(" <") + ownAddress + QStringLiteral(">,")
        + QStringLiteral("to=") + displayName + QStringLiteral(" <") + address + QStringLiteral(">,")
        + QStringLiteral("subject=") + subject + QStringLiteral(",") + QStringLiteral("body=") + body;
    int written = 0;
    for (const QString& path : attachmentPaths) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        argument += written == 0 ? QStringLiteral(",attachment='") : QStringLiteral(",");
        argument += path;
        ++written;
    }
    if (written > 0)
        argument += u'\'';
    return argument;
}

} // namespace ThunderbirdCompose
