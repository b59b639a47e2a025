/*
 * Collects a .msg file's pieces in memory and writes them in one go through OleWriter. A builder
 * holds its property stream (a header of zeros followed by 16-byte entries for fixed-size values),
 * its named streams for variable-size values, and a flat list of children for attachments and
 * embedded messages. Setters return the builder so calls chain. child() copies the inner builder
 * as it is at that moment, so the inner one must be complete before it is added; bytes() writes
 * the root's streams and then each child's under its path.
 */
#pragma once

#include "reading/msg/OleStorage.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtEndian>

// Builds small .msg files for the tests: the compound file through the
// program's own writer (libgsf), the property streams by hand.
class MsgBuilder
{
public:
    // headerSize: 32 for a message, 24 for an embedded one, 8 for an attachment.
    explicit MsgBuilder(int headerSize = 32)
        : m_properties(headerSize, '\0')
    { }

    MsgBuilder& unicode(quint16 id, const QString& text)
    {
        // UTF-16 code units as the QString stores them, in the host's byte order, then a two-byte
        // terminator: "AB" gives 6 bytes.
        QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return stream(name(id, 0x001F), bytes + QByteArray(2, '\0'));
    }
    // Eight-bit text ends with a single zero byte.
    MsgBuilder& string8(quint16 id, const QByteArray& bytes) { return stream(name(id, 0x001E), bytes + '\0'); }
    MsgBuilder& binary(quint16 id, const QByteArray& bytes) { return stream(name(id, 0x0102), bytes); }
    // The tag puts the id in the high half and the type in the low: id 0x3705 gives 0x37050003.
    MsgBuilder& integer(quint16 id, qint32 value) { return fixed((quint32(id) << 16) | 0x0003, quint32(value)); }
    MsgBuilder& time(quint16 id, const QDateTime& when)
    {
        // Milliseconds since 1970 are shifted by 11644473600000 to count from 1601, then
        // multiplied by 10000 into 100-nanosecond ticks: the Unix epoch itself gives
        // 116444736000000000.
        const quint64 ticks = quint64(when.toMSecsSinceEpoch() + 11644473600000LL) * 10000;
        return fixed((quint32(id) << 16) | 0x0040, ticks);
    }
    MsgBuilder& stream(const QString& path, const QByteArray& bytes)
    {
        m_streams.append({path, bytes});
        return *this;
    }
    // An attachment of file data (display name, long file name, extension).
    MsgBuilder& attachment(int index, const QString& displayName, const QByteArray& data,
                           const QString& extension = QString())
    {
        MsgBuilder a(8);
        a.unicode(0x3001, displayName).unicode(0x3707, displayName).integer(0x3705, 1).binary(0x3701, data);
        if (!extension.isEmpty())
            a.unicode(0x3703, extension);
        return child(attachmentName(index), a);
    }
    // An attachment that is a message of its own.
    MsgBuilder& embedded(int index, const QString& displayName, const MsgBuilder& inner)
    {
        MsgBuilder a(8);
        a.unicode(0x3001, displayName).integer(0x3705, 5);
        // The inner message sits one level below the attachment under this stream name, and
        // child() flattens it into a's children.
        a.child(QStringLiteral("__substg1.0_3701000D"), inner);
        return child(attachmentName(index), a);
    }

    QByteArray bytes() const
    {
        // A fresh writer per call, so bytes() may be called more than once.
        OleWriter writer;
        add(writer, QString());
        return writer.bytes();
    }

private:
    static QString name(quint16 id, quint16 type)
    {
        // Four upper-case hex digits of id, then of type: id 0x0037 with type 0x001F names
        // "__substg1.0_0037001F".
        return QStringLiteral("__substg1.0_")
            + QStringLiteral("%1%2").arg(id, 4, 16, QChar(u'0')).arg(type, 4, 16, QChar(u'0')).toUpper();
    }
    static QString attachmentName(int index)
    {
        // Index 0 gives "__attach_version1.0_#00000000", index 10 "__attach_version1.0_#0000000A".
        return QStringLiteral("__attach_version1.0_#") + QStringLiteral("%1").arg(index, 8, 16, QChar(u'0')).toUpper();
    }
    MsgBuilder& fixed(quint32 tag, quint64 value)
    {
        // Tag, a 32-bit 6, then the value, all little-endian; a 32-bit value fills the low four of
        // the eight value bytes and the rest stay zero.
        QByteArray entry(16, '\0');
        qToLittleEndian(tag, entry.data());
        qToLittleEndian(quint32(6), entry.data() + 4);
        qToLittleEndian(value, entry.data() + 8);
        m_properties += entry;
        return *this;
    }
    MsgBuilder& child(const QString& path, const MsgBuilder& inner)
    {
        // Grandchildren are copied with their paths prefixed, so nesting of any depth ends as one
        // list relative to this builder; later changes to inner are not seen.
        m_children.append({path, inner.m_properties, inner.m_streams});
        for (const auto& grand : inner.m_children)
            m_children.append({path + u'/' + grand.path, grand.properties, grand.streams});
        return *this;
    }
    void add(OleWriter& writer, const QString& prefix) const
    {
        // Every stream, the children's included, is placed under the same prefix; an empty prefix
        // writes at the top of the file.
        const QString at = prefix.isEmpty() ? QString() : prefix + u'/';
        writer.addStream(at + QStringLiteral("__properties_version1.0"), m_properties);
        for (const auto& s : m_streams)
            writer.addStream(at + s.first, s.second);
        for (const auto& c : m_children) {
            writer.addStream(at + c.path + QStringLiteral("/__properties_version1.0"), c.properties);
            for (const auto& s : c.streams)
                writer.addStream(at + c.path + u'/' + s.first, s.second);
        }
    }

    struct Child
    {
        QString path;
        QByteArray properties;
        QList<QPair<QString, QByteArray>> streams;
    };
    QByteArray m_properties;
    QList<QPair<QString, QByteArray>> m_streams;
    QList<Child> m_children;
};

// The delivery time of sampleMessage().
inline const QDateTime kSampleDelivered(QDate(2024, 3, 5), QTime(9, 7, 30), Qt::UTC);

// A message with the usual properties, in Unicode.
inline MsgBuilder sampleMessage()
{
    MsgBuilder m;
    // Each text property is a Unicode stream, and the delivery time is the one fixed entry after
    // the 32-byte message header.
    m.unicode(0x007D, QStringLiteral("Received: x\r\nContent-Type: text/plain;\r\n"))
        .unicode(0x1035, QStringLiteral("<msg@tallowin.example>"))
        .unicode(0x0C1A, QStringLiteral("山田 太郎 <taro@tallowin.example>"))
        .unicode(0x0C1F, QStringLiteral("taro@tallowin.example"))
        .unicode(0x0040, QStringLiteral("\"鈴木 花子\""))
        .unicode(0x0076, QStringLiteral("hanako@tallowin.example"))
        .unicode(0x0037, QStringLiteral("会議の件"))
        .unicode(0x1000, QStringLiteral("本文です"))
        .time(0x0E06, kSampleDelivered);
    return m;
}
