/*
 * Copies one file's modification time onto another; it returns false if the source time is
 * invalid, the target cannot be opened for reading and writing, or setting the time fails.
 */
#include "base/FileTimes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

bool copyModificationTime(const QString& from, const QString& to)
{
    const QDateTime time = QFileInfo(from).lastModified();
    QFile target(to);
    if (!time.isValid() || !target.open(QIODevice::ReadWrite))
        return false;
    return target.setFileTime(time, QFileDevice::FileModificationTime);
}
