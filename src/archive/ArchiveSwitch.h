#pragma once

#include <QString>

class EmbeddedLock;
class Prompt;
class TDm_Ldb;
struct QuilletState;
struct ArchiveTarget;

// Pointing the program at another archive: the connection closed and
// pointed at the new one (an old on-disk structure converted when the user
// agrees), and the embedded lock moved with it. When another program holds
// the new archive's folder, everything goes back to the previous archive,
// so that what is open is what the caption and the lock say.
//
// The archive in effect is the one state's Ldb_Host1 and Ldb_Path1 name,
// before and after.
namespace ArchiveSwitch {

struct Result
{
    bool lockedElsewhere = false; // sent back: the dialog shows the previous values again
    bool connectable = false;     // an archive is open ("DB接続" may be used)
    QString caption;              // the window's caption for the archive in effect
};

// Moves to target (the lock alone is taken again when target is the
// archive in effect). Questions and messages go through the prompt.
Result switchTo(TDm_Ldb& dm, EmbeddedLock& lock, QuilletState& state, const ArchiveTarget& target, Prompt& prompt);

// Opens the archive in effect again after the switch was cancelled (true
// when it is open already); false, after saying so, when it cannot be.
bool reopenAfterCancel(TDm_Ldb& dm, Prompt& prompt);

} // namespace ArchiveSwitch
