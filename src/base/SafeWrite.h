#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

// Writes bytes to a file in a folder that others may share: the bytes go
// into a new temporary file beside the target (created exclusively), which
// then takes the target's name. A symbolic link planted under that name is
// replaced, never followed, so nothing is written outside the folder; a
// reader never sees half a file. QSaveFile is not used because it writes
// through a link to its target.
bool writeFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// The same for a file only its owner may read (stored passwords): the
// bytes are never readable by others, not even before the rename.
bool writePrivateFileReplacing(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Why a write to the file failed, in the system's words ("No space left on
// device"): QFile itself says "Unknown error" for a short write.
QString writeFailure(const QFileDevice& file);

// The same, but a file already there is never replaced: the bytes take the
// first free name of "name.ext", "name (2).ext", "name (3).ext", ...
// written: the path they took.
bool writeFileKeepingOthers(const QString& path, const QByteArray& bytes, QString* written, QString* error = nullptr);
