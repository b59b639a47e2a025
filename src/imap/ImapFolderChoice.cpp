/*
 * Builds the dialog's folder list from the server's LIST folders and the account's kept names.
 * Unselectable folders are dropped, the rest get a caption from purpose(), and kept names the
 * server did not list are appended as missing.
 */
#include "imap/ImapFolderChoice.h"

#include "imap/ImapArchive.h"
#include "imap/ImapTexts.h"

#include <algorithm>

namespace ImapFolderChoice {

namespace {

// What a folder is for, beside its name, when the server says so.
QString purpose(const ImapData::Folder& folder)
{
    // INBOX is named by its name alone, before any special-use flag is consulted.
    if (folder.name.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("受信トレイ");
    static const QList<std::pair<const char*, const char*>> uses{
        {"\\Sent", "送信済み"},      {"\\Trash", "ごみ箱"},       {"\\Junk", "迷惑メール"},   {"\\Drafts", "下書き"},
        {"\\Archive", "アーカイブ"}, {"\\All", "すべてのメール"}, {"\\Flagged", "スター付き"}};
    const QString use = folder.specialUse();
    for (const auto& [flag, caption] : uses) {
        if (use.compare(QLatin1String(flag), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(caption);
    }
    return QString();
}

} // namespace

QList<Choice> choices(const QList<ImapData::Folder>& folders, const QStringList& kept)
{
    QList<ImapData::Folder> ordered = folders;
    // stable_partition moves INBOX to the front and keeps every other folder in the server's
    // order.
    std::stable_partition(ordered.begin(), ordered.end(), [](const ImapData::Folder& f) {
        return f.name.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0;
    });
    QList<Choice> out;
    QStringList shown;
    for (const ImapData::Folder& folder : std::as_const(ordered)) {
        if (!folder.selectable())
            continue;
        const QString use = purpose(folder);
        const QString caption = use.isEmpty() ? folder.name : QStringLiteral("%1 (%2)").arg(folder.name, use);
        // With no kept folders, the archive's default choice decides; otherwise a folder is ticked
        // only if its exact name is kept.
        const bool ticked = kept.isEmpty() ? ImapArchive::chosenByDefault(folder) : kept.contains(folder.name);
        out.append({folder.name, caption, ticked, false});
        shown << folder.name;
    }
    for (const QString& name : kept) {
        if (!shown.contains(name))
            out.append({name, ImapTexts::kMissingFolderCaption.arg(name), true, true});
    }
    return out;
}

} // namespace ImapFolderChoice
