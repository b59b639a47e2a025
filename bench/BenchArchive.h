#pragma once

#include "archive/ArchiveTarget.h"
#include "archive/BodyIndex.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"

#include <QSqlQuery>

#include <memory>

enum class BodyIndexKept { Yes, No };

// A new embedded archive at path, connected; with BodyIndexKept::No it is
// an archive as an older program made it, without the body index. Null when
// it cannot be created or opened.
inline std::unique_ptr<TDm_Ldb> createBenchArchive(ChildProcessRunner& runner, const QString& path,
                                                   BodyIndexKept bodyIndex = BodyIndexKept::Yes)
{
    if (!createArchive(ArchiveTarget{QString(), path}).isEmpty())
        return nullptr;
    auto dm = std::make_unique<TDm_Ldb>(runner, QString());
    dm->pointConnection(ArchiveTarget{QString(), path});
    if (!dm->open())
        return nullptr;
    if (bodyIndex == BodyIndexKept::No) {
        QSqlQuery drop(dm->database());
        for (const QString& statement : BodyIndex::dropStatements())
            drop.exec(statement);
        dm->forgetBodyIndexState();
    }
    return dm;
}
