/*
 * Serves Outlook's automation interface from a .msg file parsed by OutlookMessage rather than from
 * a running Outlook. GetNameSpace hands out a FileNamespace only for "MAPI"; its OpenSharedItem,
 * like itemFromBytes, parses the message and wraps it in a FileItem. FileItem answers the item's
 * calls from the parsed fields and exposes some header and sender fields through a property
 * accessor keyed by tag name. It wraps each parsed attachment in a FileAttachment, which has its
 * own accessor for the name fields.
 */
#include "reading/msg/MsgFileOutlook.h"

#include "base/SafeWrite.h"
#include "reading/msg/OutlookMessage.h"

#include <QHash>

namespace {

// Builds a property tag from an id, with the id in the high 16 bits and 0x001F in the low 16 bits;
// tag(0x007D) gives 0x007D001F.
constexpr quint32 tag(quint16 id)
{
    return (quint32(id) << 16) | 0x001F;
}

class Properties final : public Outlook::PropertyAccessor
{
public:
    QHash<QString, QString> values;

    // Only present values are stored, so an absent property stays absent and GetProperty answers
    // nullopt for it rather than an empty string.
    void set(quint32 propertyTag, const std::optional<QString>& value)
    {
        if (value)
            values.insert(Outlook::propertyTagName(propertyTag), *value);
    }

    // The asked name is lowercased before the lookup, so a stored key matches only in that
    // lowercased form.
    std::optional<QString> GetProperty(const QString& propertyTagName) const override
    {
        const auto it = values.find(propertyTagName.toLower());
        if (it == values.end())
            return std::nullopt;
        return *it;
    }
};

class FileAttachment final : public Outlook::Attachment
{
public:
    explicit FileAttachment(OutlookAttachment attachment)
        : m_attachment(std::move(attachment))
    {
        m_properties.set(0x3703001F, m_attachment.extension);
        m_properties.set(0x3707001F, m_attachment.longFileName);
        m_properties.set(0x3704001F, m_attachment.fileName);
    }

    QString text() const override { return m_attachment.caption(); }
    const Outlook::PropertyAccessor& propertyAccessor() const override { return m_properties; }
    // Writes the attachment's bytes through writeFileReplacing; for an embedded message these are
    // the .msg file built from it.
    bool SaveAsFile(const QString& path, QString* error) const override
    {
        return writeFileReplacing(path, m_attachment.content, error);
    }

private:
    OutlookAttachment m_attachment;
    Properties m_properties;
};

class FileItem final : public Outlook::MailItem
{
public:
    explicit FileItem(OutlookMessage message)
        : m_message(std::move(message))
    {
        m_properties.set(tag(0x007D), m_message.transportHeaders);
        m_properties.set(tag(0x1035), m_message.internetMessageId);
        m_properties.set(tag(0x0C1A), m_message.senderName);
        m_properties.set(tag(0x0C1F), m_message.senderEmailAddress);
        m_properties.set(tag(0x0040), m_message.receivedByName);
        m_properties.set(tag(0x0076), m_message.receivedByEmailAddress);
        // Each attachment is wrapped once here, so repeated AttachmentsItem calls for the same
        // index return the same shared object.
        for (const OutlookAttachment& a : m_message.attachments)
            m_attachments.append(std::make_shared<FileAttachment>(a));
    }

    std::optional<QDateTime> ReceivedTime() const override { return m_message.receivedTime; }
    std::optional<QString> Subject() const override { return m_message.subject; }
    QString body() const override { return m_message.body; }
    QString htmlbody() const override { return m_message.htmlBody; }
    const Outlook::PropertyAccessor& propertyAccessor() const override { return m_properties; }
    int AttachmentsCount() const override { return int(m_attachments.size()); }
    std::shared_ptr<const Outlook::Attachment> AttachmentsItem(int index) const override
    {
        // Indices are 1-based: with three attachments, 1 to 3 return them and 0 or 4 return null.
        return index >= 1 && index <= m_attachments.size() ? m_attachments.at(index - 1) : nullptr;
    }

private:
    OutlookMessage m_message;
    Properties m_properties;
    QList<std::shared_ptr<const Outlook::Attachment>> m_attachments;
};

class FileNamespace final : public Outlook::Namespace
{
public:
    std::shared_ptr<const Outlook::MailItem> OpenSharedItem(const QString& path, QString* error) override
    {
        // A read failure leaves its reason in error and yields null.
        std::optional<OutlookMessage> message = OutlookMessage::readFile(path, error);
        if (!message)
            return nullptr;
        return std::make_shared<FileItem>(std::move(*message));
    }
};

} // namespace

std::shared_ptr<const Outlook::MailItem> MsgFileOutlook::itemFromBytes(const QByteArray& bytes, QString* error)
{
    std::optional<OutlookMessage> message = OutlookMessage::read(bytes, error);
    if (!message)
        return nullptr;
    return std::make_shared<FileItem>(std::move(*message));
}

std::shared_ptr<Outlook::Namespace> MsgFileOutlook::GetNameSpace(const QString& type)
{
    // Any namespace type other than "MAPI", compared without regard to case, yields null.
    if (type.compare(QLatin1String("MAPI"), Qt::CaseInsensitive) != 0)
        return nullptr;
    return std::make_shared<FileNamespace>();
}
