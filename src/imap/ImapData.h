#pragma once

#include "imap/ImapResponse.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

// What the archive run reads out of the server's responses.
namespace ImapData {

// A "* LIST" response: one folder.
struct Folder
{
    QByteArray wireName; // as the server names it, for its commands
    QString name;        // as the user reads it (modified UTF-7 decoded)
    QChar delimiter;     // the hierarchy's separator; null when flat
    QStringList flags;   // "\HasNoChildren", "\Sent", "\Noselect" ...

    bool selectable() const;
    // RFC 6154's special use, when the server names one ("\Sent", "\Trash"...).
    QString specialUse() const;
};
std::optional<Folder> listedFolder(const ImapResponse& response);

// The number of a response code, "[UIDVALIDITY 1797162382]" or
// "[UIDNEXT 4]", in an untagged OK.
std::optional<quint32> responseCode(const ImapResponse& response, const char* code);

// "* SEARCH 4 7 9": the numbers, in the server's order.
std::optional<QList<quint32>> searchResult(const ImapResponse& response);

// "* 3 FETCH (UID 12 BODY[] {N}...)": the message's UID and its bytes.
struct Fetched
{
    quint32 uid = 0;
    QByteArray bytes;
    QDateTime internalDate; // when the server received it; invalid when not sent
};
std::optional<Fetched> fetchedMessage(const ImapResponse& response);

// INTERNALDATE's form, "13-Dec-2026 09:05:00 +0900"; invalid when not so.
QDateTime internalDate(const QByteArray& text);

// "1:5,8,10:12": a UID set for a command, ascending runs joined.
QByteArray uidSet(QList<quint32> uids);

} // namespace ImapData
