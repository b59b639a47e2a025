#pragma once

#include <QString>

class QSqlDatabase;

// Firebird's physical backup state of an archive (ALTER DATABASE BEGIN
// BACKUP): while it lasts, writes go to a ".delta" file beside the archive
// and every later backup fails. A backup run that is killed leaves the
// archive in it.
namespace BackupState {

// MON$BACKUP_STATE: 0 normal, 1 stalled (in the backup state), 2 merging;
// -1 when it cannot be read.
int read(QSqlDatabase& db);

// Ends a backup state that nobody holds any more: when the archive is in
// it and no other connection is attached (so no backup of this program is
// running), the engine's own END BACKUP merges the delta. True when the
// archive is in the normal state afterwards.
bool endAbandoned(QSqlDatabase& db, QString* error = nullptr);

} // namespace BackupState
