#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// What the search narrows the archive list to: a received-date range, a
// subject and a sender-name pattern, and keyword lines for the body.
//
// Patterns use "*" for any run of characters and "?" for one character;
// a pattern without "*" at its ends must match the whole field. Every
// other character stands for itself, "%", "_" and quotes included: the
// user's text reaches the database only as bound values. Latin letters
// match without regard to case.
struct ArchiveFilter
{
    QDate from; // an invalid date sets no bound
    QDate to;   // midnight at its start: later messages of that day are outside
    QString subject;
    QString sender;
    QStringList bodyLines;          // one keyword line each; blanks inside a line match any run
    bool allBodyLines = false;      // "and 接続"; otherwise any line is enough
    bool bodyInAttachments = false; // a keyword line may also match an attachment's name or text
    bool hasAttachment = false;     // only messages with at least one attachment

    bool hasBodyLines() const;
    bool datesReversed() const { return from.isValid() && to.isValid() && from > to; }
};

// A condition for the WHERE clause of a select on Message_IdxTbl, with
// "?" placeholders and their values in order.
struct SqlCondition
{
    QString sql;
    QVariantList values;
    // When set, the rows are those of one select per FROM clause given
    // here, each with this condition, taken together, each key once (none
    // when it is empty); otherwise of Message_IdxTbl alone.
    std::optional<QStringList> sources;
};

namespace ArchiveSearch {

// The escape character of every LIKE the filter writes.
inline constexpr char16_t kEscape = u'\\';

// A user's pattern as a LIKE pattern: "*" → "%", "?" → "_", the LIKE
// specials and the escape character escaped.
QString likePattern(const QString& wildcardPattern);
// A keyword line as a LIKE pattern: blanks and full-width blanks match any
// run, and the line may stand anywhere in the body.
QString bodyTerm(const QString& keywordLine);
// "<column> LIKE ?" for one pattern, folded to upper case on both sides
// when the pattern holds letters.
QString likeTest(const QString& column, const QString& pattern);

// The longest LIKE pattern a search binds (the cast in likeTest).
inline constexpr qsizetype kMaxPatternLength = 8191;
// Why the filter cannot be searched (a pattern longer than the database
// compares), or empty.
QString tooLongProblem(const ArchiveFilter& filter);

// The whole condition of the filter.
SqlCondition condition(const ArchiveFilter& filter);

// The date the search offers when none is stored: a month before today,
// moved back to the last day of a shorter month.
QDate monthBefore(const QDate& today);

// What a search that found nothing says: with the received dates it
// searched, where it had any (a range that missed the mail says so).
QString nothingFoundText(const std::optional<ArchiveFilter>& filter);

} // namespace ArchiveSearch
