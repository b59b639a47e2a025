/*
 * Removes one archived message, found by id and date, from both the data table and the index table
 * inside a single transaction on the data module's database. The data row goes first, and the
 * index row is tried only when that succeeded. Any failure rolls back and leaves the database's
 * text in the result.
 */
#include "archive/ArchiveDeletion.h"

#include "archive/TDm_Ldb.h"

#include <QSqlError>
#include <QSqlQuery>

namespace ArchiveDeletion {

namespace {

const QString kDeleteData
    = QStringLiteral("delete from Message_DatTBL where Message_ID = :Message_ID and Message_Date = :Message_Date");
const QString kDeleteIndex
    = QStringLiteral("delete from Message_IdxTbl where Message_ID = :Message_ID and Message_Date = :Message_Date");

// Runs one of the two statements; the rows it removed, or -1 on failure.
int deleteRows(QSqlQuery& query, const QString& sql, const QString& id, const QDateTime& date, QString* error)
{
    // On failure the shared query's error text is passed back and -1 tells the caller to roll
    // back.
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return -1;
    }
    query.bindValue(QStringLiteral(":Message_ID"), id);
    query.bindValue(QStringLiteral(":Message_Date"), date);
    if (!query.exec()) {
        *error = query.lastError().text();
        // finish() releases the shared query so the next statement or caller can reuse it.
        query.finish();
        return -1;
    }
    const int removed = query.numRowsAffected();
    query.finish();
    return removed;
}

} // namespace

Result DeleteMsgDat(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate)
{
    Result result;
    if (!dm.open(&result.error))
        return result;
    QSqlDatabase db = dm.database();
    if (!db.transaction()) {
        result.error = db.lastError().text();
        return result;
    }
    QSqlQuery& query = dm.FDQry();
    const int data = deleteRows(query, kDeleteData, messageId, messageDate, &result.error);
    // A failed data delete skips the index delete and reuses -1, so both failures share one
    // rollback path.
    const int index = data < 0 ? -1 : deleteRows(query, kDeleteIndex, messageId, messageDate, &result.error);
    if (index < 0) {
        db.rollback();
        return result;
    }
    if (!db.commit()) {
        result.error = db.lastError().text();
        db.rollback();
        return result;
    }
    // Example: one data row and no index row deleted gives ok; zero and zero gives notFound with
    // ok false, and the empty transaction is still committed.
    result.notFound = data == 0 && index == 0;
    result.ok = !result.notFound;
    return result;
}

} // namespace ArchiveDeletion
