#pragma once

#include "reading/text/DocumentText.h"

#include <QList>
#include <QString>

class MimeMessage;

// The words of a message's attachments, for the archive's search: each
// attachment's name with the text of its document, also the files inside
// a TNEF winmail.dat and the body and attachments of an attached mail.
// Bounded per attachment and per message; documents that cannot be read
// (damaged, encrypted, too large) keep their name and are counted.
namespace AttachmentText {

struct Attachment
{
    QString name; // as the attachment list shows it ("mail.eml/見積.pdf" inside an attached mail)
    QString text; // empty when no text could be read
};

struct Limits
{
    DocumentText::Limits document;
    qsizetype maxCharsPerMessage = 1024 * 1024;
    int maxAttachments = 200;
    int maxNesting = 3; // attached mails inside attached mails
};

struct Result
{
    QList<Attachment> attachments;
    int skipped = 0; // documents that could not be read
    bool cut = false;
};

Result ofMessage(const MimeMessage& message, const Limits& limits = {});
// The attachments of an Outlook .msg file, an attached .msg's included.
Result ofOutlook(const QByteArray& msgBytes, const Limits& limits = {});

} // namespace AttachmentText
