#pragma once

#include "archive/SearchHistory.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

// Which files the backup takes into its list, and its label box.
namespace BackupSelection {

constexpr int MaxSelected = 1000;

// Hidden on Linux: a name starting with a dot. "System": anything that is
// not a regular file (a socket, a device, a pipe).
bool isHidden(const QFileInfo& file);
bool isSystem(const QFileInfo& file);

enum class Check { AttributeError, System, Hidden, Limit, AlreadySelected, Selected, NotAFile };
// "個別選択" of one file, against the names already chosen.
Check individual(const QFileInfo& file, const QStringList& selected);
QString statusText(Check check);

// "一括選択": every existing regular, visible file of the names, in order.
QStringList bulk(const QString& folder, const QStringList& names);

// The label box's history: Enter and a double click drop "＿", "_" and
// blanks from the trimmed text; without a file the items are the defaults.
PatternHistory labelHistory(const QStringList& stored, bool fileExists);
QStringList defaultLabels();

// Which controls the two switches enable.
struct Switches
{
    bool label = false;
    bool separator = false;
    bool date = false;
};
Switches switches(bool header, bool footer);

} // namespace BackupSelection
