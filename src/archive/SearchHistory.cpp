/*
 * Keeps a pattern box's history. commitTyped and commitOnLeave both end in putOnTop, which
 * prepends the text, removes its one older copy and drops the entry past MaxEntries. The two file
 * functions save and load the list as UTF-8 text, one entry per line.
 */
#include "archive/SearchHistory.h"

#include "base/SafeWrite.h"
#include "base/TextLines.h"

#include <QFile>

void PatternHistory::pick(int index)
{
    if (index >= 0)
        lastPicked = index;
}

QString PatternHistory::commitTyped(const QString& text)
{
    QString typed = text;
    // A set typedForm replaces the default handling entirely; by default " a b " becomes "ab".
    if (typedForm) {
        typed = typedForm(text);
    } else if (typed.contains(u' ')) {
        typed = typed.trimmed();
        typed.remove(u' ');
    }
    if (typed.isEmpty()) {
        // lastPicked is checked against the current size because it is not reset when entries
        // shrink.
        if (lastPicked >= 0 && lastPicked < entries.size())
            entries.removeAt(lastPicked);
        return typed;
    }
    return putOnTop(typed);
}

QString PatternHistory::commitOnLeave(const QString& text)
{
    return text.isEmpty() ? text : putOnTop(text);
}

QString PatternHistory::putOnTop(const QString& text)
{
    entries.prepend(text);
    RemoveOlderDuplicate(entries);
    // After removing a duplicate the list may be one longer; removing index MaxEntries cuts it
    // back.
    if (entries.size() > MaxEntries)
        entries.removeAt(MaxEntries);
    return entries.first();
}

void PatternHistory::RemoveOlderDuplicate(QStringList& entries)
{
    // Starts at 1 so entry 0 is not compared with itself; only the first copy goes.
    for (qsizetype i = 1; i < entries.size(); ++i) {
        if (entries.at(i) == entries.first()) {
            entries.removeAt(i);
            return;
        }
    }
}

QStringList readHistoryFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return splitTextLines(QString::fromUtf8(file.readAll()));
}

void writeHistoryFile(const QString& path, const QStringList& lines)
{
    QString text;
    // Each line, the last included, ends in '\n'.
    for (const QString& line : lines)
        text += line + u'\n';
    writeFileReplacing(path, text.toUtf8());
}
