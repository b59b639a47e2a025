#pragma once

#include <QByteArray>
#include <QString>

// Windows code pages, as .msg properties, TNEF streams and RTF (\ansicpg,
// \fcharset, \cpg) name the 8-bit text they hold.
namespace CodePages {

// The character set a code page number stands for, as Charsets::decode
// knows it; empty for 0 (none given).
QByteArray charsetName(int codePage);

// The code page of an RTF font's \fcharsetN (Windows-1252 for 0 and any
// character set without a code page of its own).
int ofRtfCharset(int charset);

// Text in the given code page. Code page 0, or one nobody knows, is read
// as text without a label is: UTF-8, EUC-JP, CP932, Windows-1252.
QString decode(const QByteArray& bytes, int codePage);

} // namespace CodePages
