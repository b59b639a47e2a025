/*
 * Keeps, per account and IMAP folder, the folder's UIDVALIDITY and the last UID archived, in the
 * table IMAP_FOLDER_STATE. ensureTable must run before read or write: it creates the table when
 * the RDB$RELATIONS catalogue lacks it, and adds the FOLDER_NAME column to a table that predates
 * it. read and write both find a row through folderKey, so a name hashed on write is hashed the
 * same way on read. write is an "update or insert ... matching" on (ACCOUNT_KEY, FOLDER), so
 * writing a folder again replaces its row rather than adding a second one.
 */
#include "imap/ImapFolderState.h"

#include "imap/ModifiedUtf7.h"

#include <QCryptographicHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ImapFolderState {

namespace {

// Equals FOLDER's varchar(400); a longer wire name is hashed, and a hashed key ("sha256:" plus 64
// hex digits, 71 characters) always fits.
constexpr qsizetype kKeyBytes = 400; // the FOLDER column's size

// Runs one statement in a transaction of its own when none is open.
bool runDdl(QSqlDatabase db, const QString& sql, QString* error)
{
    // own is true only when this call opened the transaction; otherwise the statement runs in the
    // caller's open transaction, which is neither committed nor rolled back here.
    const bool own = db.transaction();
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        *error = q.lastError().text();
        // Only a transaction opened here is rolled back, so a caller's pending work is not undone
        // by a failed DDL.
        if (own)
            db.rollback();
        return false;
    }
    if (own && !db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

bool hasNameColumn(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    // A failed query sets *error and returns false, so the caller tells "no such column" from
    // "could not ask" by whether the error text is empty.
    if (!q.exec(QStringLiteral("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME ="
                               " 'IMAP_FOLDER_STATE' and RDB$FIELD_NAME = 'FOLDER_NAME'"))
        || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    return q.value(0).toInt() > 0;
}

} // namespace

QString folderKey(const QByteArray& wireName)
{
    // Only bytes 0x20..0x7E count as printable; a tab, a byte above 0x7E or NUL forces the hash.
    const bool printableAscii
        = std::all_of(wireName.begin(), wireName.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    // "INBOX" is kept as "INBOX"; a 401-byte name, or one holding byte 0xC3, becomes "sha256:"
    // plus 64 hex digits. A plain name that already starts with "sha256:" is hashed too, so it
    // cannot collide with a hashed key.
    if (printableAscii && wireName.size() <= kKeyBytes && !wireName.startsWith("sha256:"))
        return QString::fromLatin1(wireName);
    return QStringLiteral("sha256:")
        + QString::fromLatin1(QCryptographicHash::hash(wireName, QCryptographicHash::Sha256).toHex());
}

// The account ("user@host") and the folder's key, within what an index key
// of the archive holds.
bool ensureTable(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'IMAP_FOLDER_STATE'"));
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    const bool made = q.value(0).toInt() > 0;
    // Releases the catalogue query's result before DDL runs on the same connection.
    q.finish();
    // The new table already has FOLDER_NAME, so the column check that follows finds it and returns
    // true.
    if (!made
        && !runDdl(db,
                   QStringLiteral("create table IMAP_FOLDER_STATE ("
                                  " ACCOUNT_KEY varchar(200) character set UTF8 not null,"
                                  " FOLDER varchar(400) character set ASCII not null,"
                                  " UIDVALIDITY bigint not null,"
                                  " LAST_UID bigint not null,"
                                  " FOLDER_NAME blob sub_type text character set UTF8,"
                                  " primary key (ACCOUNT_KEY, FOLDER))"),
                   error))
        return false;
    // Archives made before folders of any name were kept lack the name.
    QString columnError;
    if (hasNameColumn(db, &columnError))
        return true;
    // An empty columnError with a false result means the column is missing, not that the lookup
    // failed.
    if (!columnError.isEmpty()) {
        *error = columnError;
        return false;
    }
    return runDdl(db,
                  QStringLiteral("alter table IMAP_FOLDER_STATE add FOLDER_NAME blob sub_type text character set UTF8"),
                  error);
}

// known stays false both when no row matches and when the query fails; only *error, which is left
// untouched on success, tells the two apart.
State read(QSqlDatabase db, const QString& account, const QByteArray& folder, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select UIDVALIDITY, LAST_UID from IMAP_FOLDER_STATE"
                             " where ACCOUNT_KEY = :account and FOLDER = :folder"));
    q.bindValue(QStringLiteral(":account"), account);
    q.bindValue(QStringLiteral(":folder"), folderKey(folder));
    State state;
    if (!q.exec()) {
        *error = q.lastError().text();
        return state;
    }
    if (q.next()) {
        state.known = true;
        // Stored as bigint so the whole unsigned 32-bit range fits; the cast returns it to
        // quint32.
        state.uidValidity = quint32(q.value(0).toLongLong());
        state.lastUid = quint32(q.value(1).toLongLong());
    }
    return state;
}

bool write(QSqlDatabase db, const QString& account, const QByteArray& folder, const State& state, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "update or insert into IMAP_FOLDER_STATE (ACCOUNT_KEY, FOLDER, UIDVALIDITY, LAST_UID, FOLDER_NAME)"
        " values (:account, :folder, :validity, :last, :name) matching (ACCOUNT_KEY, FOLDER)"));
    q.bindValue(QStringLiteral(":account"), account);
    q.bindValue(QStringLiteral(":folder"), folderKey(folder));
    // The name as ModifiedUtf7::decode returns it is stored beside the key and does not take part
    // in matching.
    q.bindValue(QStringLiteral(":name"), ModifiedUtf7::decode(folder));
    // Widened to qlonglong so a UID such as 4294967295 is stored as a positive bigint rather than
    // wrapping negative.
    q.bindValue(QStringLiteral(":validity"), qlonglong(state.uidValidity));
    q.bindValue(QStringLiteral(":last"), qlonglong(state.lastUid));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace ImapFolderState
