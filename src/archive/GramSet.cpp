#include "archive/GramSet.h"

namespace {

constexpr qsizetype kFirstSize = 1024;
// A table grown past this for a long document is let go at the next, so
// that one large attachment does not hold megabytes for good.
constexpr qsizetype kKeptSize = 1 << 16;

qsizetype slotOf(quint32 gram, qsizetype mask)
{
    return qsizetype((gram * 2654435761u) ^ (gram >> 15)) & mask;
}

} // namespace

void GramSet::clear()
{
    m_count = 0;
    if (m_keys.size() > kKeptSize) {
        m_keys.clear();
        m_marks.clear();
        m_keys.squeeze();
        m_marks.squeeze();
    }
    if (m_keys.isEmpty()) {
        m_keys.resize(kFirstSize);
        m_marks.fill(0, kFirstSize);
    }
    if (++m_generation == 0) { // wrapped: no slot may look filled
        m_marks.fill(0);
        m_generation = 1;
    }
}

bool GramSet::insert(quint32 gram)
{
    if (m_generation == 0)
        clear();
    if ((m_count + 1) * 2 > m_keys.size())
        grow();
    const qsizetype mask = m_keys.size() - 1;
    for (qsizetype slot = slotOf(gram, mask);; slot = (slot + 1) & mask) {
        if (m_marks.at(slot) != m_generation) {
            m_keys[slot] = gram;
            m_marks[slot] = m_generation;
            ++m_count;
            return true;
        }
        if (m_keys.at(slot) == gram)
            return false;
    }
}

void GramSet::grow()
{
    QList<quint32> kept;
    kept.reserve(m_count);
    for (qsizetype slot = 0; slot < m_keys.size(); ++slot) {
        if (m_marks.at(slot) == m_generation)
            kept.append(m_keys.at(slot));
    }
    const qsizetype size = m_keys.size() * 2;
    m_keys.resize(size);
    m_marks.fill(0, size);
    m_generation = 1;
    m_count = 0;
    for (const quint32 gram : kept)
        insert(gram);
}
