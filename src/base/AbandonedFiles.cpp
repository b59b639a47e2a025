/*
 * Names hidden work files after their kind, the host and the process id, and deletes those whose
 * writing process on this host has ended. nameFor and removeLeftovers both use hostPart, so the
 * name one run writes matches the pattern a later run searches for.
 */
#include "base/AbandonedFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace AbandonedFiles {
namespace {

// The host name as it can stand in a file name, without the "-" that
// separates the name's parts.
QString hostPart()
{
    QString host = QSysInfo::machineHostName();
    // Every character other than a letter, digit or dot becomes "_", so "my-box" becomes "my_box";
    // an empty name becomes "host".
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    return host.isEmpty() ? QStringLiteral("host") : host;
}

} // namespace

QString nameFor(const QString& folder, const QString& kind, const QString& tail)
{
    return QDir(folder).filePath(
        QStringLiteral(".%1-%2-%3-%4").arg(kind, hostPart()).arg(QCoreApplication::applicationPid()).arg(tail));
}

bool processHasEnded(qint64 pid)
{
    // Signal 0 only checks that the process exists, and ESRCH means it does not. A live process
    // owned by someone else fails with EPERM and counts as not ended, and ids of 0 or below, which
    // kill treats as process groups, are refused.
    return pid > 0 && pid_t(pid) != ::getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int removeLeftovers(const QString& folder, const QString& kind)
{
    const QRegularExpression name(QStringLiteral("^\\.%1-%2-(\\d+)-")
                                      .arg(QRegularExpression::escape(kind), QRegularExpression::escape(hostPart())));
    int removed = 0;
    const QFileInfoList files
        = QDir(folder).entryInfoList({u'.' + kind + QStringLiteral("-*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch match = name.match(file.fileName());
        // Symbolic links and files owned by another user are never removed.
        if (!match.hasMatch() || file.isSymLink() || file.ownerId() != ::getuid())
            continue;
        if (!processHasEnded(match.captured(1).toLongLong()))
            continue;
        // Only removals that succeed are counted.
        if (QFile::remove(file.filePath()))
            ++removed;
    }
    return removed;
}

} // namespace AbandonedFiles
