#pragma once

#include "reading/msg/OleStorage.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One attachment of an Outlook message.
struct OutlookAttachment
{
    QString displayName;  // PR_DISPLAY_NAME: the caption Outlook shows
    QString longFileName; // PR_ATTACH_LONG_FILENAME
    QString fileName;     // PR_ATTACH_FILENAME (8.3)
    QString extension;    // PR_ATTACH_EXTENSION
    bool embeddedMessage = false;
    QByteArray content; // the file's bytes; an embedded message as a .msg file of its own

    // What Outlook shows as the attachment's name.
    QString caption() const;
};

// An Outlook .msg file read by ourselves: the compound file (libgsf), then
// the MAPI property streams of the message and of its attachments.
// Every string is read in Unicode, or in the message's code page.
struct OutlookMessage
{
    // The properties present; a missing one stays nullopt.
    std::optional<QString> transportHeaders;
    std::optional<QString> internetMessageId;
    std::optional<QString> senderName;
    std::optional<QString> senderEmailAddress;
    std::optional<QString> receivedByName;
    std::optional<QString> receivedByEmailAddress;
    std::optional<QDateTime> receivedTime; // delivery, else submit, else creation time; local
    std::optional<QString> subject;
    QString body;
    QString htmlBody; // PR_HTML, else HTML de-encapsulated from the compressed RTF
    QList<OutlookAttachment> attachments;
    int codePage = 0;

    // nullopt with the reason when the bytes are no .msg file.
    static std::optional<OutlookMessage> read(const QByteArray& bytes, QString* error = nullptr);
    static std::optional<OutlookMessage> readFile(const QString& path, QString* error = nullptr);
};
