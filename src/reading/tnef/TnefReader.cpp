/*
 * Reads a TNEF stream from a QIODevice. TTnefReader checks the signature and then walks the
 * attributes one at a time, holding the current attribute's level, tag and length and keeping a
 * 16-bit checksum of its value bytes. TTnefPropertyReader works on top of the reader for
 * attributes that carry property lists. It steps through properties and their values, and reads
 * through any part a caller left unread before it moves on. Each read is bounded by the bytes left
 * in the stream, and lengths taken from the stream are checked before use, so damaged data ends in
 * a TnefError. The Load helpers pull titles, file data and strings out of the current position.
 */
#include "reading/tnef/TnefReader.h"

#include "reading/CodePages.h"

#include <QIODevice>

// ---------------------------------------------------------------- TTnefReader

TTnefReader::TTnefReader(QIODevice* input)
    : FInputStream(input)
{
    // Fewer than four bytes cannot hold the signature, so the stream is refused before any read.
    if (FInputStream->size() - FInputStream->pos() >= 4) {
        if (quint32(ReadInt32()) != kTnefSignature)
            throw TnefError("Invalid TNEF format");
    } else {
        throw TnefError("Invalid Stream");
    }
    FAttachmentKey = ReadInt16();
    // The signature and key bytes went through readExactly and were summed, so the checksum starts
    // again at zero for the first attribute.
    FChecksum = 0;
}

qint64 TTnefReader::RawReadPosition() const
{
    return FInputStream->pos();
}

qint64 TTnefReader::remaining() const
{
    return FInputStream->size() - FInputStream->pos();
}

void TTnefReader::addToChecksum(const char* data, qint64 length)
{
    // The sum wraps at 16 bits. For example, 0xFFFF plus a byte 0x02 gives 0x0001.
    for (qint64 i = 0; i < length; ++i)
        FChecksum = quint16(FChecksum + static_cast<unsigned char>(data[i]));
}

void TTnefReader::readExactly(char* into, qint64 length)
{
    // The length is tested against the bytes left before reading, so a short device is caught up
    // front. Every byte read, checksum field included, is added to the sum.
    if (length < 0 || length > remaining() || FInputStream->read(into, length) != length)
        throw TnefError("Invalid Stream");
    addToChecksum(into, length);
}

quint8 TTnefReader::ReadByte()
{
    char b = 0;
    readExactly(&b, 1);
    return quint8(b);
}

qint16 TTnefReader::ReadInt16()
{
    unsigned char b[2];
    readExactly(reinterpret_cast<char*>(b), 2);
    // Little-endian: the bytes 0x34 0x12 give 0x1234.
    return qint16(b[0] | (b[1] << 8));
}

qint32 TTnefReader::ReadInt32()
{
    unsigned char b[4];
    readExactly(reinterpret_cast<char*>(b), 4);
    return qint32(quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24));
}

QByteArray TTnefReader::ReadBytes(qint64 length)
{
    // Checked before allocating: the length comes from the stream.
    if (length < 0 || length > remaining())
        throw TnefError("Invalid Stream");
    QByteArray bytes(length, Qt::Uninitialized);
    readExactly(bytes.data(), length);
    return bytes;
}

void TTnefReader::ReadBytes(QIODevice* destination, qint64 length)
{
    if (length < 0 || length > remaining())
        throw TnefError("Invalid Stream");
    // Copies in 4096-byte pieces, so a large attribute never needs one buffer of its full size.
    // With a null destination the bytes are only consumed and summed, which is how callers skip
    // data.
    char chunk[4096];
    while (length > 0) {
        const qint64 n = qMin<qint64>(length, sizeof chunk);
        readExactly(chunk, n);
        if (destination)
            destination->write(chunk, n);
        length -= n;
    }
}

QString TTnefReader::decode8bit(const QByteArray& bytes) const
{
    // Code page 0: Windows-1252, the usual default 8-bit code page of the
    // Windows systems that write TNEF.
    return CodePages::decode(bytes, FOemCodePage > 0 ? FOemCodePage : 1252);
}

QString TTnefReader::ReadString()
{
    // Reads the attribute's whole length. At most one trailing NUL is dropped before decoding with
    // the message code page.
    QByteArray bytes = ReadBytes(FAttributeLength);
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return decode8bit(bytes);
}

