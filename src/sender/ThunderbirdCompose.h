#pragma once

#include <QString>
#include <QStringList>

// Thunderbird's "-compose" argument. Thunderbird is started with an
// argument list, never through a shell: the argument is what the command
// line would hold between its double quotes, and no value is quoted or
// escaped, so commas and quotes in the body pass as they are.
namespace ThunderbirdCompose {

// "from=F <M>,to=N <A>,subject=S,body=B", then ",attachment='p1,p2'" for
// the attachments whose file exists; no attachment part when none does.
// N is already the address when the entry had no name.
QString composeArgument(const QString& senderName, const QString& ownAddress, const QString& address,
                        const QString& displayName, const QString& subject, const QString& body,
                        const QStringList& attachmentPaths);

} // namespace ThunderbirdCompose
