#pragma once

#include <QByteArray>
#include <QString>

// Text of mail in the character sets Japanese mail actually uses.
//
// Shift_JIS is read as CP932, ISO-2022-JP as CP932 reads the same JIS codes
// and EUC-JP as EUC-JP-MS, so that the NEC and IBM extension characters
// Windows and iPhone mailers send (①, ㈱, Ⅱ, 髙, 﨑) survive.
// Undecodable bytes become U+FFFD; the result is never invalid text.
namespace Charsets {

// Decodes bytes declared to be in the given character set. An empty or
// unknown name, or a 7-bit label over 8-bit bytes, is read as unlabelled.
QString decode(const QByteArray& bytes, const QByteArray& charset);

// Header text without encoded words: UTF-8 when the bytes are valid UTF-8,
// else CP932 when they are valid CP932 without user-defined characters,
// else Windows-1252.
QString decodeUndeclared(const QByteArray& bytes);

// Body text without a usable label (none, a 7-bit label over 8-bit bytes,
// a name nobody knows): UTF-8, else EUC-JP, else as decodeUndeclared.
QString decodeUnlabelled(const QByteArray& bytes);

bool isValidUtf8(const QByteArray& bytes);

// Decodes with an iconv character set name, bad bytes as U+FFFD; the
// fallback name is used when iconv does not know the first.
QString decodeWithIconvName(const QByteArray& bytes, const QByteArray& name, const QByteArray& fallback);

} // namespace Charsets
