#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The bulk sender's attachments: the attachments in the order added, and
// behind them the path list, newest first. An attachment's path is the
// newest path-list entry of the same file name, so two files of one name
// from different folders are both sent from the folder added last.
class SenderAttachments
{
public:
    struct Item
    {
        QString fileName;
        QString mimeType;
        QString path; // empty when no path-list entry has the name
    };

    // "添付読込" and a drop: the path in front of the path list, the
    // attachment at the end of the list.
    void add(const QString& fullPath);
    // "Del": for each attachment index, in the order given, the newest path
    // entry and the first attachment of its file name go.
    void remove(const QList<int>& indexes);
    void clear();

    QList<Item> items() const;
    int count() const { return int(m_attachments.size()); }
    // The path-list entries as the view keeps them: "name","path".
    QStringList pathList() const;

private:
    struct Attachment
    {
        QString fileName;
        QString mimeType;
    };
    struct PathEntry
    {
        QString fileName;
        QString path;
    };
    QString pathOf(const QString& fileName) const;

    QList<Attachment> m_attachments;
    QList<PathEntry> m_paths; // newest first
};
