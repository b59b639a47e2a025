/*
 * Moves the search inputs between the parameter table and SearchInputs. readSearchInputs parses
 * stored dates, falling back to a month before today and to today. It also reads the dummy pattern
 * as empty. storeSearchInputs writes the dates in kSearchDateFormat and the tick as "1" or "0".
 */
#include "archive/SearchParameters.h"

#include "archive/ArchiveFilter.h"
#include "settings/ParameterTable.h"

namespace {

QDate storedDate(const ParameterTable& parameters, const QString& key, const QDate& fallback)
{
    const QString text = parameters.value(key).trimmed();
    // A key that is unset, as ParameterTable judges it, gives the fallback before any parsing.
    if (ParameterTable::isUnset(text))
        return fallback;
    // Also read what other programs wrote with one-digit months and days.
    for (const QString& format : {kSearchDateFormat, QStringLiteral("yyyy/M/d"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    return fallback;
}

QString storedPattern(const ParameterTable& parameters, const QString& key)
{
    const QString text = parameters.value(key);
    // The table's dummy value stands for no pattern, so it reads back as empty.
    return text == kDummyData ? QString() : text;
}

} // namespace

SearchInputs readSearchInputs(const ParameterTable& parameters, const QDate& today)
{
    SearchInputs inputs;
    inputs.from = storedDate(parameters, QStringLiteral("FromDate"), ArchiveSearch::monthBefore(today));
    inputs.to = storedDate(parameters, QStringLiteral("ToDate"), today);
    inputs.subject = storedPattern(parameters, QStringLiteral("Subject"));
    inputs.sender = storedPattern(parameters, QStringLiteral("SenderName"));
    // Only "1" after trimming ticks the box; an unset or other value reads as false.
    inputs.attachments = parameters.value(QStringLiteral("SearchAttachments")).trimmed() == QLatin1String("1");
    return inputs;
}

void storeSearchInputs(ParameterTable& parameters, const SearchInputs& inputs)
{
    parameters.setValue(QStringLiteral("FromDate"), inputs.from.toString(kSearchDateFormat));
    parameters.setValue(QStringLiteral("ToDate"), inputs.to.toString(kSearchDateFormat));
    parameters.setValue(QStringLiteral("Subject"), inputs.subject);
    parameters.setValue(QStringLiteral("SenderName"), inputs.sender);
    parameters.setValue(QStringLiteral("SearchAttachments"),
                        inputs.attachments ? QStringLiteral("1") : QStringLiteral("0"));
    parameters.setValue(QStringLiteral("SearchHasAttachment"), QStringLiteral("0"));
}
