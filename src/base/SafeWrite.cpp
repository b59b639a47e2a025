#include "base/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>

QString writeFailure(const QFileDevice& file)
{
    const QString text = file.errorString();
    if ((text.isEmpty() || text == QLatin1String("Unknown error")) && errno != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return text;
}

namespace {

// The bytes in a new temporary file beside path; its name, or empty with
// the reason (the system's own text: "No space left on device").
// QTemporaryFile creates the file for its owner alone; shared: then
// readable by all, as any other file the program writes.
QString writeTemporary(const QString& path, const QByteArray& bytes, QString* error, bool shared = true)
{
    const QFileInfo target(path);
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why + QStringLiteral(": ") + path;
        return QString();
    };
    if (target.isDir() && !target.isSymLink())
        return fail(QStringLiteral("a folder has that name"));
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.tallowin-XXXXXX"));
    if (!temporary.open())
        return fail(temporary.errorString());
    errno = 0;
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        return fail(writeFailure(temporary));
    temporary.setAutoRemove(false);
    const QString name = temporary.fileName();
    temporary.close();
    if (shared)
        QFile::setPermissions(
            name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return name;
}

QString numbered(const QString& path, int n)
{
    if (n <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    QString stem = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size() + 1);
    const QString tail = QStringLiteral(" (%1)%2").arg(n).arg(suffix.isEmpty() ? QString() : u'.' + suffix);
    // A name cut to what the file system takes must leave room for the number.
    while (!stem.isEmpty() && QFile::encodeName(stem + tail).size() > 255)
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    return info.dir().filePath(stem + tail);
}

// rename(2) without replacing: renameat2 where the file system offers it,
// else a look first (a file appearing in between is then replaced).
bool renameWithoutReplacing(const QString& from, const QString& to, bool* taken)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    *taken = false;
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        *taken = true;
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) {
        *taken = true;
        return false;
    }
    return std::rename(a.constData(), b.constData()) == 0;
}

// rename(2) replaces the directory entry itself, a link included.
bool replaceWith(const QString& temporary, const QString& path, QString* error)
{
    if (temporary.isEmpty())
        return false;
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        if (error)
            *error = QStringLiteral("cannot replace the file: ") + path;
        return false;
    }
    return true;
}

} // namespace

bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    return replaceWith(writeTemporary(path, bytes, error), path, error);
}

bool writePrivateFileReplacing(const QString& path, const QByteArray& bytes, QString* error)
{
    return replaceWith(writeTemporary(path, bytes, error, false), path, error);
}

bool writeFileKeepingOthers(const QString& path, const QByteArray& bytes, QString* written, QString* error)
{
    const QString temporary = writeTemporary(path, bytes, error);
    if (temporary.isEmpty())
        return false;
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = numbered(path, n);
        bool taken = false;
        if (renameWithoutReplacing(temporary, candidate, &taken)) {
            if (written)
                *written = candidate;
            return true;
        }
        if (!taken)
            break;
    }
    QFile::remove(temporary);
    if (error)
        *error = QStringLiteral("cannot write the file: ") + path;
    return false;
}
