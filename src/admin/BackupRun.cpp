#include "admin/BackupRun.h"

#include "admin/BackupCopy.h"

#include <QDir>
#include <QFileInfo>

namespace BackupRun {

QString progressText(int done, int count)
{
    return QStringLiteral("【%1/%2件】　処理しました").arg(done).arg(count);
}

Outcome run(const Input& input)
{
    Outcome outcome;
    outcome.remaining = input.before;
    if (input.backupFolder.trimmed().isEmpty() || !QFileInfo(input.backupFolder).isDir()) {
        outcome.refused = kNoBackupFolder;
        return outcome;
    }
    if (QFileInfo(input.backupFolder).canonicalFilePath() == QFileInfo(input.sourceFolder).canonicalFilePath()) {
        outcome.refused = kSameFolder;
        return outcome;
    }
    const int count = int(input.before.size());
    int i = 0;
    qint64 bytesBefore = 0; // of the copies made before this one
    const auto copyOne = [&](const QString& source, const QString& target, bool overwrite) {
        const BackupCopy::Result r
            = BackupCopy::copy(source, target, overwrite, input.archive, {}, input.stopRequested, [&](qint64 bytes) {
                  if (input.copiedBytes)
                      input.copiedBytes(bytesBefore + bytes);
              });
        bytesBefore += QFileInfo(source).size();
        outcome.interrupted = outcome.interrupted || r.interrupted;
        return r;
    };
    for (int p = 0; p < count; ++p) {
        const QString name = outcome.remaining.value(i).trimmed();
        const QString source = QDir(input.sourceFolder).filePath(name);
        if (!QFileInfo(source).isFile()) {
            ++i; // gone since it was chosen
            continue;
        }
        if (!BackupNaming::skippedByLabel(name, input.naming.label)) {
            const QString decorated = BackupNaming::backupName(name, input.naming);
            const QString target = QDir(input.backupFolder).filePath(decorated);
            bool copied = false;
            if (QFileInfo::exists(target)) {
                if (input.askOverwrite && input.askOverwrite(target)) {
                    const BackupCopy::Result r = copyOne(source, target, true);
                    copied = r.ok;
                    if (!r.ok)
                        outcome.errors << name + QStringLiteral(": ") + r.error;
                }
            } else {
                const BackupCopy::Result r = copyOne(source, target, false);
                copied = r.ok;
                if (!r.ok)
                    outcome.errors << name + QStringLiteral(": ") + r.error;
            }
            if (copied) {
                outcome.remaining.removeAt(i);
                outcome.after << decorated;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
        if (input.progress)
            input.progress(p + 1, count);
        if (outcome.interrupted)
            break;
    }
    return outcome;
}

} // namespace BackupRun
