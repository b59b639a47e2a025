#pragma once

#include <QByteArray>
#include <QString>

// IMAP mailbox names on the wire (RFC 3501, 5.1.3): printable ASCII as it
// is, "&" as "&-", anything else as UTF-16 in base64 with "," for "/"
// between "&" and "-". Japanese folder names ("送信済み") travel so, and
// are shown and typed by the user as text. Written by hand: neither Qt nor
// a Debian library used here converts it.
namespace ModifiedUtf7 {

QByteArray encode(const QString& name);

// The name as text; false in *ok (and the bytes as Latin-1) when they are
// not valid modified UTF-7, so that a server's odd name still shows.
QString decode(const QByteArray& wire, bool* ok = nullptr);

} // namespace ModifiedUtf7
