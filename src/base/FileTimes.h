#pragma once

#include <QString>

// A work copy keeps its original's modification time: a message without a
// date of its own is filed under it, and the same file opened again must
// give the same date.
bool copyModificationTime(const QString& from, const QString& to);
