#pragma once

#include <QByteArray>
#include <QFile>

// A figure in KB from /proc/self/status ("VmRSS:", "VmHWM:"), or -1 where
// /proc has none.
inline long statusKb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The process's resident memory now, and at its peak.
inline long residentKb()
{
    return statusKb("VmRSS:");
}

inline long peakResidentKb()
{
    return statusKb("VmHWM:");
}
