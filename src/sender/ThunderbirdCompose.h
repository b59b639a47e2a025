#pragma once

#include <QString>
#include <QStringList>

// Thunderbird's "-compose" argument: "key=value" pairs joined by commas,
// each value percent-encoded as UTF-8. Thunderbird splits the argument at
// commas outside quotes and decodes every unquoted value, so an encoded
// value comes back exactly (commas, quotes, "%", "=", line breaks,
// Japanese, a leading blank line), where a raw value is cut at its first
// comma. Thunderbird is started with an argument list, never a shell.
namespace ThunderbirdCompose {

// "Name <address>", the name quoted when it has several words or a
// character that would end or split a mailbox (a comma above all); the
// address alone when there is no name.
QString mailbox(const QString& displayName, const QString& address);

// from, to, subject, body, the attachments whose file exists (as file
// URLs, a comma in a name encoded so that the list still splits right) and
// format=text: the body is plain text, sent as it is.
QString composeArgument(const QString& senderName, const QString& ownAddress, const QString& address,
                        const QString& displayName, const QString& subject, const QString& body,
                        const QStringList& attachmentPaths);

} // namespace ThunderbirdCompose
