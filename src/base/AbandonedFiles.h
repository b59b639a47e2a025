#pragma once

#include <QString>

// Hidden files a run writes beside its result and renames or removes when
// it ends (a backup's copy, an archive being created). A run that is
// killed leaves its file, which can be as large as the archive. The name
// says which process on which machine wrote it, so that the next run can
// remove what dead processes of this machine left.
namespace AbandonedFiles {

// "<folder>/.<kind>-<host>-<pid>-" followed by the given tail ("XXXXXX"
// for a QTemporaryFile template, or a unique text and an extension).
QString nameFor(const QString& folder, const QString& kind, const QString& tail);

// Whether the process of this machine with that id has ended (and so left
// what it wrote behind); false for this process and for one still running
// or not ours to judge.
bool processHasEnded(qint64 pid);

// Removes the files of that kind in the folder whose process on this
// machine has ended; returns how many.
int removeLeftovers(const QString& folder, const QString& kind);

} // namespace AbandonedFiles
