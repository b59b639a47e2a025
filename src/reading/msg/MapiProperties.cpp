/*
 * Reads the MAPI properties of one object from its OLE storage. The constructor loads the
 * fixed-size values once from the property stream into a tag-keyed table. Strings, binaries and
 * sub-storages are looked up by stream name on each call. A tag is the property id in the high 16
 * bits and the type in the low 16 bits, which is how integer and time rebuild the key the stream
 * stores.
 */
#include "reading/msg/MapiProperties.h"

#include "reading/CodePages.h"

#include <QtEndian>

namespace {

constexpr quint16 kUnicode = 0x001F;
constexpr quint16 kString8 = 0x001E;
constexpr quint16 kBinary = 0x0102;
constexpr quint16 kLong = 0x0003;
constexpr quint16 kSysTime = 0x0040;
constexpr quint16 kObject = 0x000D;

} // namespace

MapiProperties::MapiProperties(OleStorage storage, Object object)
    : m_storage(std::move(storage))
{
    const std::optional<QByteArray> stream = m_storage.stream(QStringLiteral("__properties_version1.0"));
    if (!stream)
        return;
    const QByteArray& bytes = *stream;
    // Entries of 16 bytes after the header: tag, flags, value.
    for (qsizetype at = qsizetype(object); at + 16 <= bytes.size(); at += 16) {
        const quint32 tag = qFromLittleEndian<quint32>(bytes.constData() + at);
        const quint64 value = qFromLittleEndian<quint64>(bytes.constData() + at + 8);
        m_fixed.insert(tag, value);
    }
}

QString MapiProperties::streamName(quint16 id, quint16 type)
{
    // The id and type are four hex digits each, zero-padded and upper-cased: id 0x3FDE with type
    // 0x001F gives __substg1.0_3FDE001F.
    return QStringLiteral("__substg1.0_")
        + QStringLiteral("%1%2").arg(id, 4, 16, QChar(u'0')).arg(type, 4, 16, QChar(u'0')).toUpper();
}

std::optional<QString> MapiProperties::string(quint16 id, int codePage) const
{
    if (const auto unicode = m_storage.stream(streamName(id, kUnicode))) {
        // Halving the byte count drops an odd trailing byte.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(unicode->constData()), unicode->size() / 2);
        while (text.endsWith(QChar(u'\0')))
            text.chop(1);
        return text;
    }
    if (auto eight = m_storage.stream(streamName(id, kString8))) {
        while (eight->endsWith('\0'))
            eight->chop(1);
        return CodePages::decode(*eight, codePage);
    }
    return std::nullopt;
}

std::optional<QByteArray> MapiProperties::binary(quint16 id) const
{
    return m_storage.stream(streamName(id, kBinary));
}

std::optional<qint32> MapiProperties::integer(quint16 id) const
{
    // For example, AttachMethod (0x3705) gives tag 0x37050003; only the low 32 bits of its value
    // field are used.
    const quint32 tag = (quint32(id) << 16) | kLong;
    if (!m_fixed.contains(tag))
        return std::nullopt;
    return qint32(quint32(m_fixed.value(tag) & 0xffffffffu));
}

std::optional<QDateTime> MapiProperties::time(quint16 id) const
{
    const quint32 tag = (quint32(id) << 16) | kSysTime;
    if (!m_fixed.contains(tag))
        return std::nullopt;
    // 100-nanosecond intervals since 1601-01-01 UTC.
    const quint64 ticks = m_fixed.value(tag);
    // Dividing by 10000 turns 100-nanosecond ticks into milliseconds.
    const qint64 msecsFrom1601 = qint64(ticks / 10000);
    constexpr qint64 from1601To1970 = 11644473600000LL;
    // Zero, and any time more than 400 × 365 days before 1970, is taken as unset.
    if (ticks == 0 || msecsFrom1601 < from1601To1970 - 400LL * 365 * 86400000)
        return std::nullopt;
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecsFrom1601 - from1601To1970, Qt::UTC);
    if (!utc.isValid() || utc.date().year() > 9999)
        return std::nullopt;
    return utc.toLocalTime();
}

bool MapiProperties::hasStorage(quint16 id, quint16 type) const
{
    return m_storage.isStorage(streamName(id, type));
}

std::optional<OleStorage> MapiProperties::objectStorage(quint16 id) const
{
    return m_storage.storage(streamName(id, kObject));
}
