/*
 * Keeps two lists in step, the attachments in the order added and the path entries newest first,
 * and ties them together by file name rather than by position, so that each attachment's path is
 * found by looking its name up.
 */
#include "sender/SenderAttachments.h"

#include <QFileInfo>
#include <QMimeDatabase>

void SenderAttachments::add(const QString& fullPath)
{
    const QString name = QFileInfo(fullPath).fileName();
    // Prepending keeps the newest path first, which is the entry pathOf finds first.
    m_paths.prepend({name, fullPath});
    // The MIME type comes from the file name's extension alone; the file is not opened.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    m_attachments.append({name, type.name()});
}

void SenderAttachments::remove(const QList<int>& indexes)
{
    // The names first: the indexes point into the list as it was shown.
    QStringList names;
    // Out-of-range indexes are skipped. If one name is given twice, the second pass removes the
    // next path entry and attachment of that name.
    for (const int index : indexes)
        if (index >= 0 && index < m_attachments.size())
            names << m_attachments.at(index).fileName;
    for (const QString& name : names) {
        // Only the first match in each list goes: in the path list that is the newest entry of the
        // name.
        for (qsizetype i = 0; i < m_paths.size(); ++i) {
            if (m_paths.at(i).fileName == name) {
                m_paths.removeAt(i);
                break;
            }
        }
        for (qsizetype i = 0; i < m_attachments.size(); ++i) {
            if (m_attachments.at(i).fileName == name) {
                m_attachments.removeAt(i);
                break;
            }
        }
    }
}

void SenderAttachments::clear()
{
    m_attachments.clear();
    m_paths.clear();
}

QString SenderAttachments::pathOf(const QString& fileName) const
{
    // The first match is the newest entry of that name; with none, the path is empty.
    for (const PathEntry& entry : m_paths)
        if (entry.fileName == fileName)
            return entry.path;
    return QString();
}

QList<SenderAttachments::Item> SenderAttachments::items() const
{
    QList<Item> out;
    for (const Attachment& a : m_attachments)
        out.append({a.fileName, a.mimeType, pathOf(a.fileName)});
    return out;
}

QStringList SenderAttachments::pathList() const
{
    QStringList out;
    for (const PathEntry& entry : m_paths)
        out << QStringLiteral("\"%1\",\"%2\"").arg(entry.fileName, entry.path);
    return out;
}
