#pragma once

#include <QDateTime>
#include <QString>

class TDm_Ldb;

// Removing a message from the archive.
namespace ArchiveDeletion {

struct Result
{
    bool ok = false;
    bool notFound = false; // neither row was there
    QString error;         // the database's text, for the message box
};

// Deletes the message's data row and index row in one transaction: both go
// or neither does, so a failure never leaves an index row without its file.
Result DeleteMsgDat(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate);

} // namespace ArchiveDeletion
