#include "reading/pgp/GpgProgram.h"

#include "settings/ParameterTable.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace GpgProgram {

QString usablePath(const QString& configured)
{
    if (ParameterTable::isUnset(configured))
        return {};
    const QString path = configured.trimmed();
    return QFileInfo(path).isFile() ? path : QString();
}

QString usablePath(const ParameterTable& parameters)
{
    return usablePath(parameters.value(QStringLiteral("GPGPath")));
}

QStringList decryptArguments(const QString& output, const QString& input)
{
    return {QStringLiteral("--output"), output, QStringLiteral("--quiet"), QStringLiteral("--decrypt"), input};
}

QString installedPath()
{
    for (const char* name : {"gpg", "gpg2"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace GpgProgram
