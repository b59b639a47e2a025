#pragma once

#include <QList>
#include <QtGlobal>

// Sorts 64-bit keys by their bits from `lowBit` up, stably: keys equal in
// those bits keep their order. A least-significant-digit radix sort in
// 11-bit digits: the body index sorts a segment's millions of (bucket,
// gram, document) entries, where std::sort with a comparator spent a
// quarter of a second a merge.
void radixSortFromBit(QList<quint64>& keys, int lowBit);
