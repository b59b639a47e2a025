/*
 * Derives a message's index fields and the text forms they are stored in. deriveIndexFields reads
 * headers through MimeMessage and passes each raw value to the MessageFields helpers. The date
 * falls back from the Date header to X-Apparently-To and then to the received date. The To value
 * is split into a name and an address, and the name may then be replaced from the account rows.
 * formatMessageDate and parseMessageDate read and write the same "yyyy/MM/dd H:mm:ss" form, so a
 * date can make a round trip through them.
 */
#include "reading/MessageIndex.h"

#include "reading/Charsets.h"
#include "reading/EncodedWords.h"
#include "reading/MimeMessage.h"
#include "settings/ParameterTable.h"

#include <QRegularExpression>

namespace MessageFields {

QString formatMessageDate(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return {};
    const QString date = dateTime.toString(QStringLiteral("yyyy/MM/dd"));
    // A time of exactly midnight is treated as no time at all, so only the date part is returned.
    if (dateTime.time() == QTime(0, 0))
        return date;
    return date + u' ' + dateTime.toString(QStringLiteral("H:mm:ss"));
}

QDateTime parseMessageDate(const QString& text)
{
    // Accepts a year of one to four digits and a month and day of one or two. The time is
    // optional, and so are its seconds, so "H:mm" alone gives seconds 0.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(\\d{1,4})/(\\d{1,2})/(\\d{1,2})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time = m.captured(4).isEmpty()
        ? QTime(0, 0)
        : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    // QDate and QTime reject out-of-range values such as month 13 or hour 24, so a text that
    // matches the pattern can still come back invalid.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::LocalTime);
}

QString MonthToNumber(const QString& month)
{
    const auto has = [&month](const char* name) { return month.contains(QLatin1String(name), Qt::CaseInsensitive); };
    // Matching is by substring and ignores case, and the first month that matches wins, so "Sept."
    // gives "09". The fallback "0" makes any date built from it invalid.
    if (has("January") || has("Jan"))
        return QStringLiteral("01");
    if (has("February") || has("Feb"))
        return QStringLiteral("02");
    if (has("March") || has("Mar"))
        return QStringLiteral("03");
    if (has("April") || has("Apr"))
        return QStringLiteral("04");
    if (has("May"))
        return QStringLiteral("05");
    if (has("June") || has("Jun"))
        return QStringLiteral("06");
    if (has("July") || has("Jul"))
        return QStringLiteral("07");
    if (has("August") || has("Aug"))
        return QStringLiteral("08");
    if (has("September") || has("Sep"))
        return QStringLiteral("09");
    if (has("October") || has("Oct"))
        return QStringLiteral("10");
    if (has("November") || has("Nov"))
        return QStringLiteral("11");
    if (has("December") || has("Dec"))
        return QStringLiteral("12");
    return QStringLiteral("0");
}

QString dateFromApparentlyTo(const QString& value)
{
    const QString last = value.split(u';').last().trimmed();
    // Every blank separates: two blanks give an empty piece.
    const QStringList pieces = last.split(u' ');
    if (pieces.size() < 5)
        return {};
    // The pieces are taken as weekday, day, month name, year and time. For example, "Fri, 5 Jan
    // YYYY 09:03:07 -0800" becomes "YYYY/01/5 09:03:07", and the zone piece is ignored. Parsing
    // and then formatting rejects what the pattern or QDate refuses and turns the rest into
    // "YYYY/01/05 9:03:07".
    const QString text = pieces.at(3) + u'/' + MonthToNumber(pieces.at(2)) + u'/' + pieces.at(1) + u' ' + pieces.at(4);
    return formatMessageDate(parseMessageDate(text));
}

QString senderName(const QString& displayName)
{
    // Only a matching pair at both ends is removed, and only one layer of it. A lone apostrophe is
    // returned unchanged.
    if (displayName.size() >= 2
        && ((displayName.startsWith(u'\'') && displayName.endsWith(u'\''))
            || (displayName.startsWith(QChar(0xFF1C)) && displayName.endsWith(QChar(0xFF1E)))))
        return displayName.mid(1, displayName.size() - 2);
    return displayName;
}

namespace {

QString stripPair(const QString& text, QChar mark)
{
    if (text.size() >= 2 && text.startsWith(mark) && text.endsWith(mark))
        return text.mid(1, text.size() - 2);
    return text;
}

} // namespace

QString recipientName(const QString& rawTo)
{
    // Each Latin-1 character is one byte, so the byte count from firstAddressEnd is also a
    // character count into rawTo.
    const QString first = rawTo.left(firstAddressEnd(rawTo.toLatin1()));
    const qsizetype angle = first.indexOf(u'<');
    if (angle < 0)
        return {};
    QString name = decodeHeaderText(first.left(angle).trimmed().toLatin1());
    // Double quotes are stripped before apostrophes, so a name written as quoted apostrophes loses
    // both pairs.
    name = stripPair(name, u'"');
    name = stripPair(name, u'\'');
    return name;
}

QString recipientAddress(const QString& rawTo)
{
    const QString first = rawTo.left(firstAddressEnd(rawTo.toLatin1()));
    const qsizetype open = first.indexOf(u'<');
    // The ">" is searched for only after the "<". Without both brackets, the whole first address
    // is returned with its blanks collapsed.
    const qsizetype close = first.indexOf(u'>', open + 1);
    if (open >= 0 && close >= 0)
        return first.mid(open + 1, close - open - 1).trimmed();
    return first.simplified();
}

QString substituteAccount(const QString& name, const QString& address, const QStringList& accountRows)
{
    const auto lookUp = [&accountRows](const QString& key, QString& into) {
        const QString bracketed = u'<' + key + u'>';
        for (const QString& row : accountRows) {
            if (ParameterTable::isUnset(row))
                continue;
            // Rows are tried in order, and the first that contains "<key>" in any case wins. The
            // rest of that row, trimmed, becomes the name, so "Work <key>" gives "Work". If no row
            // matches, the name is kept.
            if (row.contains(bracketed, Qt::CaseInsensitive)) {
                QString value = row;
                value.remove(bracketed, Qt::CaseInsensitive);
                into = value.trimmed();
                return;
            }
        }
    };
    QString result = name;
    // A name is looked up only when it is missing (found by the address) or is itself an address
    // (found by the name). Any other name is kept.
    if (name.isEmpty() && !address.isEmpty())
        lookUp(address, result);
    else if (name.contains(u'@'))
        lookUp(name, result);
    return result;
}

} // namespace MessageFields

