#pragma once

#include <QByteArray>
#include <QList>

// The archive sizes a benchmark runs for: its arguments, or the defaults.
inline QList<int> archiveSizes(int argc, char** argv, const QList<int>& defaults = {10000, 100000})
{
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QByteArray(argv[i]).toInt();
    return sizes.isEmpty() ? defaults : sizes;
}
