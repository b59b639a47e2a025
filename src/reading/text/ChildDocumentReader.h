#pragma once

#include "reading/text/DocumentText.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Reads a document in a child process ("tallowin-cli document-text") under
// limits of processor time and memory, and kills it at the deadline: a PDF
// of forms that draw each other, a few kilobytes, keeps poppler busy for
// hours and its text can grow past gigabytes, and nothing between pages
// can stop a page that never ends. A document past its time is TimedOut,
// one that ran out of memory Damaged; neither holds up the message.
namespace ChildDocumentReader {

// nullopt when there is no command-line program to start (not beside the
// program, nor in TALLOWIN_BIN_DIR, nor on the PATH): then the caller
// reads in its own process. One that does not start is TimedOut.
std::optional<DocumentText::Result> read(const QByteArray& bytes, const QString& name, const QString& contentType,
                                         const DocumentText::Limits& limits);

// What the child writes on its standard output, and how the parent reads it.
QByteArray encode(const DocumentText::Result& result);
std::optional<DocumentText::Result> decode(const QByteArray& output);

// The memory the child may take, in bytes of address space.
inline constexpr qint64 kMaxAddressSpace = qint64(1536) * 1024 * 1024;

} // namespace ChildDocumentReader
