#pragma once

#include <QByteArray>
#include <QString>

// The key of a message that has no Message-ID of its own (an Outlook draft
// or note, a message a program wrote without one): a hash of its bytes,
// written like a Message-ID under the reserved ".invalid" domain, so that
// registering the same bytes again finds them archived and no real
// Message-ID can ever be the same text.
namespace DerivedKey {

QString forBytes(const QByteArray& bytes);
bool isDerived(const QString& messageId);

} // namespace DerivedKey
