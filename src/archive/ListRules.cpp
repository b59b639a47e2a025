/*
 * Stateless helpers for the grid's font steps and the sort order a column-title click gives.
 */
#include "archive/ListRules.h"

namespace ListRules {

int shrinkFontSize(int size)
{
    // 20 shrinks to 18, the integer part of 18.0, while 10 and below drop by one.
    return size > 10 ? int(size * 0.9) : size - 1;
}

int enlargeFontSize(int size)
{
    return size >= 10 ? int(size * 1.1) : size + 1;
}

Qt::SortOrder nextSortOrder(int clickedColumn, int sortedColumn, Qt::SortOrder currentOrder)
{
    if (clickedColumn != sortedColumn)
        return Qt::AscendingOrder;
    return currentOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
}

} // namespace ListRules
