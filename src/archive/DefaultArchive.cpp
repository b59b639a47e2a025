/*
 * Picks the archive used on a first start and, when neither settings folder exists yet, prepares
 * it: the archive under the data home is created or checked, the initial settings files are copied
 * into the individual folder, and that folder's config is pointed at the archive through the
 * embedded engine. When either folder already exists, only the config path is chosen. The returned
 * setup carries any error text and whether an archive or a config was created.
 */
#include "archive/DefaultArchive.h"

#include "archive/ArchiveTarget.h"
#include "archive/FirebirdClient.h"
#include "reading/pgp/GpgProgram.h"
#include "settings/IniFile.h"
#include "settings/ParameterTable.h"
#include "settings/SettingsFolders.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString defaultArchivePath()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative or unset XDG_DATA_HOME is ignored, so "data" falls back to ~/.local/share under
    // the home folder.
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/Brenvale/Ledgerbox/Tallowin.fdb"));
}

DefaultArchiveSetup ensureDefaultArchive(const SettingsFolders& folders, const QString& programFile)
{
    DefaultArchiveSetup setup;
    setup.archivePath = defaultArchivePath();
    // Either folder being present means settings already exist, so neither the archive nor the
    // config is touched.
    if (QFileInfo(folders.individual).isDir() || QFileInfo(folders.common).isDir()) {
        setup.configPath = configFilePath(folders.chooseAppDataFolder(), programFile);
        return setup; // the user's settings decide
    }

    if (!QFileInfo::exists(setup.archivePath)) {
        QDir().mkpath(QFileInfo(setup.archivePath).absolutePath());
        setup.error = createArchive(ArchiveTarget{QString(), setup.archivePath});
        if (!setup.error.isEmpty())
            return setup;
        setup.createdArchive = true;
    } else if (const QString wrong = checkArchive(ArchiveTarget{QString(), setup.archivePath}); !wrong.isEmpty()) {
        // Settings are not pointed at an archive that cannot be used.
        setup.error = QStringLiteral("既存のアーカイブを使えません: %1\r\n%2").arg(setup.archivePath, wrong);
        return setup;
    }

    // Any failure from here on leaves an archive already created but no config pointing to it.
    if (!QDir().mkpath(folders.individual)) {
        setup.error = QStringLiteral("設定フォルダーを作成できません: ") + folders.individual;
        return setup;
    }
    // Only plain and hidden files are copied, not subfolders.
    const QFileInfoList initialFiles = QDir(folders.initial).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : initialFiles)
        QFile::copy(file.filePath(), QDir(folders.individual).filePath(file.fileName()));

    setup.configPath = configFilePath(folders.individual, programFile);
    IniFile ini;
    ini.load(setup.configPath);
    // An empty host: the embedded engine, guarded by the lock file.
    ini.writeString(SettingsKeys::MailDB, QStringLiteral("Server"), QString());
    ini.writeString(SettingsKeys::MailDB, QStringLiteral("DBPath"), setup.archivePath);
    // A new user can decrypt OpenPGP mail at once with the GnuPG installed.
    const QString gpg = GpgProgram::installedPath();
    // GPGPath is set only when GnuPG is found and the value from the copied initial files is
    // unset, so a value given there is kept.
    if (!gpg.isEmpty()
        && ParameterTable::isUnset(ini.readString(SettingsKeys::Condition, QStringLiteral("GPGPath"), QString())))
        ini.writeString(SettingsKeys::Condition, QStringLiteral("GPGPath"), gpg);
    if (!ini.save(setup.configPath)) {
        setup.error = QStringLiteral("設定ファイルを書き込めません: ") + setup.configPath;
        return setup;
    }
    setup.createdConfig = true;
    return setup;
}
