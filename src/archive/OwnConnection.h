#pragma once

#include "archive/ArchiveTarget.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"

// A connection of its own to an archive, for a command or a worker thread
// rather than the window: the archive module with the child-process
// runner it needs. Made, used and destroyed on one thread, since a
// database connection belongs to the thread that made it.
struct OwnConnection
{
    bool terminated = false;
    ChildProcessRunner runner{terminated};
    TDm_Ldb dm;

    explicit OwnConnection(const QString& programFolder)
        : dm(runner, programFolder)
    { }

    bool open(const ArchiveTarget& archive, QString* error)
    {
        dm.pointConnection(archive);
        return dm.open(error);
    }
};
