#pragma once

#include <QString>
#include <QStringList>

// Text split into lines at CR LF, LF or CR; the line break after the last
// line does not start another, empty line.
QStringList splitTextLines(const QString& text);

// The same lines joined by LF: every line break (CR LF, CR, LF) as LF and
// none after the last line. One pass, and no copy when there is nothing
// to change.
QString textWithNewlines(const QString& text);

// The text without leading and trailing characters up to U+0020 (controls
// and the ASCII blank; a full-width blank stays), as the Windows program's
// Trim removes them.
QString trimmedOfControls(const QString& text);
// True when the text has a character beyond U+0020.
inline bool holdsVisibleText(const QString& text)
{
    return !trimmedOfControls(text).isEmpty();
}
