#include "reading/MailDate.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <optional>

namespace MailDate {
namespace {

// Comments may nest and hold escaped parentheses; each becomes a blank.
QByteArray withoutComments(const QByteArray& value)
{
    QByteArray out;
    int depth = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\\' && depth > 0) {
            ++i;
        } else if (c == '(') {
            if (depth++ == 0)
                out.append(' ');
        } else if (c == ')' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            out.append(c);
        }
    }
    return out;
}

int monthOf(const QString& word)
{
    static const char* const names[]
        = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() < 3)
        return 0;
    const QString head = word.left(3).toLower();
    for (int i = 0; i < 12; ++i) {
        if (head == QLatin1String(names[i]))
            return i + 1;
    }
    return 0;
}

// Offsets in minutes of the zone names mail writes: the RFC 822 ones, and
// those common in mail from Japan, Korea and Europe. "UT", "GMT", "Z" and
// military letters are UTC (RFC 5322 reads the letters as unknown, -0000).
std::optional<int> namedZone(const QString& word)
{
    static const QHash<QString, int> zones{
        {QStringLiteral("UT"), 0},         {QStringLiteral("UTC"), 0},        {QStringLiteral("GMT"), 0},
        {QStringLiteral("Z"), 0},          {QStringLiteral("EST"), -5 * 60},  {QStringLiteral("EDT"), -4 * 60},
        {QStringLiteral("CST"), -6 * 60},  {QStringLiteral("CDT"), -5 * 60},  {QStringLiteral("MST"), -7 * 60},
        {QStringLiteral("MDT"), -6 * 60},  {QStringLiteral("PST"), -8 * 60},  {QStringLiteral("PDT"), -7 * 60},
        {QStringLiteral("JST"), 9 * 60},   {QStringLiteral("KST"), 9 * 60},   {QStringLiteral("CET"), 60},
        {QStringLiteral("CEST"), 2 * 60},  {QStringLiteral("MET"), 60},       {QStringLiteral("MEST"), 2 * 60},
        {QStringLiteral("BST"), 60},       {QStringLiteral("EET"), 2 * 60},   {QStringLiteral("EEST"), 3 * 60},
        {QStringLiteral("WET"), 0},        {QStringLiteral("WEST"), 60},      {QStringLiteral("HST"), -10 * 60},
        {QStringLiteral("AKST"), -9 * 60}, {QStringLiteral("AKDT"), -8 * 60}, {QStringLiteral("IST"), 5 * 60 + 30},
    };
    const QString upper = word.toUpper();
    const auto it = zones.constFind(upper);
    if (it != zones.constEnd())
        return *it;
    if (upper.size() == 1 && upper.at(0).isLetter())
        return 0;
    return std::nullopt;
}

// "+0900", "-600" (h mm), "+09:00", "+9".
std::optional<int> numericZone(const QString& token)
{
    static const QRegularExpression form(QStringLiteral("^([+-])(\\d{1,2}?):?(\\d{2})?$"));
    const QRegularExpressionMatch m = form.match(token);
    if (!m.hasMatch() || m.captured(2).isEmpty())
        return std::nullopt;
    const int minutes = m.captured(2).toInt() * 60 + m.captured(3).toInt();
    if (minutes >= 24 * 60)
        return std::nullopt;
    return m.captured(1) == QLatin1String("-") ? -minutes : minutes;
}

int fullYear(const QString& digits)
{
    const int year = digits.toInt();
    if (digits.size() == 2)
        return year < 50 ? 2000 + year : 1900 + year;
    if (digits.size() == 3)
        return 1900 + year;
    return year;
}

} // namespace

// Written by hand: GMime 3.2 reads "09 : 03 : 07" and "-600" as 09:00 UTC
// and "JST" as UTC, and a wrong date files a message under another day.
QDateTime parse(const QByteArray& value)
{
    static const QRegularExpression colonBlanks(QStringLiteral("\\s*:\\s*"));
    static const QRegularExpression timeForm(QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?(?:\\.\\d+)?(.*)$"));
    QString text = QString::fromLatin1(withoutComments(value));
    text.replace(u',', u' ').replace(colonBlanks, QStringLiteral(":"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList tokens = text.split(blanks, Qt::SkipEmptyParts);

    int month = 0;
    std::optional<QTime> time;
    std::optional<int> zone;
    QStringList numbers;
    for (const QString& token : tokens) {
        if (!time) {
            const QRegularExpressionMatch m = timeForm.match(token);
            if (m.hasMatch()) {
                time = QTime(m.captured(1).toInt(), m.captured(2).toInt(), qMin(m.captured(3).toInt(), 59));
                if (!m.captured(4).isEmpty())
                    zone = numericZone(m.captured(4));
                continue;
            }
        }
        bool isNumber = false;
        token.toUInt(&isNumber);
        if (isNumber && !token.startsWith(u'+')) {
            numbers << token;
        } else if (month == 0 && monthOf(token) != 0 && token.at(0).isLetter()) {
            month = monthOf(token);
        } else if (time && !zone) {
            zone = numericZone(token);
            if (!zone)
                zone = namedZone(token);
        }
    }
    if (month == 0 || !time || !time->isValid() || numbers.size() < 2)
        return {};
    // The day is the number of one or two digits that is not the year: the
    // first in RFC order ("5 Jan 24"), either in asctime ("Jan 5 ... 2024").
    qsizetype yearAt = 1;
    if (numbers.at(0).size() > 2 || numbers.at(0).toInt() > 31)
        yearAt = 0;
    const int day = numbers.at(1 - yearAt).toInt();
    const QDate date(fullYear(numbers.at(yearAt)), month, day);
    if (!date.isValid())
        return {};
    return QDateTime(date, *time, QTimeZone(zone.value_or(0) * 60)).toLocalTime();
}

QDateTime fromReceived(const QByteArray& value)
{
    const qsizetype semicolon = value.lastIndexOf(';');
    return semicolon < 0 ? QDateTime() : parse(value.mid(semicolon + 1));
}

QDateTime fromMboxSeparator(const QByteArray& line)
{
    // "From " then the envelope sender (which has no blanks), then the date.
    QByteArray rest = line.mid(5).trimmed();
    const qsizetype blank = rest.indexOf(' ');
    if (blank < 0)
        return {};
    rest = rest.mid(blank + 1);
    // Without a zone of its own the line is UTC, as parse() reads it.
    return parse(rest);
}

QDateTime fromMaildirName(const QString& fileName)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{9,10})\\."));
    const QRegularExpressionMatch m = form.match(fileName);
    if (!m.hasMatch())
        return {};
    return QDateTime::fromSecsSinceEpoch(m.captured(1).toLongLong()).toLocalTime();
}

} // namespace MailDate
