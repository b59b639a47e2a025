/*
 * Builds the file name an archived message is exported under and writes the message there.
 * expandPattern fills the name pattern's tokens, and proposedName adds the stored file's extension
 * or falls back to the stored name. prepare fetches the stored bytes and proposes a name, and
 * exportMessage first looks up the subject, then writes through prepare without replacing an
 * existing file.
 */
#include "archive/ArchiveExport.h"

#include "archive/ArchiveTexts.h"
#include "archive/TDm_Ldb.h"
#include "base/SafePath.h"
#include "base/SafeWrite.h"
#include "settings/ParameterTable.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace ArchiveExport {

QString patternOrDefault(const QString& pattern)
{
    return ParameterTable::isUnset(pattern) ? kDefaultPattern : pattern;
}

QString expandPattern(const QString& pattern, const QString& subject, const QDateTime& date)
{
    QString name = pattern;
    // Because "[DateTime]" is matched case-sensitively, a pattern such as "[subject]_[datetime]"
    // gets its subject filled but keeps "[datetime]" as literal text.
    name.replace(QStringLiteral("[Subject]"), subject, Qt::CaseInsensitive);
    name.replace(QStringLiteral("[Date]"), date.toString(QStringLiteral("yyyyMMdd")), Qt::CaseInsensitive);
    name.replace(QStringLiteral("[DateTime]"), date.toString(QStringLiteral("yyyyMMddHHmm")), Qt::CaseSensitive);
    return name;
}

QString proposedName(const QString& pattern, const QString& subject, const QDateTime& date,
                     const QString& storedFileName)
{
    const QString expanded = expandPattern(pattern, subject, date);
    // A blank or whitespace-only expansion falls back to the stored name.
    if (expanded.trimmed().isEmpty())
        return safeFileName(storedFileName);
    const QString suffix = QFileInfo(storedFileName).suffix();
    // QFileInfo::suffix takes only the part after the last dot. Example: expanded "Hi_x" with
    // stored "mail.eml" proposes "Hi_x.eml".
    return safeFileName(suffix.isEmpty() ? expanded : expanded + u'.' + suffix);
}

QString saveFilter(const QString& storedExtension)
{
    // The caption as the user sees it, then the pattern Qt filters by.
    if (storedExtension.compare(QLatin1String(".eml"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("emlファイル (*.eml) (*.eml)");
    if (storedExtension.compare(QLatin1String(".msg"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("msgファイル (*.msg) (*.msg)");
    return QStringLiteral("textファイル (*.txt) (*.txt)");
}

Prepared prepare(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate, const QString& pattern,
                 const QString& subject)
{
    Prepared prepared;
    prepared.stored = ArchiveFetch::readStored(dm, messageId, messageDate);
    // When the fetch fails the name stays empty, and callers must check stored.ok first.
    if (prepared.stored.ok)
        prepared.name = proposedName(patternOrDefault(pattern), subject, messageDate, prepared.stored.fileName);
    return prepared;
}

Result exportMessage(TDm_Ldb& dm, const QString& messageId, const QDateTime& messageDate, const QString& pattern,
                     const QString& folder)
{
    QString subject;
    QSqlQuery query(dm.database());
    query.prepare(
        QStringLiteral("select Message_Subject from Message_IdxTbl where Message_ID = ? and Message_Date = ?"));
    query.addBindValue(messageId);
    query.addBindValue(messageDate);
    // If the subject lookup fails the subject stays empty, and the default pattern still expands
    // to "_" plus the date and time, not to nothing.
    if (query.exec() && query.next())
        subject = query.value(0).toString();
    query.finish();
    Result result;
    const Prepared prepared = prepare(dm, messageId, messageDate, pattern, subject);
    if (!prepared.stored.ok) {
        // CR-LF pairs become spaces so the fetch's multi-line error fits on one line.
        result.error = QString(prepared.stored.error).replace(QLatin1String("\r\n"), QLatin1String(" "));
        return result;
    }
    // The writer reports the path it actually used, which differs from the proposed one when a
    // file of that name already exists.
    result.ok = writeFileKeepingOthers(QDir(folder).filePath(prepared.name), prepared.stored.bytes, &result.path,
                                       &result.error);
    return result;
}

} // namespace ArchiveExport
