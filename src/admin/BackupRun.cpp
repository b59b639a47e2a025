/*
 * Copies a list of chosen names from a source folder into a backup folder and reports what became
 * of each. run walks the names once, in order, copying each through BackupCopy::copy under its
 * decorated name and moving each copied name from remaining to after. existingTargets, bytesToCopy
 * and copiesFile take the same Input and are meant to be called before run, so the caller can ask
 * its questions, size its progress and choose a connection. Every path is built the same way, from
 * the trimmed name joined to one of the two folders.
 */
#include "admin/BackupRun.h"

#include "admin/BackupCopy.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace BackupRun {

QString progressText(int done, int count)
{
    return QStringLiteral("【%1/%2件】　処理しました").arg(done).arg(count);
}

namespace {

QString sourceOf(const Input& input, const QString& name)
{
    return QDir(input.sourceFolder).filePath(name.trimmed());
}

// Trimming here as well as in run keeps the target asked about before a run the same as the one
// run writes to.
QString targetOf(const Input& input, const QString& name)
{
    return QDir(input.backupFolder).filePath(BackupNaming::backupName(name.trimmed(), input.naming));
}

} // namespace

// Empty when the backup folder is not a directory; names the label skips are left out, since run
// never copies them and so never asks about them.
QStringList existingTargets(const Input& input)
{
    QStringList targets;
    if (!QFileInfo(input.backupFolder).isDir())
        return targets;
    for (const QString& name : input.before) {
        const QString target = targetOf(input, name);
        if (!BackupNaming::skippedByLabel(name.trimmed(), input.naming.label) && QFileInfo::exists(target))
            targets << target;
    }
    return targets;
}

// Sums every chosen source, label-skipped ones included; a file that no longer exists has a
// QFileInfo size of 0 and adds nothing.
qint64 bytesToCopy(const Input& input)
{
    qint64 bytes = 0;
    for (const QString& name : input.before)
        bytes += QFileInfo(sourceOf(input, name)).size();
    return bytes;
}

bool copiesFile(const Input& input, const QString& path)
{
    // Canonical paths make a link or a path with ".." match the file itself; a path that does not
    // exist has an empty canonical path and matches nothing.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    return !wanted.isEmpty() && std::any_of(input.before.begin(), input.before.end(), [&](const QString& name) {
        return QFileInfo(sourceOf(input, name)).canonicalFilePath() == wanted;
    });
}

Outcome run(const Input& input)
{
    Outcome outcome;
    outcome.remaining = input.before;
    // A refusal leaves remaining equal to before and after empty, so the caller's lists come back
    // unchanged.
    if (input.backupFolder.trimmed().isEmpty() || !QFileInfo(input.backupFolder).isDir()) {
        outcome.refused = kNoBackupFolder;
        return outcome;
    }
    if (QFileInfo(input.backupFolder).canonicalFilePath() == QFileInfo(input.sourceFolder).canonicalFilePath()) {
        outcome.refused = kSameFolder;
        return outcome;
    }
    // i indexes remaining while p counts positions: a copied name is removed at i, so i stays put,
    // and every other case moves i on. With a, b, c and b skipped: a is copied at 0, b stays at 0
    // and i becomes 1, c is copied at 1, leaving remaining = b.
    const int count = int(input.before.size());
    int i = 0;
    qint64 bytesBefore = 0; // of the copies made before this one
    const auto copyOne = [&](const QString& source, const QString& target, bool overwrite) {
        const BackupCopy::Result r
            = BackupCopy::copy(source, target, overwrite, input.archive, {}, input.stopRequested, [&](qint64 bytes) {
                  if (input.copiedBytes)
                      input.copiedBytes(bytesBefore + bytes);
              });
        // Added after each copy whether it succeeded or not, so copiedBytes reports one running
        // total across all the files.
        bytesBefore += QFileInfo(source).size();
        // Once set, interrupted stays set for the rest of the run.
        outcome.interrupted = outcome.interrupted || r.interrupted;
        return r;
    };
    for (int p = 0; p < count; ++p) {
        const QString name = outcome.remaining.value(i).trimmed();
        const QString source = sourceOf(input, name);
        if (!QFileInfo(source).isFile()) {
            ++i; // gone since it was chosen
            continue;
        }
        if (!BackupNaming::skippedByLabel(name, input.naming.label)) {
            const QString decorated = BackupNaming::backupName(name, input.naming);
            const QString target = targetOf(input, name);
            bool copied = false;
            // An existing target is replaced only when askOverwrite is set and answers true; a No
            // keeps the name in remaining and adds no error.
            if (QFileInfo::exists(target)) {
                if (input.askOverwrite && input.askOverwrite(target)) {
                    const BackupCopy::Result r = copyOne(source, target, true);
                    copied = r.ok;
                    if (!r.ok)
                        outcome.errors << name + QStringLiteral(": ") + r.error;
                }
            } else {
                const BackupCopy::Result r = copyOne(source, target, false);
                copied = r.ok;
                if (!r.ok)
                    outcome.errors << name + QStringLiteral(": ") + r.error;
            }
            if (copied) {
                outcome.remaining.removeAt(i);
                outcome.after << decorated;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
        // A source that vanished has already continued above, so its position reports no progress.
        if (input.progress)
            input.progress(p + 1, count);
        // Checked after the progress call, so the position that was cut short is still reported
        // before the loop ends.
        if (outcome.interrupted)
            break;
    }
    return outcome;
}

} // namespace BackupRun
