#pragma once

#include <QByteArray>

// What GMime is given to parse: the message's bytes with the faults mended
// that other mail readers read past and GMime does not. The stored bytes
// stay as they are; only the parse sees the mended copy, and a message
// without such faults is handed on without a copy.
namespace ParserInput {

// Every mending below, in the order they build on each other.
QByteArray prepared(const QByteArray& bytes);

// Lines ending in a bare CR (classic Mac OS) get a line feed: for GMime
// such a file is one line, without a header.
QByteArray withLineFeeds(const QByteArray& bytes);

// A leading UTF-8 byte-order mark, blank-filled lines (spaces, tabs, or
// nothing) before the first header and white space before the first
// header's name are left out: GMime finds no header after them.
QByteArray withHeadersAtStart(const QByteArray& bytes);

// Of several top-level Content-Type headers the first is the one mail
// readers follow (GMime takes the last): the later ones are left out. (Of
// several encodings, the parse's reader picks the one written with it.)
QByteArray withFirstContentTypeOnly(const QByteArray& bytes);

// A body part whose header lines run straight into its body, without the
// empty line between them, gets that empty line before its first line
// that is no header: GMime reads on for a header and loses the part (or
// its body) when that line is long.
QByteArray withPartHeadersEnded(const QByteArray& bytes);

} // namespace ParserInput
