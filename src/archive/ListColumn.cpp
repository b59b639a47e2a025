#include "archive/ListColumn.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <thread>

namespace {

// Ranking a million texts took two seconds on one core: from this many
// texts, each half is sorted on a thread of its own (each with a collator
// of its own: one is not to be shared between threads), then the halves
// are merged.
constexpr qsizetype kSortedInHalves = 50000;

QCollator twinOf(const QCollator& collator)
{
    QCollator twin(collator.locale());
    twin.setCaseSensitivity(collator.caseSensitivity());
    twin.setNumericMode(collator.numericMode());
    twin.setIgnorePunctuation(collator.ignorePunctuation());
    return twin;
}

// Sorts order stably by the comparison makeLess() gives, a long order in
// halves at once; makeLess is called on each thread.
template <class MakeLess> void stableSortInHalves(QList<quint32>& order, const MakeLess& makeLess)
{
    quint32* const first = order.data();
    quint32* const last = first + order.size();
    const auto less = makeLess();
    if (order.size() < kSortedInHalves) {
        std::stable_sort(first, last, less);
        return;
    }
    quint32* const middle = first + order.size() / 2;
    std::thread other([&] { std::stable_sort(first, middle, makeLess()); });
    std::stable_sort(middle, last, less);
    other.join();
    std::inplace_merge(first, middle, last, less);
}

} // namespace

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
    const auto keysOf = [this](const QCollator& c, quint32 from, quint32 to) {
        QList<QCollatorSortKey> keys;
        keys.reserve(to - from);
        for (quint32 i = from; i < to; ++i)
            keys.append(c.sortKey(text(i).toString()));
        return keys;
    };
    const auto count = quint32(m_texts.size());
    QList<QCollatorSortKey> keys;
    if (count < kSortedInHalves) {
        keys = keysOf(collator, 0, count);
    } else {
        QList<QCollatorSortKey> upper;
        std::thread other([&] { upper = keysOf(twinOf(collator), count / 2, count); });
        keys = keysOf(collator, 0, count / 2);
        other.join();
        keys.append(upper);
    }
    QList<quint32> order(m_texts.size());
    std::iota(order.begin(), order.end(), 0);
    stableSortInHalves(
        order, [&keys] { return [&keys](quint32 a, quint32 b) { return keys.at(a).compare(keys.at(b)) < 0; }; });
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
    stableSortInHalves(order, [&] {
        return [this, own = twinOf(collator)](quint32 a, quint32 b) { return own.compare(text(a), text(b)) < 0; };
    });
    return placesAlong(order, collator);
}
