#pragma once

#include <QString>
#include <QStringList>

// One recipient entry of the bulk sender's list, taken apart.
struct ParsedRecipient
{
    QString address;
    QString displayName; // may be empty
    QString charset;     // empty, "UTF-8" or "ISO-2022-JP"
};

// Splits an entry by the comma-text rule: tokens end at a comma or at a
// character with code 1 to 32; a token opened by a double quote runs to the
// next quote not doubled ("" inside stands for one quote).
QStringList commaTextTokens(const QString& entry);

// The address is the last token (options ">U" / ">J" and the characters
// <>()[];:\/ removed), the display name every other token joined without
// separators and without apostrophes. Never fails: an entry that cannot be
// split yields the whole entry as the address.
ParsedRecipient ParseRecipient(const QString& entry);
