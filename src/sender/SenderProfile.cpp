#include "sender/SenderProfile.h"

#include "sender/RtfBody.h"
#include "settings/Configuration.h"
#include "settings/SettingsFolders.h"

#include <QFileInfo>

SenderProfile SenderProfile::load(const QString& appDataFolder, const QString& programFile)
{
    const Configuration config
        = Configuration::load(configFilePath(appDataFolder, programFile), appDataFolder, false);
    SenderProfile profile;
    profile.connection = config.settings.connection;
    profile.body = RtfBody::plainText(config.lists.mailBodyRtf);
    return profile;
}

BulkMessageInput SenderProfile::inputFor(const QString& entry, const QStringList& attachmentPaths) const
{
    BulkMessageInput input;
    input.recipient = ParseRecipient(entry);
    input.encodingIndex = connection.mailEncode;
    input.senderName = connection.fromName;
    input.ownAddress = ParseRecipient(connection.myMailAddress).address;
    input.subject = connection.myMailSubject;
    input.body = body;
    for (const QString& path : attachmentPaths)
        input.attachments.append({QFileInfo(path).fileName(), path});
    return input;
}
