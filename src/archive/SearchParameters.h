#pragma once

#include <QDate>
#include <QString>

class ParameterTable;

// The search inputs kept in the parameter table between searches:
// "FromDate", "ToDate" (yyyy/mm/dd), "Subject" and "SenderName", and
// "SearchAttachments" ("1" when ticked). "添付あり" is kept for the run
// only: stored across a restart it narrowed every later search without
// a word; "SearchHasAttachment" is written "0".
struct SearchInputs
{
    QDate from;
    QDate to;
    QString subject;
    QString sender;
    bool attachments = false;   // "添付ファイルも検索"
    bool hasAttachment = false; // "添付あり"
};

// The stored inputs; a date that is not set or not readable becomes a month
// before today (from) or today (to), a pattern not set becomes empty;
// hasAttachment is never read from the table.
SearchInputs readSearchInputs(const ParameterTable& parameters, const QDate& today);
void storeSearchInputs(ParameterTable& parameters, const SearchInputs& inputs);

// The dates as the search stores and shows them.
inline const QString kSearchDateFormat = QStringLiteral("yyyy/MM/dd");
