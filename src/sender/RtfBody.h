#pragma once

#include <QByteArray>

class QTextDocument;

// The bulk sender's body file ($MailBody.rtf) as real RTF, so that bodies
// written on Windows (code page text in \'xx escapes, \uN characters, font
// and colour tables) load with their text and basic formatting, and what
// this program writes opens in a word processor. Only the plain text is
// ever sent.
//
// Written by hand: Qt reads and writes HTML and Markdown but not RTF, and
// no Debian library converts RTF into a QTextDocument.
namespace RtfBody {

bool isRtf(const QByteArray& bytes);

// Fills the document from RTF: paragraphs, line breaks, tabs; bold, italic,
// underline, strike-out, font family, size and colour. Pictures, objects,
// headers, footers and other destinations are left out. Never fails on
// damaged input: what could be read is kept.
void read(const QByteArray& rtf, QTextDocument& document);

// The text alone, as a document read from the same bytes would give it
// with toPlainText(); needs no GUI application.
QString plainText(const QByteArray& bytes);

// The document as RTF (code page 932 declared, every character beyond
// ASCII as \uN so that nothing depends on a code page).
QByteArray write(const QTextDocument& document);

// A body file or a loaded body: RTF with its formatting, any other bytes
// as UTF-8 text.
void load(const QByteArray& bytes, QTextDocument& document);

} // namespace RtfBody
