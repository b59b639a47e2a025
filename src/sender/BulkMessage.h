#pragma once

#include "sender/MailCharset.h"
#include "sender/ParseRecipient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// What one recipient's message is made of.
struct BulkMessageInput
{
    ParsedRecipient recipient; // its charset option overrides encodingIndex
    int encodingIndex = 0;     // "Encoding": 0 ISO-2022-JP, 1 UTF-8 (Mail_Encode)
    QString senderName;        // F
    QString ownAddress;        // M, already parsed
    QString subject;
    QString body; // the editor's plain text, placeholders unreplaced
    struct Attachment
    {
        QString fileName;
        QString path; // empty: left out
    };
    QList<Attachment> attachments;
    QDateTime date; // now when not valid
};

struct BuiltMessage
{
    bool ok = false;
    QString error;    // why nothing was built
    QByteArray bytes; // the whole message, CR LF line ends
    MailCharset charset = MailCharset::Iso2022Jp;
    // ISO-2022-JP was asked for but the text holds characters it does not
    // have: the message is written in UTF-8 instead, never with characters
    // lost.
    bool switchedToUtf8 = false;
};

namespace BulkMessage {

inline const QString NoBody = QStringLiteral("メッセージ本文がありません");
inline const QString BodyNotEncodable = QStringLiteral("メッセージ本文に送信できない文字があります");
// Said when a message asked for in ISO-2022-JP goes out in UTF-8.
inline const QString SentInUtf8 = QStringLiteral("ISO-2022-JPにない文字が含まれるため、UTF-8で送信します");

// The charset asked for: the recipient's option, else the Encoding choice.
MailCharset requestedCharset(const BulkMessageInput& input);

// From, To (the address alone), Subject, Date, Message-ID, MIME-Version,
// then text/plain or multipart/mixed with the text part first and the
// attachments as application/octet-stream; the subject, body and file names
// normalised, every non-ASCII header text as "B" encoded words, the bodies
// in Base64. Fails with NoBody for a blank body, or naming an attachment
// that cannot be read.
BuiltMessage build(const BulkMessageInput& input);

} // namespace BulkMessage
