/*
 * Reads an archive's physical backup state from the monitoring tables, and ends one left behind
 * when no other user connection is attached. The count helper yields -1 when its query fails or
 * returns no row.
 */
#include "archive/BackupState.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace BackupState {
namespace {

int count(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    const int value = query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    query.finish();
    return value;
}

} // namespace

int read(QSqlDatabase& db)
{
    return count(db, QStringLiteral("select MON$BACKUP_STATE from MON$DATABASE"));
}

bool endAbandoned(QSqlDatabase& db, QString* error)
{
    const int state = read(db);
    // An unreadable state (-1) gives false and a normal state (0) gives true, so only states 1 and
    // 2 go on.
    if (state <= 0)
        return state == 0;
    // Another connection (a backup running in another program, on a
    // server) may hold the state on purpose.
    const int others = count(db,
                             QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0 "
                                            "and MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
    // A failed count (-1) also stops here, and END BACKUP is not attempted.
    if (others != 0)
        return false;
    QSqlQuery query(db);
    const bool ended = query.exec(QStringLiteral("ALTER DATABASE END BACKUP"));
    if (!ended && error)
        *error = query.lastError().text();
    query.finish();
    // Commits whether or not END BACKUP succeeded.
    db.commit();
    return ended;
}

} // namespace BackupState
