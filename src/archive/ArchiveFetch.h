#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TDm_Ldb;

// Writing an archived message file back to disk.
namespace ArchiveFetch {

// What the archive holds of a message, or why it holds nothing.
struct Found
{
    bool ok = false;
    bool noDataRow = false; // an index row without its data row
    bool noMessage = false; // nothing at all is archived under the key
    QString error;          // the text for the message box
    QString fileName;       // as stored
    QString fileExt;
};

// A fetch: the file written.
struct Result : Found
{
    QString path;
};

// A message's stored file as the archive holds it.
struct Stored : Found
{
    QByteArray bytes;
};

// Reads the stored file; the error says which of the two rows is missing,
// or why the archive could not be read.
Stored readStored(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate);

// What a file already under the name becomes: replaced (the work folder's
// copies), or kept, the message taking the next free "name (2).ext".
enum class Existing { Replace, Keep };

// Writes the stored file under its stored name (made safe) into the folder.
// FetchMsgDat.
Result FetchMsgDat(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate, const QString& folder,
                   Existing existing = Existing::Replace);

} // namespace ArchiveFetch
