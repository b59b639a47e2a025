#include "sender/ThunderbirdCompose.h"

#include <QFileInfo>
#include <QUrl>

namespace ThunderbirdCompose {

namespace {

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString pair(const char* key, const QString& value)
{
    return QLatin1String(key) + u'=' + encoded(value);
}

// A display name of more than one word, or holding an RFC 5322 special,
// is given as a quoted string, so that Thunderbird's address parser takes
// it as one text exactly as it stands.
bool needsQuotes(const QString& name)
{
    static const QString kSpecials = QStringLiteral("()<>[]:;@\\,.\" \t");
    for (const QChar c : name) {
        if (kSpecials.contains(c))
            return true;
    }
    return false;
}

} // namespace

QString mailbox(const QString& displayName, const QString& address)
{
    const QString name = displayName.trimmed();
    if (name.isEmpty() || name == address)
        return address;
    QString shown = name;
    if (needsQuotes(name)) {
        shown.replace(u'\\', QStringLiteral("\\\\"));
        shown.replace(u'"', QStringLiteral("\\\""));
        shown = u'"' + shown + u'"';
    }
    return shown + QStringLiteral(" <") + address + u'>';
}

QString composeArgument(const QString& senderName, const QString& ownAddress, const QString& address,
                        const QString& displayName, const QString& subject, const QString& body,
                        const QStringList& attachmentPaths)
{
    QStringList pairs{pair("from", mailbox(senderName, ownAddress)), pair("to", mailbox(displayName, address)),
                      pair("subject", subject), pair("body", body)};
    QStringList urls;
    for (const QString& path : attachmentPaths) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        // Decoded once, the list is split at its commas: one inside a file
        // URL stays encoded until the URL itself is read.
        QString url = QString::fromLatin1(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded());
        url.replace(u',', QStringLiteral("%2C"));
        urls << url;
    }
    if (!urls.isEmpty())
        pairs << pair("attachment", urls.join(u','));
    pairs << QStringLiteral("format=text");
    return pairs.join(u',');
}

} // namespace ThunderbirdCompose
