#pragma once

#include "archive/ArchiveFetch.h"

#include <QDateTime>
#include <QString>

class TDm_Ldb;

// Writing an archived message out under a name built from the
// "ExpFileName" pattern.
namespace ArchiveExport {

inline const QString kDefaultPattern = QStringLiteral("[Subject]_[DateTime]");

// The pattern, or the default when it is not set ("Dummy Data" or empty).
QString patternOrDefault(const QString& pattern);

// The pattern with its tokens replaced, in this order: "[Subject]" (any
// letter case) by the subject, "[Date]" (any letter case) by yyyymmdd,
// "[DateTime]" (this letter case only) by yyyymmddhhmm.
QString expandPattern(const QString& pattern, const QString& subject, const QDateTime& date);

// The file name to propose: the expanded pattern and the stored file's
// extension, or the stored name itself when the pattern expands to
// nothing; made safe for the file system, Japanese text kept.
QString proposedName(const QString& pattern, const QString& subject, const QDateTime& date,
                     const QString& storedFileName);

// The save dialog's filter for a stored extension (".eml", ".msg", other).
QString saveFilter(const QString& storedExtension);

struct Result
{
    bool ok = false;
    QString path;  // the file written
    QString error; // why nothing was written
};

// What an export writes: the stored file (or why it cannot be had, as a
// fetch says it) and the name to propose for it. The window and the
// command line both start here.
struct Prepared
{
    ArchiveFetch::Stored stored;
    QString name;
};
Prepared prepare(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate, const QString& pattern,
                 const QString& subject);

// Fetches the message's stored file and writes it into the folder under
// the proposed name; a file already there is kept, the export taking the
// next free "name (2).ext".
Result exportMessage(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate, const QString& pattern,
                     const QString& folder);

} // namespace ArchiveExport
