#pragma once

#include "platform/OutlookAutomation.h"

// Outlook's automation interface answered from the .msg file itself, with
// our own reader: what Outlook would show for the item.
class MsgFileOutlook final : public Outlook::Application
{
public:
    std::shared_ptr<Outlook::Namespace> GetNameSpace(const QString& type) override;
    // The item of a .msg file's bytes already read (a stored message); null
    // with the reason when they are no Outlook message.
    static std::shared_ptr<const Outlook::MailItem> itemFromBytes(const QByteArray& bytes, QString* error);
};
