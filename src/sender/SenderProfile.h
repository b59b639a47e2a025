#pragma once

#include "sender/BulkMessage.h"
#include "settings/AppSettings.h"

#include <QString>
#include <QStringList>

struct Configuration;

// What a bulk send uses besides the recipient: the identity, subject and
// charset choice of the configuration, and the body's plain text. The
// window fills it from its controls; the command line reads it from a
// settings folder.
struct SenderProfile
{
    ConnectionSettings connection;
    QString body;
    QStringList attachmentPaths; // in list order; an empty path is left out

    // The configuration file and $MailBody.rtf of a settings folder, as the
    // window reads them at start-up.
    static SenderProfile load(const QString& appDataFolder, const QString& programFile);
    // The same from a configuration already read.
    static SenderProfile fromConfiguration(const Configuration& config);

    // One recipient entry's message input: the entry and the own address
    // taken apart by ParseRecipient.
    BulkMessageInput inputFor(const QString& entry) const;
    BulkMessageInput inputFor(const ParsedRecipient& recipient) const;
    // The own address field taken apart: its address and charset option.
    ParsedRecipient ownAddress() const;
};
