#include "archive/ArchiveFilter.h"

#include "archive/ArchiveTexts.h"
#include "archive/SearchParameters.h"

#include <QDateTime>
#include <QTime>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

QString escaped(QChar c)
{
    if (c == u'%' || c == u'_' || c == QChar(ArchiveSearch::kEscape))
        return QString(QChar(ArchiveSearch::kEscape)) + c;
    return QString(c);
}

// Whether letter case can make a difference. The fold is only written into
// the SQL then, so that a search for Japanese text is a plain LIKE: the
// database can use it as fast as it can, and the result is the same.
bool hasCasedLetters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.toUpper() != c.toLower(); });
}

} // namespace

bool ArchiveFilter::hasBodyLines() const
{
    return std::any_of(bodyLines.begin(), bodyLines.end(),
                       [](const QString& line) { return !line.trimmed().isEmpty(); });
}

namespace ArchiveSearch {

QString likeTest(const QString& column, const QString& pattern)
{
    const QString escape = QStringLiteral(" ESCAPE '%1'").arg(QChar(ArchiveSearch::kEscape));
    if (hasCasedLetters(pattern))
        return QStringLiteral("UPPER(%1) LIKE UPPER(CAST(? AS VARCHAR(%3)))%2")
            .arg(column, escape)
            .arg(kMaxPatternLength);
    return QStringLiteral("%1 LIKE CAST(? AS VARCHAR(%3))%2").arg(column, escape).arg(kMaxPatternLength);
}

namespace {

// The message's attachment rows, for a test on them.
const QString kAttachmentRows = QStringLiteral(
    "select 1 from Attach_Text where Attach_Message_ID = Message_ID and Attach_Message_Date = Message_Date");

// A pattern that matches empty text also matches NULL, which other
// programs and earlier versions wrote for a missing subject or name.
QString patternTest(const QString& column, const QString& likePattern)
{
    const bool matchesEmpty = std::all_of(likePattern.begin(), likePattern.end(), [](QChar c) { return c == u'%'; });
    if (matchesEmpty)
        return QStringLiteral("(%1 OR %2 IS NULL)").arg(likeTest(column, likePattern), column);
    return likeTest(column, likePattern);
}

} // namespace

QString likePattern(const QString& wildcardPattern)
{
    QString pattern;
    pattern.reserve(wildcardPattern.size() + 8);
    for (const QChar c : wildcardPattern) {
        if (c == u'*')
            pattern += u'%';
        else if (c == u'?')
            pattern += u'_';
        else
            pattern += escaped(c);
    }
    return pattern;
}

QString bodyTerm(const QString& keywordLine)
{
    QString term = QStringLiteral("%");
    for (const QChar c : keywordLine)
        term += isBlank(c) ? QStringLiteral("%") : escaped(c);
    return term + u'%';
}

QString tooLongProblem(const ArchiveFilter& filter)
{
    const auto tooLong = [](const QString& pattern) { return pattern.size() > kMaxPatternLength; };
    if (tooLong(likePattern(filter.subject)) || tooLong(likePattern(filter.sender))
        || std::any_of(filter.bodyLines.begin(), filter.bodyLines.end(),
                       [&](const QString& line) { return tooLong(bodyTerm(line)); }))
        return ArchiveTexts::kPatternTooLong.arg(kMaxPatternLength);
    return {};
}

SqlCondition condition(const ArchiveFilter& filter)
{
    QStringList tests;
    SqlCondition where;
    if (filter.from.isValid()) {
        tests << QStringLiteral("Message_Date >= ?");
        where.values << QDateTime(filter.from, QTime(0, 0));
    }
    if (filter.to.isValid()) {
        // The to date's whole day: mail received today is in a range that
        // ends today.
        tests << QStringLiteral("Message_Date < ?");
        where.values << QDateTime(filter.to.addDays(1), QTime(0, 0));
    }
    if (!filter.subject.isEmpty()) {
        const QString pattern = likePattern(filter.subject);
        tests << patternTest(QStringLiteral("Message_Subject"), pattern);
        where.values << pattern;
    }
    if (!filter.sender.isEmpty()) {
        const QString pattern = likePattern(filter.sender);
        tests << patternTest(QStringLiteral("Sender_Name"), pattern);
        where.values << pattern;
    }
    if (filter.hasBodyLines()) {
        QStringList terms;
        for (const QString& line : filter.bodyLines) {
            const QString term = bodyTerm(line);
            if (filter.bodyInAttachments) {
                terms << QStringLiteral("(%1 OR EXISTS (%2 AND (%3 OR %4)))")
                             .arg(likeTest(QStringLiteral("MailBody"), term), kAttachmentRows,
                                  likeTest(QStringLiteral("Attach_Body"), term),
                                  likeTest(QStringLiteral("Attach_Name"), term));
                where.values << term << term << term;
            } else {
                terms << QStringLiteral("(") + likeTest(QStringLiteral("MailBody"), term) + u')';
                where.values << term;
            }
        }
        const QString join = filter.allBodyLines ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        tests << QStringLiteral("(") + terms.join(join) + u')';
    }
    if (filter.hasAttachment)
        tests << QStringLiteral("EXISTS (%1)").arg(kAttachmentRows);
    where.sql = tests.isEmpty() ? QStringLiteral("1 = 1") : tests.join(QStringLiteral(" AND "));
    return where;
}

QDate monthBefore(const QDate& today)
{
    // QDate::addMonths keeps the day when it can and otherwise takes the
    // last day of the shorter month: 31 March gives the end of February.
    return today.addMonths(-1);
}

QString nothingFoundText(const std::optional<ArchiveFilter>& filter)
{
    if (!filter || (!filter->from.isValid() && !filter->to.isValid()))
        return ArchiveTexts::kSearchFoundNothing;
    const auto day = [](const QDate& date) { return date.isValid() ? date.toString(kSearchDateFormat) : QString(); };
    return ArchiveTexts::kSearchFoundNothingIn.arg(day(filter->from), day(filter->to));
}

} // namespace ArchiveSearch
