#pragma once

#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/TDm_Ldb.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

// A search through the list's filter next to a bare SELECT COUNT(*) of the
// same condition through the driver.
struct TimedSearch
{
    bool ok = false;
    QString error;
    qint64 filterMs = 0;
    int listed = 0;
    qint64 bareMs = 0;
    int counted = 0;
};

// Each twice; the second run is reported, with the pages cached as they
// are for a user who searches again. bare is a condition on
// Message_IdxTbl, values its bound values.
inline TimedSearch timeSearch(TDm_Ldb& dm, const ArchiveFilter& filter, const QString& bare,
                              const QVariantList& values = {})
{
    TimedSearch result;
    QElapsedTimer timer;
    for (int run = 0; run < 2; ++run) {
        dm.clearListFilter();
        dm.closeList();
        timer.restart();
        if (!dm.filterList(filter, &result.error))
            return result;
        result.filterMs = timer.elapsed();
        result.listed = dm.FDTbl1()->rowCount();
        dm.closeList();
        QSqlQuery count(dm.database());
        count.prepare(QStringLiteral("select count(*) from Message_IdxTbl where ") + bare);
        for (const QVariant& value : values)
            count.addBindValue(value);
        timer.restart();
        if (!count.exec() || !count.next()) {
            result.error = count.lastError().text();
            return result;
        }
        result.bareMs = timer.elapsed();
        result.counted = count.value(0).toInt();
    }
    result.ok = true;
    return result;
}
