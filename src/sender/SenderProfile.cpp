/*
 * Builds a SenderProfile from a settings folder or from a configuration already read, and turns it
 * and one recipient into the input for one bulk message.
 */
#include "sender/SenderProfile.h"

#include "sender/RtfBody.h"
#include "settings/Configuration.h"
#include "settings/SettingsFolders.h"

#include <QFileInfo>

SenderProfile SenderProfile::load(const QString& appDataFolder, const QString& programFile)
{
    return fromConfiguration(Configuration::load(configFilePath(appDataFolder, programFile), appDataFolder, false));
}

SenderProfile SenderProfile::fromConfiguration(const Configuration& config)
{
    SenderProfile profile;
    profile.connection = config.settings.connection;
    // Only the body's plain text is kept; its RTF formatting is dropped. Attachment paths are not
    // filled here, so a profile from the configuration has none.
    profile.body = RtfBody::plainText(config.lists.mailBodyRtf);
    return profile;
}

BulkMessageInput SenderProfile::inputFor(const QString& entry) const
{
    // The entry is taken apart first, then the ParsedRecipient overload builds the input.
    return inputFor(ParseRecipient(entry));
}

ParsedRecipient SenderProfile::ownAddress() const
{
    return ParseRecipient(connection.myMailAddress);
}

BulkMessageInput SenderProfile::inputFor(const ParsedRecipient& recipient) const
{
    BulkMessageInput input;
    input.recipient = recipient;
    input.encodingIndex = connection.mailEncode;
    input.senderName = connection.fromName;
    // Only the address part of the own address field is used as the own address.
    input.ownAddress = ownAddress().address;
    input.subject = connection.myMailSubject;
    input.body = body;
    for (const QString& path : attachmentPaths)
        input.attachments.append({QFileInfo(path).fileName(), path});
    return input;
}