MessageIndexFields deriveIndexFields(const MimeMessage& message, const QStringList& accountRows)
{
    using namespace MessageFields;
    MessageIndexFields f;
    f.Message_ID = message.header(QStringLiteral("Message-Id"));
    const QDateTime date = message.date();
    if (date.isValid()) {
        f.Message_Date = formatMessageDate(date);
    } else {
        const QString apparentlyTo = message.header(QStringLiteral("X-Apparently-To"));
        if (!apparentlyTo.isNull())
            f.Message_Date = dateFromApparentlyTo(apparentlyTo);
        // The received date is the last resort; if it is invalid too, the date field stays empty.
        if (f.Message_Date.isEmpty())
            f.Message_Date = formatMessageDate(message.receivedDate());
    }
    f.Account_Key = message.header(QStringLiteral("X-Account-Key"));
    if (const auto from = message.firstFrom()) {
        f.Sender_Name = senderName(from->name);
        f.Sender_Address = from->address;
    }
    const QByteArray rawTo = message.rawHeader(QStringLiteral("To"));
    if (!rawTo.isNull()) {
        // Encoded words are decoded from the raw bytes, so that "B" and "Q"
        // words and raw 8-bit names follow the sender name's rules.
        const QString latin = QString::fromLatin1(rawTo);
        f.Recieve_Name = recipientName(latin);
        f.Recieve_Address = Charsets::decodeUndeclared(recipientAddress(latin).toLatin1());
        // This runs after the address is decoded, because a missing name is looked up by that
        // address.
        f.Recieve_Name = substituteAccount(f.Recieve_Name, f.Recieve_Address, accountRows);
    }
    f.Message_Subject = message.subject();
    return f;
}
