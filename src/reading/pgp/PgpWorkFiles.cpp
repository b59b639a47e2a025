#include "reading/pgp/PgpWorkFiles.h"

#include "base/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

PgpWorkFiles PgpWorkFiles::forAttachment(const QString& workFolder, const QString& caption)
{
    QDir().mkpath(workFolder);
    const QString safe = safeFileName(caption);
    const QString base = QFileInfo(safe).suffix().isEmpty() ? safe : QFileInfo(safe).completeBaseName();
    return PgpWorkFiles{QDir(workFolder).filePath(safe),
                        safeChildPath(workFolder, QStringLiteral("Dcr_") + base + ".txt")};
}

PgpWorkFiles PgpWorkFiles::forMessage(const QString& workFolder)
{
    QDir().mkpath(workFolder);
    // The input is created here, exclusively, so its name is ours alone;
    // the output takes the same random part.
    QTemporaryFile input(QDir(workFolder).filePath(QStringLiteral("Pgp_XXXXXX.asc")));
    input.setAutoRemove(false);
    if (!input.open())
        return PgpWorkFiles{QDir(workFolder).filePath(QStringLiteral("Pgp_input.asc")),
                            QDir(workFolder).filePath(QStringLiteral("Dcr_input.txt"))};
    const QString name = QFileInfo(input.fileName()).completeBaseName().mid(4);
    return PgpWorkFiles{input.fileName(), QDir(workFolder).filePath(QStringLiteral("Dcr_") + name + ".txt")};
}

bool PgpWorkFiles::clearOutput() const
{
    // A link planted under the name goes too: GnuPG would write through it.
    const QFileInfo info(output);
    return (!info.exists() && !info.isSymLink()) || QFile::remove(output);
}

void PgpWorkFiles::removeBoth() const
{
    if (QFileInfo::exists(input))
        QFile::remove(input);
    if (QFileInfo::exists(output))
        QFile::remove(output);
}
