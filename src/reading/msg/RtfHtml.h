#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// HTML encapsulated in RTF ([MS-OXRTFEX]): Outlook keeps an HTML body as
// RTF marked \fromhtml1, the HTML tags in {\*\htmltag ...} groups and the
// RTF-only parts between \htmlrtf and \htmlrtf0. Written by hand: no
// Debian library de-encapsulates it.
namespace RtfHtml {

// The HTML; nullopt when the RTF does not encapsulate HTML.
std::optional<QString> deEncapsulate(const QByteArray& rtf);

} // namespace RtfHtml
