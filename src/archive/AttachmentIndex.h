#pragma once

#include "reading/text/AttachmentText.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

struct ArchiveFilter;

// The words of each message's attachments, in a table of the archive's
// own (Attach_Text), apart from MailBody, which stays the text pane's
// text: one row per attachment with its name and text, also for a
// document whose text could not be read (so "has an attachment" holds).
// Rows go with their message: deleted and renamed with it by the foreign
// key, whichever program deletes. Every row written or deleted waits for
// the body index as its message does, so the grams of a message's
// attachments sit with those of its body and a search can include them.
namespace AttachmentIndex {

// Attachment names and texts are cut to what the columns hold.
inline constexpr int kNameChars = 1024;

QStringList schemaStatements();
bool isPresent(const QSqlDatabase& db);

// Writes the message's attachment rows, in the caller's transaction;
// replacing: the message was archived before, its old rows go first (a
// new message has none: the foreign key leaves no row without its message).
bool write(const QSqlDatabase& db, const QString& messageId, const QDateTime& messageDate,
           const AttachmentText::Result& attachments, bool replacing, QString* error);

// For the body index's reads: 1 when the outer query's message (its
// Message_ID and Message_Date) has attachment rows, else 0; and the select
// of one message's attachment names and texts, its key bound.
QString presenceExpression();
QString wordsSql();

// The first attachment of the message whose name or text matches the
// filter's keyword lines, when its body alone does not: what a list shows
// as the reason a message was found. Empty otherwise.
QString matchedAttachment(const QSqlDatabase& db, const QString& messageId, const QDateTime& messageDate,
                          const ArchiveFilter& filter);

struct RebuildResult
{
    bool ok = false;
    qint64 messages = 0;    // messages read
    qint64 attachments = 0; // rows written
    qint64 skipped = 0;     // documents whose words could not be read
    QString error;
};
// Adds the table to an archive without one, and reads the attachments of
// every stored mail into it afresh (an archive from before it, or one
// another program wrote to), committing every so many messages: an
// interrupted run leaves what it committed, and the next run redoes all.
// progress(done, total).
RebuildResult rebuild(const QSqlDatabase& db, const std::function<void(qint64, qint64)>& progress = {});

} // namespace AttachmentIndex
