#pragma once

#include "platform/OutlookAutomation.h"
#include "reading/MessageDisplay.h"
#include "reading/MessageIndex.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// What the display of an Outlook item shows, derived from the item through
// the automation interface: the same fields, panes and list as a mail.
struct MsgDisplayResult
{
    QString rawHeaders; // the transport headers, for the "Data" page
    MessageIndexFields fields;
    QDateTime date;
    QString text; // the text pane
    QString html; // shown in the web view when showHtml
    bool showHtml = false;
    int MDatType = 0;
    QList<AttachmentListing> attachments; // list I
    bool encrypted = false;               // an .asc attachment: OpenPGP
};

namespace MsgFields {

// The name between "<" and ">" (else "＜" and "＞"), else without
// enclosing double quotes, else as it is.
QString senderName(const QString& value);
// The same bracket rule, then enclosing double quotes removed.
QString recipientName(const QString& value);
// An Exchange internal address ("/O=FIRST", "/OU=EXCHANGE") becomes the
// address of the "Outlook" account row that names the recipient; any other
// address is kept.
QString recipientAddress(const QString& address, const QString& name, const QStringList& accountRows);

} // namespace MsgFields

MsgDisplayResult deriveMsgDisplay(const Outlook::MailItem& item, const QStringList& accountRows);
