#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>

// The messages of a whole mailbox, one at a time: an mbox file (one file per
// folder, as Thunderbird keeps its local folders) or a Maildir folder (one
// file per message in cur/ and new/, sub-folders as a tree).
namespace MailboxReader {

struct Message
{
    QString mailbox;  // the mailbox's name: the mbox file's or the folder's
    int position = 0; // 1, 2, ... within its mailbox
    QByteArray bytes; // the message exactly as stored
    // The date where the message has none of its own: the mbox separator
    // line's, or the Maildir file name's delivery time, else the file's
    // modification time.
    QDateTime fallbackDate;
    // Why the message could not be read (a Maildir entry that is no regular
    // file, a message over kMaxMessageSize); its bytes are then empty. The
    // text names the file.
    QString unreadable;
    // How far through the mailbox this message is, for a progress display:
    // bytes of an mbox file, files of a Maildir tree.
    qint64 done = 0;
    qint64 total = 0;
};

enum class Kind { None, Mbox, Maildir };

// No message is read past this size: a link to /dev/zero, or a damaged
// mbox without separators, must not take all memory.
constexpr qint64 kMaxMessageSize = qint64(2) * 1024 * 1024 * 1024;

// A folder with cur/ or new/ is a Maildir (or a tree of them); a file that
// starts with "From " is an mbox file.
Kind kindOf(const QString& path);

// Whether a path given to the program (dropped, or on its command line) is
// a mailbox to import rather than a message to show: no mail file by its
// name, and an mbox file or a Maildir by its content.
bool isMailboxToImport(const QString& path);

// The name a message is archived under: "Inbox_000123.eml".
QString storedName(const Message& message);

// Calls visit for each message in order; visit returns false to stop. An
// mbox file is read as a stream, never whole into memory. Returns an empty
// text, or why the mailbox cannot be read.
//
// mbox: a message starts after a separator line, "From sender date", at the
// start of the file or after a blank line (the separator is not part of the
// message); any other line that begins with "From " is body, as are lines
// the writer quoted as ">From "; the blank line that ends a message before
// the next separator is not part of it; LF, CRLF and CR-only files alike.
QString forEachMessage(const QString& path, const std::function<bool(const Message&)>& visit);

} // namespace MailboxReader
