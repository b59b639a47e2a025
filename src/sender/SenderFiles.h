#pragma once

#include <QString>

// The load and save dialogs of the recipient list and the body share one
// folder, LData_Path (stored as LDPath).
namespace SenderFiles {

// LData_Path when it names a folder, else the application data folder.
QString dialogFolder(const QString& ldPath, const QString& appDataFolder);
// The dialogs' default extension, added to a name that has none.
QString withDefaultExtension(const QString& path, const QString& extension);

} // namespace SenderFiles
