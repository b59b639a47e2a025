#pragma once

#include "imap/ImapData.h"

#include <QList>
#include <QString>
#include <QStringList>

// The folder list the account dialog offers: the server's selectable
// folders, the inbox first and the rest in the server's order, each with
// what it is for beside its name ("Sent (送信済み)"), ticked as the account
// keeps them (when it keeps none: Inbox and Sent, never Trash or Junk),
// and after them the kept folders the server no longer has, still
// ticked, so the user sees them and can untick them.
namespace ImapFolderChoice {

struct Choice
{
    QString name;    // as the user reads it, what the account keeps
    QString caption; // what the list shows
    bool ticked = false;
    bool missing = false; // kept, but not on the server
};

QList<Choice> choices(const QList<ImapData::Folder>& folders, const QStringList& kept);

} // namespace ImapFolderChoice
