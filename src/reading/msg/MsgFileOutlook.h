#pragma once

#include "platform/OutlookAutomation.h"

// Outlook's automation interface answered from the .msg file itself, with
// our own reader: what Outlook would show for the item.
class MsgFileOutlook final : public Outlook::Application
{
public:
    std::shared_ptr<Outlook::Namespace> GetNameSpace(const QString& type) override;
};
