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
                    const BackupCopy::Result r = BackupCopy::copy(source, target, true, input.archive);
                    copied = r.ok;
                    if (!r.ok)
                        outcome.errors << name + QStringLiteral(": ") + r.error;
                }
            } else {
                const BackupCopy::Result r = BackupCopy::copy(source, target, false, input.archive);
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
    }
    return outcome;
}

} // namespace BackupRun
