#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

// The members of Outlook's automation interface the program calls: an
// application that opens a shared item (a .msg file), the item's
// properties and its attachments. Every call may fail: a missing value is
// nullopt, a failed call false or null with the reason.
//
// On Linux there is no Outlook: the implementation reads the file itself
// (MsgFileOutlook). A Windows build can put real automation behind it.
namespace Outlook {

// The standard property-tag name of a MAPI property tag, as the property
// accessor takes it: "http://schemas.microsoft.com/mapi/proptag/0x007d001f".
inline QString propertyTagName(quint32 tag)
{
    return QStringLiteral("http://schemas.microsoft.com/mapi/proptag/0x%1").arg(tag, 8, 16, QChar(u'0'));
}

class PropertyAccessor
{
public:
    virtual ~PropertyAccessor() = default;
    virtual std::optional<QString> GetProperty(const QString& propertyTagName) const = 0;
};

class Attachment
{
public:
    virtual ~Attachment() = default;
    virtual QString text() const = 0; // its display name
    virtual const PropertyAccessor& propertyAccessor() const = 0;
    virtual bool SaveAsFile(const QString& path, QString* error) const = 0;
};

class MailItem
{
public:
    virtual ~MailItem() = default;
    virtual std::optional<QDateTime> ReceivedTime() const = 0;
    virtual std::optional<QString> Subject() const = 0;
    virtual QString body() const = 0;
    virtual QString htmlbody() const = 0;
    virtual const PropertyAccessor& propertyAccessor() const = 0;
    virtual int AttachmentsCount() const = 0;
    virtual std::shared_ptr<const Attachment> AttachmentsItem(int index) const = 0; // from 1
};

class Namespace
{
public:
    virtual ~Namespace() = default;
    virtual std::shared_ptr<const MailItem> OpenSharedItem(const QString& path, QString* error) = 0;
};

class Application
{
public:
    virtual ~Application() = default;
    virtual std::shared_ptr<Namespace> GetNameSpace(const QString& type) = 0;
};

// Sending: a new mail item filled and sent through the application.
class OutgoingMailItem
{
public:
    virtual ~OutgoingMailItem() = default;
    virtual bool RecipientsAdd(const QString& address, QString* error) = 0; // recipients, then add
    virtual bool setSubject(const QString& subject, QString* error) = 0;
    virtual bool setBody(const QString& body, QString* error) = 0;
    // sendUsingAccount = session.accounts.item(accountName)
    virtual bool setSendUsingAccount(const QString& accountName, QString* error) = 0;
    virtual bool AttachmentsAdd(const QString& path, QString* error) = 0;
    virtual bool send(QString* error) = 0;
};

class SendingApplication
{
public:
    virtual ~SendingApplication() = default;
    // Item type 0: a mail item.
    virtual std::shared_ptr<OutgoingMailItem> createItem(int itemType, QString* error) = 0;
};

// "Outlook.Application": the running one, else a new one.
class ApplicationSource
{
public:
    virtual ~ApplicationSource() = default;
    // Whether this system has an Outlook at all.
    virtual bool available() const { return true; }
    virtual std::shared_ptr<SendingApplication> getActiveObject(const QString& progId) = 0;
    virtual std::shared_ptr<SendingApplication> createObject(const QString& progId) = 0;
};

// Linux has no Outlook: neither call finds one.
class NoOutlook final : public ApplicationSource
{
public:
    bool available() const override { return false; }
    std::shared_ptr<SendingApplication> getActiveObject(const QString&) override { return nullptr; }
    std::shared_ptr<SendingApplication> createObject(const QString&) override { return nullptr; }
};

} // namespace Outlook
