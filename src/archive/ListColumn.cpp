#include "archive/ListColumn.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

void ListColumn::clear()
{
    m_blocks.clear();
    m_texts.clear();
    m_ofRecord.clear();
    m_lookup.clear();
    m_sharing = true;
}

QStringView ListColumn::text(quint32 index) const
{
    const Span& span = m_texts.at(index);
    return QStringView(m_blocks.at(span.block)).mid(span.offset, span.length);
}

quint32 ListColumn::store(QStringView text)
{
    // The columns hold at most a few hundred characters; the cut only keeps
    // a span's length within its 16 bits.
    text = text.left(0xffff);
    if (m_blocks.isEmpty()
        || (m_blocks.constLast().size() + text.size() > kBlockChars && !m_blocks.constLast().isEmpty())) {
        QString block;
        block.reserve(std::max(kBlockChars, text.size()));
        m_blocks.append(block);
    }
    QString& block = m_blocks.last();
    Span span;
    span.block = quint32(m_blocks.size() - 1);
    span.offset = quint16(block.size());
    span.length = quint16(text.size());
    block.append(text); // within the reserve: the views of earlier texts stay valid
    m_texts.append(span);
    return quint32(m_texts.size() - 1);
}

void ListColumn::append(QStringView value)
{
    if (!m_sharing) {
        m_ofRecord.append(store(value));
        return;
    }
    const auto found = m_lookup.constFind(value);
    if (found != m_lookup.cend()) {
        m_ofRecord.append(found.value());
        return;
    }
    const quint32 index = store(value);
    m_lookup.insert(text(index), index);
    m_ofRecord.append(index);
    // A column of mostly distinct texts (the message ID, the subject) gains
    // nothing from the lookup but its memory.
    if (m_ofRecord.size() == 4096 && m_texts.size() > m_ofRecord.size() / 2) {
        m_sharing = false;
        m_lookup = {};
    }
}

void ListColumn::finishLoading()
{
    m_lookup = {};
    m_texts.squeeze();
    m_ofRecord.squeeze();
    if (!m_blocks.isEmpty())
        m_blocks.last().squeeze();
}

// The distinct texts ordered by the collator's sort keys, which are quicker
// to compare than the texts; empty in the C locale, whose compare() ignores
// the case Qt's POSIX keys keep.
QList<quint32> ListColumn::orderByKeys(const QCollator& collator) const
{
    if (collator.locale().language() == QLocale::C)
        return {};
    QList<QCollatorSortKey> keys;
    keys.reserve(m_texts.size());
    for (quint32 i = 0; i < quint32(m_texts.size()); ++i)
        keys.append(collator.sortKey(text(i).toString()));
    QList<quint32> order(m_texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return keys.at(a).compare(keys.at(b)) < 0; });
    return order;
}

// Places along an order the collator agrees with; empty when it does not
// (a key order compare() finds two texts out of).
QList<quint32> ListColumn::placesAlong(const QList<quint32>& order, const QCollator& collator) const
{
    QList<quint32> rank(m_texts.size());
    quint32 place = 0;
    for (qsizetype i = 0; i < order.size(); ++i) {
        const int c = i == 0 ? 0 : collator.compare(text(order.at(i - 1)), text(order.at(i)));
        if (c > 0)
            return {};
        if (c < 0)
            ++place;
        rank[order.at(i)] = place;
    }
    return rank;
}

QList<quint32> ListColumn::ranks(const QCollator& collator) const
{
    const QList<quint32> byKeys = orderByKeys(collator);
    if (!byKeys.isEmpty()) {
        const QList<quint32> rank = placesAlong(byKeys, collator);
        if (rank.size() == m_texts.size())
            return rank;
    }
    QList<quint32> order(m_texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](quint32 a, quint32 b) { return collator.compare(text(a), text(b)) < 0; });
    return placesAlong(order, collator);
}
