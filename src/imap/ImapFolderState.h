#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

// What the archive remembers of each IMAP folder it has archived, by
// account ("user@host") and folder: the
// folder's UIDVALIDITY and the highest UID archived under it. Kept in a
// table of the archive itself (made on first use; no other table changes),
// written in the transaction that stores the messages it counts, so that a
// run killed part-way leaves it true. A folder is keyed by its name on the
// wire, or, when that is longer than the key holds or not ASCII, by a hash
// of it; the name as the user reads it is kept beside the key.
namespace ImapFolderState {

struct State
{
    bool known = false;
    quint32 uidValidity = 0;
    quint32 lastUid = 0;
};

// The key a folder's row is found by.
QString folderKey(const QByteArray& wireName);

bool ensureTable(QSqlDatabase db, QString* error);
State read(QSqlDatabase db, const QString& account, const QByteArray& folder, QString* error);
bool write(QSqlDatabase db, const QString& account, const QByteArray& folder, const State& state, QString* error);

} // namespace ImapFolderState
