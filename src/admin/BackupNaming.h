#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The names the backup gives its copies, and which files it takes.
namespace BackupNaming {

// The separator of each item of "区切り文字：": "_", "-", " ", none.
QString separator(int index);

struct Options
{
    QString label;       // "識別文字："
    bool header = false; // label and separator in front
    bool footer = false; // separator and date before the extension
    QString separator = QStringLiteral("_");
    QDate date;
};

// The decorated name: "【完了】_mail_20240105.fdb".
QString backupName(const QString& name, const Options& options);

// A name that already begins with the label is not copied again. An empty
// label skips nothing: it would otherwise skip every file and report each
// as done.
bool skippedByLabel(const QString& name, const QString& label);

// The file masks ("*.*", "*.fdb"): only a name's last four characters count.
bool MatchFileMask(const QString& fileName, const QStringList& maskLines);

} // namespace BackupNaming
