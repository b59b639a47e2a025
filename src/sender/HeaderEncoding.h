#pragma once

#include "sender/MailCharset.h"

#include <QByteArray>
#include <QList>
#include <QString>

// RFC 2047 "B" encoded words, written by hand: GMime 3.2 chooses its own
// encoding and charset for header text and cannot be told to use "B" words
// in ISO-2022-JP, which Japanese mail clients expect.
namespace HeaderEncoding {

// Line breaks and other control characters would start new header lines:
// each becomes a blank.
QString withoutControls(const QString& text);

// Encoded words for the text, each at most maxFirst characters for the
// first and 75 for the others. Characters are never split across words,
// and every ISO-2022-JP word returns to ASCII before it ends, so each word
// decodes on its own.
QList<QByteArray> encodedWords(const QString& text, MailCharset charset, int maxFirst = 75);

// A whole header field, "Name: value" with CR LF line ends and folded
// continuation lines of at most 76 characters. Text that is printable ASCII
// is written as it is (folded at blanks); anything else as encoded words.
QByteArray field(const QByteArray& name, const QString& value, MailCharset charset);

// "Name <address>" for From; the name in encoded words or as a quoted
// string, nothing but the address when the name is empty.
QByteArray mailboxField(const QByteArray& name, const QString& displayName, const QString& address,
                        MailCharset charset);

// An address with blanks, controls and angle brackets removed: a header
// value cannot be split or extended through it.
QByteArray cleanAddress(const QString& address);

// A parameter value for Content-Type name= and Content-Disposition
// filename=, quoted; non-ASCII text as encoded words inside the quotes (what
// Japanese mail clients write and read), continuation lines folded.
QByteArray parameter(const QByteArray& attribute, const QString& value, MailCharset charset, int column);

bool isPrintableAscii(const QString& text);

} // namespace HeaderEncoding
