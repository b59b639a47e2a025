#pragma once

#include "archive/MailboxImport.h"
#include "imap/ImapData.h"

#include <QStringList>

#include <functional>

class ImapSession;
struct ImapAccount;
class TDm_Ldb;

// Archives the chosen folders of an IMAP account: every message not yet
// archived, fetched many to a command and registered exactly as an .eml of
// the same bytes would be (stored as "FOLDER_UID.eml", dated by the
// server's receipt when it carries no date). Per folder the archive keeps
// UIDVALIDITY and the highest UID archived, so the next run fetches only
// new mail; a changed UIDVALIDITY makes a full pass that leaves what is
// archived already alone. The server is only read.
namespace ImapArchive {

struct Options
{
    // The folders as the user reads them ("送信済み"); empty: the default
    // choice below.
    QStringList folders;
    int commitEvery = 100; // messages fetched in one command and committed together
    QStringList accountRows;
    std::function<void(const MailboxImport::Refusal&)> refused;
    // After each message: the folder, what is done of it, of how many.
    // Returning false cancels (what was committed stays, and counts).
    std::function<bool(const QString& folder, int done, int total)> progress;
    // Asked also while the server is awaited: true closes the connection at
    // once (what was committed stays).
    std::function<bool()> cancelled;
};

struct Summary
{
    MailboxImport::Summary messages;
    QStringList failures; // a folder that vanished, a dropped connection ...
    QStringList notes;    // what the user should know of a run that went well: a full pass, and why
    bool ok() const { return failures.isEmpty() && messages.ok(); }
};

// Inbox and the sent folder; never Trash or Junk.
bool chosenByDefault(const ImapData::Folder& folder);

// "user@host": whose folders the archive remembers; the same mailbox
// reached through another port or TLS mode is the same account.
QString accountKey(const QString& user, const QString& host);

Summary run(TDm_Ldb& dm, ImapSession& session, const QString& account, const Options& options);
// Connects and logs in first (a refusal is the summary's failure), logs
// out at the end; the account is remembered by accountKey().
Summary run(TDm_Ldb& dm, const ImapAccount& account, const Options& options);

} // namespace ImapArchive
