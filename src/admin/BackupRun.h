#pragma once

#include "admin/BackupNaming.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDm_Ldb;

// "バックアップ実行": the chosen names copied from the folder the browser
// shows into the backup folder under their decorated names.
namespace BackupRun {

struct Input
{
    QString sourceFolder;
    QString backupFolder;
    QStringList before; // the names chosen
    BackupNaming::Options naming;
    TDm_Ldb* archive = nullptr; // the archive in use, copied consistently
    // "同一ファイルが存在します、上書きしますか？": true to replace.
    std::function<bool(const QString& target)> askOverwrite;
    // After each position: (position + 1, count).
    std::function<void(int done, int count)> progress;
    // Between blocks of a copy: 中止 ends the run, leaving nothing under
    // the name of the copy it cut short.
    std::function<bool()> stopRequested;
    // After each block: the bytes of all the copies so far.
    std::function<void(qint64 bytes)> copiedBytes;
};

struct Outcome
{
    QString refused;       // why the run did not start
    QStringList remaining; // the names not copied
    QStringList after;     // the new names of those copied
    QStringList errors;    // copies that failed, with the reason
    bool interrupted = false;
};

// Refused without a backup folder, or with the source folder itself.
Outcome run(const Input& input);

// Before a run (the worker's copies ask nobody): the targets that exist
// already and will be asked about, the bytes to copy, and whether a file
// (the archive in use) is among those chosen.
QStringList existingTargets(const Input& input);
qint64 bytesToCopy(const Input& input);
bool copiesFile(const Input& input, const QString& path);

QString progressText(int done, int count);

inline const QString kNoBackupFolder = QStringLiteral("Backup先のフォルダーを選択してください");
inline const QString kSameFolder
    = QStringLiteral("Backup先が元のフォルダーと同じです\r\n別のフォルダーを選択してください");
inline const QString kOverwriteQuestion = QStringLiteral("同一ファイルが存在します、上書きしますか？");

} // namespace BackupRun
