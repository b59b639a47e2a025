#pragma once

#include "reading/msg/OleStorage.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>

// The MAPI properties of one object of a .msg file (the message, an
// embedded message, an attachment or a recipient): the fixed-size values
// of its "__properties_version1.0" stream, and its strings and binary
// values in "__substg1.0_IIIITTTT" streams.
class MapiProperties
{
public:
    // The property stream's header differs by object.
    enum class Object { Message = 32, EmbeddedMessage = 24, Attachment = 8, Recipient = 8 };

    MapiProperties(OleStorage storage, Object object);

    // A string property: its Unicode form (type 001F, UTF-16LE), else its
    // 8-bit form (001E) read in the given code page; trailing NULs dropped.
    std::optional<QString> string(quint16 id, int codePage) const;
    std::optional<QByteArray> binary(quint16 id) const;
    std::optional<qint32> integer(quint16 id) const; // PT_LONG
    std::optional<QDateTime> time(quint16 id) const; // PT_SYSTIME, in local time
    bool hasStorage(quint16 id, quint16 type) const; // an object property (an embedded message)
    std::optional<OleStorage> objectStorage(quint16 id) const;

    static QString streamName(quint16 id, quint16 type);

private:
    OleStorage m_storage;
    QHash<quint32, quint64> m_fixed; // tag → the 8-byte value field
};

namespace MapiTag {
constexpr quint16 Subject = 0x0037;
constexpr quint16 ClientSubmitTime = 0x0039;
constexpr quint16 ReceivedByName = 0x0040;
constexpr quint16 TransportMessageHeaders = 0x007D;
constexpr quint16 ReceivedByEmailAddress = 0x0076;
constexpr quint16 SenderName = 0x0C1A;
constexpr quint16 SenderEmailAddress = 0x0C1F;
constexpr quint16 MessageDeliveryTime = 0x0E06;
constexpr quint16 Body = 0x1000;
constexpr quint16 RtfCompressed = 0x1009;
constexpr quint16 Html = 0x1013;
constexpr quint16 InternetMessageId = 0x1035;
constexpr quint16 DisplayName = 0x3001;
constexpr quint16 CreationTime = 0x3007;
constexpr quint16 AttachData = 0x3701;
constexpr quint16 AttachExtension = 0x3703;
constexpr quint16 AttachFilename = 0x3704;
constexpr quint16 AttachMethod = 0x3705;
constexpr quint16 AttachLongFilename = 0x3707;
constexpr quint16 InternetCodepage = 0x3FDE;
constexpr quint16 MessageCodepage = 0x3FFD;
} // namespace MapiTag