void TTnefReader::ValidateChecksum()
{
    // The check runs only when the value has been read to its very end. A caller that stopped
    // early gets no check, and NextAttribute then seeks past the stored sum.
    if (RawReadPosition() != attributeEnd())
        return;
    // The expected sum is taken first because ReadInt16 adds the two stored checksum bytes to
    // FChecksum.
    const quint16 expected = FChecksum;
    const quint16 stored = quint16(ReadInt16());
    if (stored != expected)
        throw TnefError("Invalid checksum");
}

TTnefAttributeType TTnefReader::AttributeType() const
{
    // The type is the upper 16 bits of the raw tag: 0x00030001 gives 3. Any value above atMax is
    // refused.
    const quint32 type = FRawTag >> 16;
    if (type > quint32(TTnefAttributeType::atMax))
        throw TnefError("Invalid attribute type");
    return TTnefAttributeType(type);
}

bool TTnefReader::NextAttribute()
{
    // FAttributeValueStart is 0 only before the first attribute. After that, the reader moves to
    // the end of the previous value plus its two checksum bytes: a value starting at 20 with
    // length 10 puts the next header at 32. A position past that point means a caller overran the
    // value.
    if (FAttributeValueStart != 0) {
        const qint64 target = FAttributeValueStart + qint64(FAttributeLength) + 2;
        const qint64 position = RawReadPosition();
        if (position < target) {
            if (target > FInputStream->size())
                throw TnefError("Invalid stream");
            FInputStream->seek(target);
        } else if (position > target) {
            throw TnefError("The attribute was read incorrectly");
        }
    }
    // A stream that ends exactly at an attribute boundary ends the walk with false.
    if (RawReadPosition() >= FInputStream->size())
        return false;

    const quint8 level = ReadByte();
    if (level == 0x01)
        FAttributeLevel = TTnefAttributeLevel::alMessage;
    else if (level == 0x02)
        FAttributeLevel = TTnefAttributeLevel::alAttachment;
    else
        throw TnefError("Invalid attribute level");
    FRawTag = quint32(ReadInt32());
    FAttributeTag = attributeTagFromRaw(FRawTag);
    FAttributeLength = ReadInt32();
    if (FAttributeLength < 0)
        throw TnefError("Invalid stream");
    FAttributeValueStart = RawReadPosition();
    // The level, tag and length header bytes are left out of the sum, which restarts here so it
    // covers only the value.
    FChecksum = 0;

    // The version and code page are consumed here, so decode8bit uses the code page for every
    // later string. All other attributes are left for the caller.
    if (FAttributeLevel == TTnefAttributeLevel::alMessage) {
        if (FAttributeTag == TTnefAttributeTag::agTnefVersion) {
            FTnefVersion = ReadInt32();
            ValidateChecksum();
        } else if (FAttributeTag == TTnefAttributeTag::agOemCodepage) {
            FOemCodePage = ReadInt32();
            ReadInt32(); // the secondary code page is not used
            ValidateChecksum();
        }
    }
    return true;
}

// ---------------------------------------------------------------- properties

TTnefPropertyTag::TTnefPropertyTag(quint16 rawType, quint16 rawId)
    : FId(propertyIdFromRaw(rawId))
    , FPropertyType(propertyTypeFromRaw(rawType & ~kPtMultiValued))
    , FRawId(rawId)
    , FMultiValued(rawType & kPtMultiValued)
{ }

TTnefPropertyReader::TTnefPropertyReader(TTnefReader& reader)
    : FReader(reader)
{ }

void TTnefPropertyReader::readValueCount()
{
    const TTnefPropertyType type = FPropertyTag->PropertyType();
    // Multi-valued properties and variable-length types carry a value count. A single fixed value
    // has none.
    if (FPropertyTag->IsMultiValued() || isVariableType(type)) {
        FValueCount = FReader.ReadInt32();
        FPropertyValueStart = FReader.RawReadPosition();
        // Every value takes at least one byte of the attribute (or four for
        // the variable types); a count beyond that is damage, and looping
        // over it would take forever.
        // The attribute's own length is untrusted too: the stream bounds it.
        const qint64 left = qMin(FReader.attributeEnd() - FReader.RawReadPosition(), FReader.remaining());
        // For example, a count of 3 four-byte values needs 12 bytes left. A fixed size below 1 is
        // raised to 1, so the test still bounds the count.
        const int size = isVariableType(type) ? 4 : qMax(1, fixedValueSize(type));
        if (FValueCount < 0 || qint64(FValueCount) * size > qMax<qint64>(left, 0))
            throw TnefError("Invalid Stream");
    } else {
        FValueCount = 1;
    }
}

