#include "imap/ImapFolderState.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace ImapFolderState {

// The account ("user@host") and the folder as the server names it
// (modified UTF-7: ASCII), within what an index key of the archive holds.
bool ensureTable(QSqlDatabase db, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'IMAP_FOLDER_STATE'"));
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    if (q.value(0).toInt() > 0)
        return true;
    q.finish();
    const bool own = db.transaction();
    QSqlQuery create(db);
    if (!create.exec(QStringLiteral("create table IMAP_FOLDER_STATE ("
                                    " ACCOUNT_KEY varchar(200) character set UTF8 not null,"
                                    " FOLDER varchar(400) character set ASCII not null,"
                                    " UIDVALIDITY bigint not null,"
                                    " LAST_UID bigint not null,"
                                    " primary key (ACCOUNT_KEY, FOLDER))"))) {
        *error = create.lastError().text();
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

State read(QSqlDatabase db, const QString& account, const QByteArray& folder, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("select UIDVALIDITY, LAST_UID from IMAP_FOLDER_STATE"
                             " where ACCOUNT_KEY = :account and FOLDER = :folder"));
    q.bindValue(QStringLiteral(":account"), account);
    q.bindValue(QStringLiteral(":folder"), QString::fromLatin1(folder));
    State state;
    if (!q.exec()) {
        *error = q.lastError().text();
        return state;
    }
    if (q.next()) {
        state.known = true;
        state.uidValidity = quint32(q.value(0).toLongLong());
        state.lastUid = quint32(q.value(1).toLongLong());
    }
    return state;
}

bool write(QSqlDatabase db, const QString& account, const QByteArray& folder, const State& state, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("update or insert into IMAP_FOLDER_STATE (ACCOUNT_KEY, FOLDER, UIDVALIDITY, LAST_UID)"
                             " values (:account, :folder, :validity, :last) matching (ACCOUNT_KEY, FOLDER)"));
    q.bindValue(QStringLiteral(":account"), account);
    q.bindValue(QStringLiteral(":folder"), QString::fromLatin1(folder));
    q.bindValue(QStringLiteral(":validity"), qlonglong(state.uidValidity));
    q.bindValue(QStringLiteral(":last"), qlonglong(state.lastUid));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace ImapFolderState
