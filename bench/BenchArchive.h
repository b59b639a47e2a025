#pragma once

#include "archive/ArchiveTarget.h"
#include "archive/BodyIndex.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <functional>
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

// Fills an archive fast: size rows through one prepared insert, committed
// every 5,000; bindRow binds row i's values in order. False, said on out,
// when an insert fails.
inline bool insertInBatches(QSqlDatabase db, const QString& insert, int size,
                            const std::function<void(QSqlQuery&, int)>& bindRow, QTextStream& out)
{
    QSqlQuery q(db);
    db.transaction();
    q.prepare(insert);
    for (int i = 0; i < size; ++i) {
        bindRow(q, i);
        if (!q.exec()) {
            out << "insert failed: " << q.lastError().text() << '\n';
            return false;
        }
        if (i % 5000 == 4999) {
            // A statement belongs to its transaction: prepared again after the commit.
            q.finish();
            db.commit();
            db.transaction();
            q.prepare(insert);
        }
    }
    q.finish();
    return db.commit();
}