bool TTnefPropertyReader::NextValue()
{
    // FValueCount is -1 after NextProperty, so the count is read on the first call for each
    // property.
    if (FValueCount < 0)
        readValueCount();
    if (FValueIndex >= FValueCount)
        return false;
    const TTnefPropertyType type = FPropertyTag->PropertyType();
    if (isVariableType(type)) {
        const qint64 length = FReader.ReadInt32();
        if (length < 0 || length > FReader.remaining())
            throw TnefError("Invalid Stream");
        // Variable values are padded to four bytes: a length of 5 gives a ValueLength of 8 and a
        // ValueDataLength of 5.
        FValueLength = (length + 3) & ~qint64(3);
        FValueDataLength = length;
        // For a variable value this marks where its data starts, which skipUnreadValues uses to
        // finish it.
        FPropertyValueStart = FReader.RawReadPosition();
    } else {
        // Fixed values lie back to back. Their start is tracked inside skipUnreadValues rather
        // than here.
        FValueLength = fixedValueSize(type);
        FValueDataLength = FValueLength;
    }
    ++FValueIndex;
    return true;
}

void TTnefPropertyReader::skipUnreadValues()
{
    // There is nothing to skip before the first property.
    if (!FPropertyTag)
        return;
    qint64 start = FPropertyValueStart;
    const bool fixed = !isVariableType(FPropertyTag->PropertyType());
    // Reads through what is left of the value that ends at start + ValueLength.
    const auto finishValue = [this, &start] {
        const qint64 end = start + FValueLength;
        const qint64 position = FReader.RawReadPosition();
        if (position > end)
            throw TnefError("The property was read incorrectly");
        if (position < end)
            FReader.ReadBytes(nullptr, end - position);
        start = end;
    };
    // The value taken last may be partly read already.
    if (FValueCount >= 0 && FValueIndex > 0)
        finishValue();
    while (NextValue()) {
        // A variable value starts after its length; the first value starts
        // after the count, when there is one.
        if (!fixed || FValueIndex == 1)
            start = FPropertyValueStart;
        finishValue();
    }
}

bool TTnefPropertyReader::NextProperty()
{
    // Leftover bytes of the previous property are consumed first, so the next tag is read at the
    // right place.
    skipUnreadValues();
    if (FPropertyCount < 0) {
        // The count is read on the first call only, then bounded by the four tag bytes each
        // property needs.
        FPropertyCount = FReader.ReadInt32();
        if (FPropertyCount < 0)
            throw TnefError("Invalid Property Count");
        // Every property needs at least its four tag bytes.
        if (qint64(FPropertyCount) * 4 > FReader.remaining())
            throw TnefError("Invalid Stream");
    }
    if (FPropertyIndex >= FPropertyCount) {
        // After the last property the attribute's value should be fully read, so its checksum is
        // checked here.
        FReader.ValidateChecksum();
        return false;
    }
    // The value state is reset so that NextValue reads the new property's own count.
    FValueCount = -1;
    FValueIndex = 0;
    FValueLength = 0;
    const quint16 rawType = quint16(FReader.ReadInt16());
    const quint16 rawId = quint16(FReader.ReadInt16());
    FPropertyTag = std::make_unique<TTnefPropertyTag>(rawType, rawId);
    FPropertyName.reset();
    if (FPropertyTag->IsNamed()) {
        auto name = std::make_unique<TTnefPropertyName>();
        // A named property carries a 16-byte GUID and then a kind. Kind 1 is a UTF-16 name
        // preceded by its byte length; kind 0 is a numeric id.
        name->Guid = QUuid::fromRfc4122(FReader.ReadBytes(16));
        const qint32 kind = FReader.ReadInt32();
        if (kind == 1) {
            const qint32 length = FReader.ReadInt32();
            const QByteArray bytes = FReader.ReadBytes(length);
            // The name is padded to four bytes: a length of 6 skips 2 more bytes.
            FReader.ReadBytes(nullptr, ((qint64(length) + 3) & ~qint64(3)) - length);
            QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
            while (text.endsWith(QChar(0)))
                text.chop(1);
            name->Kind = TTnefNameIdKind::ikName;
            name->Name = text;
        } else if (kind == 0) {
            name->Kind = TTnefNameIdKind::ikId;
            name->Id = FReader.ReadInt32();
        } else {
            throw TnefError("Invalid NameId");
        }
        FPropertyName = std::move(name);
    }
    // This is the start of the property's value area, after the tag and any name. Fixed values are
    // counted from here.
    FPropertyValueStart = FReader.RawReadPosition();
    ++FPropertyIndex;
    return true;
}

