#include "reading/msg/CompoundFileShape.h"
#include "reading/msg/MsgTexts.h"

#include <QList>
#include <QtEndian>

#include <vector>

// Written by hand from the compound file format ([MS-CFB]): libgsf offers
// no way to bound its own directory reader.
namespace CompoundFileShape {
namespace {

constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kMaxRegularSector = 0xFFFFFFFA;
constexpr int kHeaderSize = 512;
constexpr int kEntrySize = 128;

class Reader
{
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    { }

    bool readHeader()
    {
        static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        if (m_bytes.size() < kHeaderSize || !m_bytes.startsWith(QByteArray::fromRawData(signature, 8)))
            return false;
        const quint16 shift = u16(0x1E);
        if (shift != 9 && shift != 12)
            return false;
        m_sectorSize = 1 << shift;
        m_sectorCount = (m_bytes.size() - kHeaderSize + m_sectorSize - 1) / m_sectorSize;
        return readFat();
    }

    // The directory's sectors in order; empty when the chain is broken.
    std::vector<quint32> directorySectors() const
    {
        std::vector<quint32> sectors;
        for (quint32 s = u32(0x30); s != kEndOfChain; s = next(s)) {
            if (s > kMaxRegularSector || s >= quint32(m_sectorCount) || sectors.size() > size_t(m_sectorCount))
                return {}; // a loop, or a sector beyond the file
            sectors.push_back(s);
        }
        return sectors;
    }

    int entriesPerSector() const { return m_sectorSize / kEntrySize; }

    // An entry's field at offset, or kNoStream where the file ends.
    quint32 entryField(const std::vector<quint32>& sectors, quint32 entry, int offset) const
    {
        const size_t index = entry / quint32(entriesPerSector());
        if (index >= sectors.size())
            return kNoStream;
        return u32(sectorOffset(sectors[index]) + qsizetype(entry % quint32(entriesPerSector())) * kEntrySize + offset);
    }

private:
    quint16 u16(qsizetype at) const
    {
        return at + 2 <= m_bytes.size() ? qFromLittleEndian<quint16>(m_bytes.constData() + at) : 0;
    }
    quint32 u32(qsizetype at) const
    {
        return at + 4 <= m_bytes.size() ? qFromLittleEndian<quint32>(m_bytes.constData() + at) : kNoStream;
    }
    qsizetype sectorOffset(quint32 sector) const { return kHeaderSize + qsizetype(sector) * m_sectorSize; }

    quint32 next(quint32 sector) const
    {
        const quint32 perSector = quint32(m_sectorSize / 4);
        const quint32 fatIndex = sector / perSector;
        if (fatIndex >= quint32(m_fatSectors.size()))
            return kNoStream;
        return u32(sectorOffset(m_fatSectors[fatIndex]) + qsizetype(sector % perSector) * 4);
    }

    // The FAT's own sectors: 109 named in the header, the rest in the DIFAT chain.
    bool readFat()
    {
        const quint32 fatCount = u32(0x2C);
        if (fatCount > quint32(m_sectorCount))
            return false;
        for (int i = 0; i < 109 && m_fatSectors.size() < fatCount; ++i)
            m_fatSectors.push_back(u32(0x4C + i * 4));
        const quint32 perDifat = quint32(m_sectorSize / 4) - 1;
        quint32 difat = u32(0x44);
        for (int hops = 0; m_fatSectors.size() < fatCount && difat <= kMaxRegularSector; ++hops) {
            if (hops > m_sectorCount)
                return false;
            for (quint32 i = 0; i < perDifat && m_fatSectors.size() < fatCount; ++i)
                m_fatSectors.push_back(u32(sectorOffset(difat) + qsizetype(i) * 4));
            difat = u32(sectorOffset(difat) + qsizetype(perDifat) * 4);
        }
        return true;
    }

    const QByteArray& m_bytes;
    int m_sectorSize = 512;
    int m_sectorCount = 0;
    std::vector<quint32> m_fatSectors;
};

} // namespace

QString refusal(const QByteArray& bytes)
{
    Reader reader(bytes);
    if (!reader.readHeader())
        return {};
    const std::vector<quint32> sectors = reader.directorySectors();
    if (sectors.empty())
        return {};
    const qint64 entries = qint64(sectors.size()) * reader.entriesPerSector();
    if (entries > kMaxEntries)
        return MsgTexts::kTooManyEntries.arg(entries);
    // The longest path of left, right and child links from the root: the
    // depth libgsf's recursion would reach. A link back to an entry on the
    // way is a loop.
    struct Step
    {
        quint32 entry;
        int depth;
    };
    std::vector<Step> stack{{0, 1}};
    std::vector<bool> seen(size_t(entries), false);
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        if (step.entry >= quint32(entries))
            continue; // libgsf checks links beyond the directory itself
        if (seen[step.entry])
            return MsgTexts::kEntriesLoop;
        seen[step.entry] = true;
        if (step.depth > kMaxDepth)
            return MsgTexts::kEntriesTooDeep;
        for (const int link : {0x44, 0x48, 0x4C}) {
            const quint32 to = reader.entryField(sectors, step.entry, link);
            if (to != kNoStream)
                stack.push_back({to, step.depth + 1});
        }
    }
    return {};
}

} // namespace CompoundFileShape
