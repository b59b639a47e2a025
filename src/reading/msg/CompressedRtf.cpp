/*
 * Reads and writes the compressed RTF stream. Its 16-byte header holds the little-endian
 * compressed size, raw size and type. For LZFu a series of runs follows, each a control byte whose
 * bits, lowest first, mark the next eight items as a literal byte (0) or a two-byte dictionary
 * reference (1). Both directions share a 4096-byte circular dictionary, which initialDictionary
 * starts from the same prebuffer, and every output byte is also written at the dictionary's write
 * position. compress and decompress must therefore agree on the reference layout and the end
 * marker.
 */
#include "reading/msg/CompressedRtf.h"

#include <QtEndian>

namespace CompressedRtf {

namespace {

constexpr quint32 kCompressed = 0x75465A4C;   // "LZFu"
constexpr quint32 kUncompressed = 0x414C454D; // "MELA"
constexpr int kDictionarySize = 4096;

// The dictionary's initial content, as [MS-OXRTFCP] defines it.
const QByteArray& prebuffer()
{
    static const QByteArray text(
        "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern \\fscript "
        "\\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0\\blue0\r\n\\par "
        "\\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx");
    return text;
}

// The dictionary as both sides start it; the position where writing starts.
int initialDictionary(char (&dictionary)[kDictionarySize])
{
    // The rest after the prebuffer is zeroed, so a reference into unwritten space reads NUL bytes
    // on both sides alike. The returned size is where the first new byte goes.
    const QByteArray& initial = prebuffer();
    std::memcpy(dictionary, initial.constData(), size_t(initial.size()));
    std::memset(dictionary + initial.size(), 0, size_t(kDictionarySize - initial.size()));
    return int(initial.size());
}

// The three fields sit at offsets 0, 4 and 8; the last four bytes stay zero.
QByteArray header(quint32 compressedSize, quint32 rawSize, quint32 type)
{
    QByteArray h(16, '\0');
    qToLittleEndian(compressedSize, h.data());
    qToLittleEndian(rawSize, h.data() + 4);
    qToLittleEndian(type, h.data() + 8);
    return h;
}

} // namespace

std::optional<QByteArray> decompress(const QByteArray& data)
{
    if (data.size() < 16)
        return std::nullopt;
    const quint32 compressedSize = qFromLittleEndian<quint32>(data.constData());
    const quint32 rawSize = qFromLittleEndian<quint32>(data.constData() + 4);
    const quint32 type = qFromLittleEndian<quint32>(data.constData() + 8);
    // compressedSize counts the header's last 12 bytes too.
    const qsizetype end = qMin<qsizetype>(data.size(), qsizetype(compressedSize) + 4);
    // For MELA the body is copied as it is, at most rawSize bytes and never past end.
    if (type == kUncompressed)
        return data.mid(16, qMin<qsizetype>(rawSize, end - 16));
    // An end below 16 means compressedSize is under 12, too small for even the header bytes it
    // counts.
    if (type != kCompressed || end < 16)
        return std::nullopt;

    char dictionary[kDictionarySize];
    int write = initialDictionary(dictionary);
    QByteArray out;
    // The size the header promises is a hint only: it may lie.
    out.reserve(qsizetype(qMin<quint32>(rawSize, 64u * 1024 * 1024)));
    qsizetype at = 16;
    while (at < end) {
        const quint8 control = quint8(data.at(at++));
        for (int bit = 0; bit < 8; ++bit) {
            // Data that runs out between items is taken as the end of the text, not as damage;
            // only a reference cut in half counts as damage.
            if (at >= end)
                return out;
            if (!(control & (1 << bit))) {
                const char c = data.at(at++);
                out += c;
                dictionary[write] = c;
                write = (write + 1) % kDictionarySize;
                continue;
            }
            if (at + 1 >= end)
                return std::nullopt;
            // A reference is big-endian: the upper 12 bits are a dictionary offset and the lower 4
            // bits are the length minus 2. For example, 0x1234 copies 6 bytes from offset 0x123
            // (291).
            const quint16 reference = quint16((quint8(data.at(at)) << 8) | quint8(data.at(at + 1)));
            at += 2;
            const int offset = reference >> 4;
            const int length = (reference & 0x0f) + 2;
            if (offset == write)
                return out; // the end marker
            // Each byte is written back as soon as it is copied, so a reference that reaches the
            // write position repeats bytes it has just produced.
            for (int i = 0; i < length; ++i) {
                const char c = dictionary[(offset + i) % kDictionarySize];
                out += c;
                dictionary[write] = c;
                write = (write + 1) % kDictionarySize;
            }
        }
    }
    return out;
}

QByteArray storeUncompressed(const QByteArray& rtf)
{
    return header(quint32(rtf.size() + 12), quint32(rtf.size()), kUncompressed) + rtf;
}

QByteArray compress(const QByteArray& rtf)
{
    // A simple encoder: a reference wherever the dictionary holds the next
    // bytes (at least 3 of them), a literal otherwise; then the end marker.
    char dictionary[kDictionarySize];
    int write = initialDictionary(dictionary);
    QByteArray body;
    qsizetype at = 0;
    bool ended = false;
    while (!ended) {
        quint8 control = 0;
        QByteArray run;
        for (int bit = 0; bit < 8; ++bit) {
            // Once the input is used up, the end marker is written: a reference whose offset is
            // the current write position, which decompress stops at. Its length nibble is 0.
            if (at >= rtf.size()) {
                control |= quint8(1 << bit);
                run += char(write >> 4);
                run += char((write & 0x0f) << 4);
                ended = true;
                break;
            }
            int bestOffset = -1;
            int bestLength = 0;
            // Every one of the 4096 offsets is tried. A match stops at 17 bytes, the most a 4-bit
            // length plus 2 can express, and never runs over the write position.
            for (int offset = 0; offset < kDictionarySize; ++offset) {
                int length = 0;
                while (length < 17 && at + length < rtf.size()
                       && dictionary[(offset + length) % kDictionarySize] == rtf.at(at + length)
                       && (offset + length) % kDictionarySize != write)
                    ++length;
                // An offset equal to write is skipped, since decompress would read it as the end
                // marker.
                if (length > bestLength && offset != write) {
                    bestLength = length;
                    bestOffset = offset;
                }
            }
            // A two-byte reference pays only from 3 bytes on; shorter matches go out as literals.
            if (bestLength >= 3) {
                control |= quint8(1 << bit);
                // For example, 5 bytes at offset 300 give (300 << 4) | 3 = 0x12C3.
                const quint16 reference = quint16((bestOffset << 4) | (bestLength - 2));
                run += char(reference >> 8);
                run += char(reference & 0xff);
                for (int i = 0; i < bestLength; ++i) {
                    dictionary[write] = rtf.at(at + i);
                    write = (write + 1) % kDictionarySize;
                }
                at += bestLength;
            } else {
                run += rtf.at(at);
                dictionary[write] = rtf.at(at);
                write = (write + 1) % kDictionarySize;
                ++at;
            }
        }
        body += char(control);
        body += run;
    }
    // compressedSize counts the 12 header bytes after itself, matching the +4 that decompress adds
    // back.
    return header(quint32(body.size() + 12), quint32(rtf.size()), kCompressed) + body;
}

} // namespace CompressedRtf
