/*
 * Reads one archived message's stored file through the data module and writes it into a folder.
 * readStored turns a missing row into one of two flags with a matching text, and a database error
 * into that error plus a settings hint. FetchMsgDat copies those findings into its result and
 * writes the bytes, either replacing an existing file or keeping it.
 */
#include "archive/ArchiveFetch.h"

#include "archive/ArchiveTexts.h"
#include "archive/TDm_Ldb.h"
#include "base/SafePath.h"
#include "base/SafeWrite.h"

#include <QDir>
#include <QSqlQuery>

using namespace ArchiveTexts;

namespace ArchiveFetch {

Stored readStored(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate)
{
    Stored stored;
    QString error;
    const auto data = dm.fetchMessageData(messageId, messageDate, &error);
    // No data with an empty error means the row was not there; a non-empty error means the
    // database itself failed.
    if (!data) {
        if (error.isEmpty()) {
            // Say which: an index row left without its file, or no such message.
            QSqlQuery query(dm.database());
            query.prepare(QStringLiteral("select count(*) from Message_IdxTbl where Message_ID = :id and "
                                         "Message_Date = :date"));
            query.bindValue(QStringLiteral(":id"), messageId);
            query.bindValue(QStringLiteral(":date"), messageDate);
            // If the count query fails the message is treated as not indexed, giving noMessage.
            const bool indexed = query.exec() && query.next() && query.value(0).toInt() > 0;
            query.finish();
            stored.noDataRow = indexed;
            stored.noMessage = !indexed;
            stored.error = indexed ? kNoDataRow : kNoSuchMessage;
        } else {
            stored.error = error + QStringLiteral("\r\n") + kSetDatabase;
        }
        return stored;
    }
    stored.ok = true;
    stored.fileName = data->fileName;
    stored.fileExt = data->fileExt;
    stored.bytes = data->bytes;
    return stored;
}

Result FetchMsgDat(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate, const QString& folder,
                   Existing existing)
{
    const Stored stored = readStored(dm, messageId, messageDate);
    Result result;
    // Copies the Found part of the stored findings into the result, so flags and error text reach
    // the caller without a write being tried.
    static_cast<Found&>(result) = stored;
    // Cleared after the copy so ok turns true only once the file has been written.
    result.ok = false;
    if (!stored.ok)
        return result;
    // The result of mkpath is not checked; if the folder cannot be made, the write below fails and
    // reports it.
    QDir().mkpath(folder);
    const QString path = safeChildPath(
        folder, stored.fileName.isEmpty() ? QStringLiteral("message") + stored.fileExt : stored.fileName);
    // Replace writes to the computed path itself; the other mode lets the writer pick a free name
    // and report it.
    if (existing == Existing::Replace) {
        result.path = path;
        result.ok = writeFileReplacing(path, stored.bytes, &result.error);
    } else {
        result.ok = writeFileKeepingOthers(path, stored.bytes, &result.path, &result.error);
    }
    return result;
}

} // namespace ArchiveFetch
