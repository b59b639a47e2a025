#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The history of a search pattern box: the patterns committed, newest
// first, at most MaxEntries of them, and the entry last picked from the
// drop-down list.
class PatternHistory
{
public:
    static constexpr int MaxEntries = 20;

    QStringList entries;
    int lastPicked = 0;
    // What Enter or a double click makes of the typed text before it is
    // committed; by default a text holding a blank is trimmed and loses
    // its blanks.
    std::function<QString(const QString&)> typedForm;

    // An entry picked from the drop-down list.
    void pick(int index);
    // Enter or a double click: blanks are removed from a text holding any;
    // an empty text deletes the entry last picked, any other goes on top.
    // Returns the text the box shows afterwards.
    QString commitTyped(const QString& text);
    // Leaving the box: a text that is not empty goes on top as it is.
    QString commitOnLeave(const QString& text);

    // Removes the first older copy of entry 0.
    static void RemoveOlderDuplicate(QStringList& entries);

private:
    QString putOnTop(const QString& text);
};

// History and keyword files: one entry per line, UTF-8. A file that cannot
// be read gives an empty list; one that cannot be written is left as it was.
QStringList readHistoryFile(const QString& path);
void writeHistoryFile(const QString& path, const QStringList& lines);

inline const QString kSubjectHistoryFile = QStringLiteral("$Subject_KeyStr.Txt");
inline const QString kSenderHistoryFile = QStringLiteral("$Sender_KeyStr.Txt");
inline const QString kBodyKeywordsFile = QStringLiteral("$MsgBody_KeyStr.Txt");
