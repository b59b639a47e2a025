#pragma once

#include <QString>
#include <Qt>

// The archive list's small rules.
namespace ListRules {

// Font steps of the grid: above 10 by a tenth (integer part), else by one.
int shrinkFontSize(int size);
int enlargeFontSize(int size);

// A title click: a column the list is not sorted by sorts ascending, as
// users of every file manager and mail program expect; a second click on
// the sorted column turns its order over. sortedColumn -1: not sorted yet.
Qt::SortOrder nextSortOrder(int clickedColumn, int sortedColumn, Qt::SortOrder currentOrder);

} // namespace ListRules
