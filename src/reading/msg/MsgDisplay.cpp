/*
 * Turns an Outlook mail item into what the reader shows and indexes. deriveMsgDisplay reads the
 * headers, id, date, sender and recipient through the item's property accessor and cleans names
 * with the MsgFields helpers. bodyAndAttachments then picks text or HTML and lists the
 * attachments. A recipient address in the internal /O= or /OU= form is looked up in the account
 * rows, and only after that is the recipient name adjusted against the same rows.
 */
#include "reading/msg/MsgDisplay.h"

#include <QFileInfo>

namespace MsgFields {

namespace {

// The text strictly between the brackets, when the opening one comes first.
std::optional<QString> bracketed(const QString& value)
{
    // ASCII brackets take precedence, and the full-width pair is tried only when there is no '<'
    // at all. So a '<' that comes after its '>' yields nothing.
    qsizetype open = value.indexOf(u'<');
    qsizetype close = value.indexOf(u'>');
    if (open < 0) {
        open = value.indexOf(u'＜');
        close = value.indexOf(u'＞');
    }
    if (open >= 0 && close > open)
        return value.mid(open + 1, close - open - 1);
    return std::nullopt;
}

QString unquoted(const QString& value)
{
    // Only one pair of enclosing double quotes is removed; a lone quote is kept.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        return value.mid(1, value.size() - 2);
    return value;
}

} // namespace

// Unlike recipientName, the bracketed text is returned without unquoting: 'a <b>' gives 'b'.
QString senderName(const QString& value)
{
    if (const auto inside = bracketed(value))
        return *inside;
    return unquoted(value);
}

QString recipientName(const QString& value)
{
    // The text inside brackets, if any, is then unquoted: '<"Sales">' gives 'Sales'.
    return unquoted(bracketed(value).value_or(value));
}

QString recipientAddress(const QString& address, const QString& name, const QStringList& accountRows)
{
    // An address without either marker is returned unchanged.
    if (!address.contains(QLatin1String("/O=FIRST"), Qt::CaseInsensitive)
        && !address.contains(QLatin1String("/OU=EXCHANGE"), Qt::CaseInsensitive))
        return address;
    if (name.isEmpty())
        return {};
    // Spaces are removed from the name before matching. The first row holding both the name and
    // "Outlook" decides the result: its bracketed text, or empty when it has none.
    const QString compact = QString(name).remove(u' ');
    for (const QString& row : accountRows) {
        if (!row.contains(compact, Qt::CaseInsensitive) || !row.contains(QLatin1String("Outlook"), Qt::CaseInsensitive))
            continue;
        const qsizetype open = row.indexOf(u'<');
        const qsizetype close = row.indexOf(u'>');
        return open >= 0 && close > open ? row.mid(open + 1, close - open - 1) : QString();
    }
    return {};
}

} // namespace MsgFields

namespace {

QString property(const Outlook::MailItem& item, quint32 tag)
{
    // A missing property reads as an empty string. These tags put a MapiTag id in the high 16 bits
    // and type 001F (Unicode) in the low 16 bits.
    return item.propertyAccessor().GetProperty(Outlook::propertyTagName(tag)).value_or(QString());
}

void bodyAndAttachments(const Outlook::MailItem& item, MsgDisplayResult& shown)
{
    const int count = item.AttachmentsCount();
    // Without attachments, the HTML body, when present, becomes the shown form; the plain text is
    // still filled in.
    if (count == 0) {
        shown.text = item.body();
        shown.MDatType = MessageType::Text;
        if (!item.htmlbody().isEmpty()) {
            shown.MDatType = MessageType::Html;
            shown.html = item.htmlbody();
            shown.showHtml = true;
        }
        return;
    }
    // When the headers say multipart/encrypted, the body is not set here; an .asc attachment below
    // sets it, if there is one.
    if (!shown.rawHeaders.contains(QLatin1String("Content-Type: multipart/encrypted;"), Qt::CaseInsensitive)) {
        shown.MDatType = MessageType::Text;
        shown.text = item.body();
        // Only the plain body is shown with attachments, as it is what is
        // registered; but an empty one would show nothing at all.
        if (shown.text.trimmed().isEmpty() && !item.htmlbody().isEmpty()) {
            shown.MDatType = MessageType::Html;
            shown.html = item.htmlbody();
            shown.showHtml = true;
        }
    }
    // Item indices run from 1. The listing stops at MaxListedAttachments, and an attachment with
    // an empty caption is skipped without counting toward the limit.
    for (int i = 1; i <= count && shown.attachments.size() < MaxListedAttachments; ++i) {
        const std::shared_ptr<const Outlook::Attachment> attachment = item.AttachmentsItem(i);
        if (!attachment || attachment->text().isEmpty())
            continue;
        const QString caption = attachment->text();
        const QString extension = attachment->propertyAccessor()
                                      .GetProperty(Outlook::propertyTagName(0x3703001F))
                                      .value_or(QString())
                                      .toLower();
        const QString suffix = QFileInfo(caption).suffix();
        shown.attachments.append(
            AttachmentListing{caption, suffix.isEmpty() ? QStringLiteral(".dat") : u'.' + suffix, !suffix.isEmpty()});
        if (extension == QLatin1String(".asc")) {
            // OpenPGP data: listed, so that "GnuPG復号" can decrypt it; the
            // body is what Outlook shows for it, read once.
            shown.MDatType = MessageType::Encrypted;
            shown.encrypted = true;
            shown.text = item.body();
        }
    }
}

} // namespace

MsgDisplayResult deriveMsgDisplay(const Outlook::MailItem& item, const QStringList& accountRows)
{
    MsgDisplayResult shown;
    shown.rawHeaders = property(item, 0x007D001F);
    MessageIndexFields& f = shown.fields;
    f.Message_ID = property(item, 0x1035001F);
    // shown.date is parsed back from the formatted text, so it agrees with the stored
    // Message_Date.
    if (const auto received = item.ReceivedTime()) {
        f.Message_Date = MessageFields::formatMessageDate(*received);
        shown.date = MessageFields::parseMessageDate(f.Message_Date);
    }
    f.Sender_Name = MsgFields::senderName(property(item, 0x0C1A001F));
    f.Sender_Address = property(item, 0x0C1F001F);
    f.Recieve_Name = MsgFields::recipientName(property(item, 0x0040001F));
    // The address must be resolved before substituteAccount rewrites the name, because
    // recipientAddress matches on the name as read.
    f.Recieve_Address = MsgFields::recipientAddress(property(item, 0x0076001F), f.Recieve_Name, accountRows);
    f.Recieve_Name = MessageFields::substituteAccount(f.Recieve_Name, f.Recieve_Address, accountRows);
    f.Message_Subject = item.Subject().value_or(QString());
    bodyAndAttachments(item, shown);
    return shown;
}
