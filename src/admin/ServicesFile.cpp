/*
 * Finds and registers the gds_db service in a services file by plain text search. check reads line
 * by line and stops at the first mention. registerService uses check twice: once to decide whether
 * to append, and again afterwards to confirm that the appended line reads back.
 */
#include "admin/ServicesFile.h"

#include <QFile>
#include <QFileInfo>

namespace ServicesFile {

State check(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return State::NoFile;
    while (!file.atEnd()) {
        if (QString::fromLocal8Bit(file.readLine()).contains(QLatin1String("gds_db"), Qt::CaseInsensitive))
            return State::Registered;
    }
    return State::NotRegistered;
}

Outcome registerService(const QString& path)
{
    switch (check(path)) {
    case State::NoFile:
        return Outcome::NoFile;
    case State::Registered:
        return Outcome::AlreadyRegistered;
    case State::NotRegistered:
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return Outcome::NotWritable;
    // The line starts on a line of its own, whatever the file ends with.
    const qint64 size = file.size();
    QByteArray line = kRegistrationLine.toLocal8Bit() + '\n';
    // A file ending in "x" with no newline gets "\n" plus the line plus "\n"; an empty file or one
    // ending in a newline gets no leading "\n".
    if (size > 0 && file.seek(size - 1) && file.read(1) != "\n")
        line.prepend('\n');
    if (!file.seek(size) || file.write(line) != line.size() || !file.flush())
        return Outcome::NotWritable;
    // Success is judged by rereading the file, not by the write: any result other than Registered
    // counts as NotWritable.
    return check(path) == State::Registered ? Outcome::Appended : Outcome::NotWritable;
}

} // namespace ServicesFile
