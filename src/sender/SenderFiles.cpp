/*
 * Picks the folder the load and save dialogs open in, and adds a default extension to a chosen
 * name that has none.
 */
#include "sender/SenderFiles.h"

#include <QFileInfo>

namespace SenderFiles {

QString dialogFolder(const QString& ldPath, const QString& appDataFolder)
{
    if (!ldPath.isEmpty() && QFileInfo(ldPath).isDir())
        return ldPath;
    return appDataFolder + u'/';
}

QString withDefaultExtension(const QString& path, const QString& extension)
{
    // "list" with "txt" becomes "list.txt"; "list.csv" is left as it is.
    return QFileInfo(path).suffix().isEmpty() ? path + u'.' + extension : path;
}

} // namespace SenderFiles
