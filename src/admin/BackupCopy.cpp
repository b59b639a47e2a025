/*
 * Copies one file to a target path by writing it first into a temporary file beside the target,
 * whose name AbandonedFiles derives so that leftovers of earlier runs in that folder are removed
 * before each copy. Only a complete copy is renamed over the target. When the source is the
 * archive that dm has open, the copy runs between ALTER DATABASE BEGIN BACKUP and END BACKUP. The
 * closed copy is then passed to nbackup -F and opened once with checkArchive, and it is renamed
 * only if both succeed.
 */
#include "admin/BackupCopy.h"

#include "archive/ArchiveTarget.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "base/AbandonedFiles.h"
#include "base/SafeWrite.h"
#include "platform/ChildSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace BackupCopy {

namespace {

const QString kCopyKind = QStringLiteral("backup");

// True only when dm is open on a local target whose canonical path equals the source's;
// canonicalFilePath is empty for a file that does not exist, so an empty path never counts as a
// match.
bool isArchiveInUse(const QString& source, TDm_Ldb* dm)
{
    if (!dm || !dm->isOpen() || !dm->target().isLocal())
        return false;
    const QString inUse = QFileInfo(dm->target().path).canonicalFilePath();
    return !inUse.isEmpty() && inUse == QFileInfo(source).canonicalFilePath();
}

// The file's bytes into an open temporary file, in blocks; a stop asked
// for between two blocks ends it.
bool copyContent(const QString& source, QFile& out, QString* error, const std::function<bool()>& stopRequested,
                 const std::function<void(qint64)>& copiedBytes)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    // A 1 MiB buffer; it is left uninitialised because each read overwrites the bytes that are
    // then written.
    QByteArray block(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(block.data(), block.size());
        if (read < 0) {
            *error = in.errorString();
            return false;
        }
        if (read == 0)
            break;
        // Reset so that any errno value seen after the write or flush comes from them.
        errno = 0;
        // Flushing each block makes a full disk fail on that block rather than later, at close.
        if (out.write(block.constData(), read) != read || !out.flush()) {
            *error = writeFailure(out);
            return false;
        }
        if (copiedBytes)
            copiedBytes(out.pos());
        // A stop is asked for only after a block is written, so an empty source finishes without
        // asking.
        if (stopRequested && stopRequested()) {
            *error = kInterrupted;
            return false;
        }
    }
    return true;
}

bool statement(TDm_Ldb& dm, const QString& sql, QString* error)
{
    QSqlQuery query(dm.database());
    const bool ok = query.exec(sql);
    if (!ok)
        *error = query.lastError().text();
    // Releases the query's result before the next statement is run on the same connection.
    query.finish();
    return ok;
}

// A copy made in the backup state carries its mark: nbackup -F clears it.
bool fixUp(const QString& copy, const QString& programFolder, QString* error)
{
    QProcess nbackup;
    nbackup.setChildProcessModifier(&prepareChildProcess); // signals as a program expects, no file of ours
    nbackup.start(nbackupPath(programFolder), {QStringLiteral("-F"), copy});
    // Waits at most five minutes; a timeout, a crash or a nonzero exit code all fail, and the
    // error message joins nbackup's standard error with QProcess's error string.
    if (!nbackup.waitForFinished(300000) || nbackup.exitStatus() != QProcess::NormalExit || nbackup.exitCode() != 0) {
        *error = QStringLiteral("nbackup -F: ") + QString::fromLocal8Bit(nbackup.readAllStandardError()).trimmed()
            + nbackup.errorString();
        return false;
    }
    return true;
}

} // namespace

QString nbackupPath(const QString& programFolder)
{
    // Looks first for an executable firebird/nbackup under the program folder, then on PATH, and
    // otherwise falls back to the bare name.
    const QString bundled = QDir(programFolder).filePath(QStringLiteral("firebird/nbackup"));
    if (QFileInfo(bundled).isExecutable())
        return bundled;
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("nbackup"));
    return onPath.isEmpty() ? QStringLiteral("nbackup") : onPath;
}

Result copy(const QString& source, const QString& target, bool overwrite, TDm_Ldb* dm,
            const std::function<void()>& duringCopy, const std::function<bool()>& stopRequested,
            const std::function<void(qint64)>& copiedBytes)
{
    Result result;
    if (!QFileInfo(source).isFile()) {
        result.error = QStringLiteral("コピー元のファイルがありません: ") + source;
        return result;
    }
    if (QFileInfo::exists(target) && !overwrite) {
        result.error = QStringLiteral("同じ名前のファイルがあります: ") + target;
        return result;
    }
    const QString folder = QFileInfo(target).absolutePath();
    AbandonedFiles::removeLeftovers(folder, kCopyKind);
    QTemporaryFile temporary(AbandonedFiles::nameFor(folder, kCopyKind, QStringLiteral("XXXXXX")));
    if (!temporary.open()) {
        result.error = temporary.errorString();
        return result;
    }
    result.consistent = isArchiveInUse(source, dm);
    bool copied = false;
    if (result.consistent) {
        // If BEGIN BACKUP fails, nothing is copied and the temporary file is removed with its
        // object.
        if (!statement(*dm, QStringLiteral("ALTER DATABASE BEGIN BACKUP"), &result.error))
            return result;
        if (duringCopy)
            duringCopy();
        copied = copyContent(source, temporary, &result.error, stopRequested, copiedBytes);
        QString endError;
        // END BACKUP runs whenever BEGIN succeeded, even after a failed or stopped copy. Its error
        // replaces result.error only if the copy itself had succeeded, so that a copy error such
        // as kInterrupted is kept.
        if (!statement(*dm, QStringLiteral("ALTER DATABASE END BACKUP"), &endError) && copied) {
            result.error = endError;
            copied = false;
        }
        temporary.close();
        // The file is closed first so that nbackup sees every byte written.
        copied = copied && fixUp(temporary.fileName(), QString(), &result.error);
        if (copied) {
            const QString opens = checkArchive(ArchiveTarget{QString(), temporary.fileName()});
            if (!opens.isEmpty()) {
                result.error = QStringLiteral("コピーしたアーカイブを開けません: ") + opens;
                copied = false;
            }
        }
    } else {
        copied = copyContent(source, temporary, &result.error, stopRequested, copiedBytes);
        temporary.close();
    }
    // Counts as interrupted only when the failure's message is exactly kInterrupted.
    result.interrupted = !copied && result.error == kInterrupted;
    if (!copied)
        return result; // the temporary file goes with its object
    QFile::setPermissions(temporary.fileName(), QFile::permissions(source));
    // rename(2) replaces a file in one step: the target is never missing
    // or half there.
    if (::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        result.error = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + target;
        return result;
    }
    // After the rename the temporary name no longer exists; turning auto-removal off stops the
    // destructor from acting on it.
    temporary.setAutoRemove(false);
    result.ok = true;
    return result;
}

} // namespace BackupCopy
