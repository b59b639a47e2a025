/*
 * Recognises TNEF (winmail.dat) attachments and unpacks them into a folder through
 * TTnefAttachmentParser, returning the written names, the count of files left out and any parse
 * error. It also builds per-process scratch folder names under the system temp path and removes
 * those whose process has ended. UnpackedNames keeps a running set so that each unpacked file name
 * is reported only once.
 */
#include "reading/tnef/TnefExtraction.h"

#include "base/AbandonedFiles.h"
#include "reading/MimeMessage.h"
#include "reading/tnef/TnefAttachmentParser.h"
#include "reading/tnef/TnefReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

#include <unistd.h>

namespace TnefExtraction {

bool isTnefPart(const MimePart& part)
{
    // The attachment flag is required, plus either the TNEF type or the file name. The name test
    // ignores case, so "WINMAIL.DAT" also matches.
    return part.isAttachment
        && (part.typeContains(QStringLiteral("application/ms-tnef"))
            || part.fileName.compare(QLatin1String("winmail.dat"), Qt::CaseInsensitive) == 0);
}

bool looksLikeTnef(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("\x78\x9F\x3E\x22", 4));
}

bool unpack(const QByteArray& tnef, const QString& folder, QStringList* names, QString* error, int* skipped)
{
    // The folder is created first because the parser writes its files straight into it.
    QDir().mkpath(folder);
    QBuffer buffer;
    buffer.setData(tnef);
    buffer.open(QIODevice::ReadOnly);
    try {
        TTnefAttachmentParser parser;
        const QStringList written = parser.Parse(&buffer, folder + u'/');
        if (names)
            *names = written;
        if (skipped)
            *skipped = parser.Skipped();
        return true;
    } catch (const TnefError& e) {
        if (error)
            *error = e.text();
        return false;
    }
}

QString scratchFolderTemplate()
{
    // The process id in the name is what lets removeAbandonedScratchFolders tell which run made
    // each folder.
    return QDir::tempPath() + QStringLiteral("/tallowin-tnef-%1-XXXXXX").arg(QCoreApplication::applicationPid());
}

int removeAbandonedScratchFolders()
{
    static const QRegularExpression name(QStringLiteral("^tallowin-tnef-(\\d+)-\\w+$"));
    int removed = 0;
    const QFileInfoList folders = QDir(QDir::tempPath()).entryInfoList({QStringLiteral("tallowin-tnef-*")}, QDir::Dirs);
    for (const QFileInfo& folder : folders) {
        const QRegularExpressionMatch match = name.match(folder.fileName());
        // A folder is left alone if its name fails the pattern, if it is a symbolic link, or if
        // another user owns it.
        if (!match.hasMatch() || folder.isSymLink() || folder.ownerId() != ::getuid())
            continue;
        if (!AbandonedFiles::processHasEnded(match.captured(1).toLongLong()))
            continue; // its run is still going (or not ours to judge)
        if (QDir(folder.filePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

QString skippedText(int skipped)
{
    return QStringLiteral("winmail.dat の添付が多すぎるため、%1 件は展開しませんでした (展開は %2 件まで)")
        .arg(skipped)
        .arg(TTnefAttachmentParser::MaxFiles);
}

QStringList UnpackedNames::add(const QStringList& names)
{
    QStringList added;
    for (const QString& name : names) {
        // m_listed grows inside the loop, so a name repeated within one call is also returned
        // once. With {a} already listed, adding [a, b, b] returns [b].
        if (!m_listed.contains(name)) {
            m_listed << name;
            added << name;
        }
    }
    return added;
}

} // namespace TnefExtraction
