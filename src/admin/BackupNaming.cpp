/*
 * Derives backup file names from a source name, with an optional label prefix and an optional date
 * suffix placed before the extension. It also decides which names a label excludes and which names
 * the mask lines accept.
 */
#include "admin/BackupNaming.h"

namespace BackupNaming {

// Index 1 gives a hyphen, 2 a space and 3 nothing; any other index, such as 0, gives an
// underscore.
QString separator(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("-");
    case 2:
        return QStringLiteral(" ");
    case 3:
        return QString();
    default:
        return QStringLiteral("_");
    }
}

QString backupName(const QString& name, const Options& options)
{
    QString decorated = name;
    if (options.header)
        decorated = options.label + options.separator + decorated;
    if (options.footer) {
        // The extension: from the last dot after the last path separator.
        const qsizetype slash = qMax(decorated.lastIndexOf(u'/'), decorated.lastIndexOf(u'\\'));
        const qsizetype dot = decorated.lastIndexOf(u'.');
        const bool hasExtension = dot > slash;
        const QString extension = hasExtension ? decorated.mid(dot) : QString();
        const QString rest = hasExtension ? decorated.left(dot) : decorated;
        // Example: "data.fdb" with the label "BK" and separator "-" becomes "BK-data.fdb", then
        // "BK-data-" plus the eight date digits plus ".fdb".
        decorated = rest + options.separator + options.date.toString(QStringLiteral("yyyyMMdd")) + extension;
    }
    return decorated;
}

bool skippedByLabel(const QString& name, const QString& label)
{
    const QString trimmed = label.trimmed();
    // A label that is blank after trimming skips nothing; the prefix test is case-sensitive.
    return !trimmed.isEmpty() && name.startsWith(trimmed, Qt::CaseSensitive);
}

bool MatchFileMask(const QString& fileName, const QStringList& maskLines)
{
    const QString name = fileName.trimmed();
    for (const QString& line : maskLines) {
        const QString mask = line.trimmed();
        // A "*.*" line accepts every name at once, whatever the later lines are.
        if (mask.endsWith(QLatin1String("*.*")))
            return true;
        // Checks whether the mask's last four characters contain the name's last four: for
        // "*.fdb", ".fdb" contains ".FDB" ignoring case.
        if (mask.startsWith(QLatin1String("*.")) && mask.right(4).contains(name.right(4), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace BackupNaming
