/*
 * Decides which files may enter the backup's list and prepares its label box. individual grades
 * one file through a fixed order of checks and returns the first that applies, and statusText
 * turns most of those grades into a status message. bulk filters a whole list with the same file
 * tests but without the limit and duplicate checks. labelHistory and switches feed the label box
 * and decide which of its controls are enabled.
 */
#include "admin/BackupSelection.h"

#include <QDir>

namespace BackupSelection {

bool isHidden(const QFileInfo& file)
{
    return file.fileName().startsWith(u'.');
}

bool isSystem(const QFileInfo& file)
{
    // QFileInfo follows symlinks, so a link is judged by what it points to.
    return file.exists() && !file.isFile() && !file.isDir();
}

Check individual(const QFileInfo& file, const QStringList& selected)
{
    if (file.isDir())
        return Check::NotAFile;
    // A dangling symlink does not exist yet still passes here; it is not System, so it can end up
    // Selected.
    if (!file.exists() && !file.isSymLink())
        return Check::AttributeError;
    if (isSystem(file))
        return Check::System;
    if (isHidden(file))
        return Check::Hidden;
    // The limit comes before the duplicate check: with 1000 names chosen, even a name already in
    // the list reports Limit.
    if (selected.size() >= MaxSelected)
        return Check::Limit;
    if (selected.contains(file.fileName()))
        return Check::AlreadySelected;
    return Check::Selected;
}

QString statusText(Check check)
{
    switch (check) {
    case Check::AttributeError:
        return QStringLiteral("アトリビュートエラー");
    case Check::System:
        return QStringLiteral("システムファイル");
    case Check::Hidden:
        return QStringLiteral("非表示ファイル");
    case Check::AlreadySelected:
        return QStringLiteral("すでに選択されています");
    case Check::Selected:
        return QStringLiteral("選択されました");
    case Check::Limit:
    case Check::NotAFile:
        // These two return an empty text.
        break;
    }
    return {};
}

QStringList bulk(const QString& folder, const QStringList& names)
{
    QStringList chosen;
    for (const QString& name : names) {
        const QFileInfo file(QDir(folder).filePath(name));
        if (file.isFile() && !isHidden(file) && !isSystem(file))
            chosen << name;
    }
    return chosen;
}

QStringList defaultLabels()
{
    return {QStringLiteral("【完了】"), QStringLiteral("【重要】"), QStringLiteral("【保護】"), QString()};
}

PatternHistory labelHistory(const QStringList& stored, bool fileExists)
{
    PatternHistory history;
    history.entries = fileExists ? stored : defaultLabels();
    // Trims first, then removes every "＿", "_" and half-width space: "  a_b c " becomes "abc".
    history.typedForm = [](const QString& text) {
        QString typed = text.trimmed();
        typed.remove(u'＿');
        typed.remove(u'_');
        typed.remove(u' ');
        return typed;
    };
    return history;
}

Switches switches(bool header, bool footer)
{
    // The separator serves either decoration: header off and footer on gives {false, true, true}.
    return Switches{header, header || footer, footer};
}

} // namespace BackupSelection