QByteArray TTnefPropertyReader::ReadBytesValue()
{
    // With no current property the type counts as unspecified and falls through to the error.
    const TTnefPropertyType type = FPropertyTag ? FPropertyTag->PropertyType() : TTnefPropertyType::ptUnspecified;
    if (isVariableType(type))
        return FReader.ReadBytes(FValueLength);
    if (type == TTnefPropertyType::ptClassId)
        return FReader.ReadBytes(16);
    throw TnefError("Invalid property value");
}

QString TTnefPropertyReader::ReadStringValue()
{
    const TTnefPropertyType type = FPropertyTag ? FPropertyTag->PropertyType() : TTnefPropertyType::ptUnspecified;
    // Binary values are decoded as 8-bit text too, and every trailing NUL is stripped.
    if (type == TTnefPropertyType::ptString8 || type == TTnefPropertyType::ptBinary) {
        QByteArray bytes = FReader.ReadBytes(FValueLength);
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        return FReader.decode8bit(bytes);
    }
    if (type == TTnefPropertyType::ptUnicode) {
        QByteArray bytes = FReader.ReadBytes(FValueLength);
        // An odd byte count drops the last byte so the UTF-16 view covers whole code units.
        if (bytes.size() % 2)
            bytes.chop(1);
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        while (text.endsWith(QChar(0)))
            text.chop(1);
        return text;
    }
    throw TnefError("Invalid property value");
}

// ---------------------------------------------------------------- attributes and properties

QString TAttachTitleAttribute::Load(TTnefReader& reader)
{
    const QString title = reader.ReadString();
    // The title consumed the whole attribute, so the reader is at its end and the checksum check
    // runs.
    reader.ValidateChecksum();
    return title;
}

void TAttachDataAttribute::Load(TTnefReader& reader, QIODevice* content)
{
    // The file data goes to content unchanged. No checksum check follows, and NextAttribute moves
    // past the stored sum.
    reader.ReadBytes(content, reader.AttributeLength());
}

bool TAttachDataProperty::isComInterfaceId(const QByteArray& head)
{
    static const QByteArray tail = QByteArray::fromHex("00000000C000000000000046");
    // Only the last twelve bytes are compared, so the first four may hold any value.
    return head.size() == 16 && head.mid(4) == tail;
}

QUuid TAttachDataProperty::Load(TTnefPropertyReader& properties, QIODevice* content)
{
    if (!properties.NextValue())
        return {};
    // The attached file is written as long as it is: the padding to four
    // bytes that follows the value is not part of it.
    // An embedded object's value starts with its interface id; a plain
    // file's value is the file itself. Only the interface ids of COM
    // (xxxxxxxx-0000-0000-C000-000000000046, little-endian on disk) are taken
    // off: real winmail.dat files hold .doc and .pdf files here whose first
    // bytes are content.
    const qint64 length = properties.ValueDataLength();
    // A value shorter than an id is written out whole.
    if (length < 16) {
        properties.ReadBytes(content, length);
        return {};
    }
    const QByteArray head = properties.ReadBytes(16);
    if (isComInterfaceId(head)) {
        properties.ReadBytes(content, length - 16);
        return QUuid::fromRfc4122(head);
    }
    // The 16 bytes read as a possible id belong to the file, so they are written back first.
    content->write(head);
    properties.ReadBytes(content, length - 16);
    return {};
}

QString TAttachStringProperty::Load(TTnefPropertyReader& properties)
{
    // Gives an empty QString when the property has no values.
    return properties.NextValue() ? properties.ReadStringValue() : QString();
}

void TAttachStreamProperty::Load(TTnefPropertyReader& properties, QIODevice* content)
{
    // ValueLength is the padded length, so a variable value is copied together with its padding.
    if (properties.NextValue())
        properties.ReadBytes(content, properties.ValueLength());
}
