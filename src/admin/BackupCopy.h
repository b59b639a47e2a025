#pragma once

#include <QString>

#include <functional>

class TDm_Ldb;

// Copying one file into the backup folder.
namespace BackupCopy {

// What an interrupted copy says.
inline const QString kInterrupted = QStringLiteral("バックアップを中断しました");

struct Result
{
    bool ok = false;
    bool consistent = false;  // the archive in use, copied in its backup state
    bool interrupted = false; // stopRequested ended it
    QString error;
};

// Copies source to target through a temporary file beside the target,
// renamed into place only when complete: a copy that fails half-way (a
// full disk) leaves nothing under the target's name. An existing target
// is replaced only when overwrite is set.
//
// When source is the archive that dm has open, the database is put into
// its backup state (ALTER DATABASE BEGIN BACKUP ... END BACKUP) around the
// copy, so that no half-written page is copied; the copy is then fixed up
// with Firebird's nbackup and opened once to prove it usable.
// duringCopy: tests register rows while the archive is held.
// stopRequested: asked between blocks (a Ctrl+C waiting, 中止); a stop ends
// the backup state and removes the partial copy like any failure.
// copiedBytes: after each block, the bytes of this file copied so far.
Result copy(const QString& source, const QString& target, bool overwrite, TDm_Ldb* dm = nullptr,
            const std::function<void()>& duringCopy = {}, const std::function<bool()>& stopRequested = {},
            const std::function<void(qint64)>& copiedBytes = {});

// The nbackup program: beside the program, else on the path.
QString nbackupPath(const QString& programFolder);

} // namespace BackupCopy
