/*
 * Loads the list files from the application data folder into one StoredLists and saves them back.
 * Each file that existed but could not be read is recorded in unreadable, and save leaves that
 * file untouched. The SMTP pass-code file is only created when missing; it is never loaded or
 * saved here.
 */
#include "settings/StoredLists.h"

#include "settings/ListFiles.h"

#include <QDir>

StoredLists StoredLists::load(const QString& appDataFolder)
{
    const QDir dir(appDataFolder);
    StoredLists lists;
    bool failed = false;
    // note is called right after each load, so it reads the flag that load just left and records
    // that file's name.
    const auto note = [&](const QString& name) {
        if (failed)
            lists.unreadable << name;
    };
    lists.recipients = ListFiles::loadUtf8(dir.filePath(ListFileNames::MailAddressList), &failed);
    note(ListFileNames::MailAddressList);
    lists.rankNames = ListFiles::loadUtf8(dir.filePath(ListFileNames::RankNames), &failed);
    note(ListFileNames::RankNames);
    // The mask list alone is read with byte-order-mark detection; the other text lists are read as
    // UTF-8.
    lists.masks = ListFiles::loadDetectingBom(dir.filePath(ListFileNames::MaskList), &failed);
    note(ListFileNames::MaskList);
    lists.mailBodyRtf = ListFiles::loadBytes(dir.filePath(ListFileNames::MailBody), &failed);
    note(ListFileNames::MailBody);
    ListFiles::ensureFileExists(dir.filePath(ListFileNames::SMTPPassCode));
    return lists;
}

void StoredLists::save(const QString& appDataFolder) const
{
    const QDir dir(appDataFolder);
    // A name in unreadable blocks its save, so a list that loaded empty through a read error
    // cannot overwrite the file.
    const auto writable = [this](const QString& name) { return !unreadable.contains(name); };
    if (writable(ListFileNames::RankNames))
        ListFiles::saveUtf8(dir.filePath(ListFileNames::RankNames), rankNames);
    if (writable(ListFileNames::MaskList))
        ListFiles::saveUtf8(dir.filePath(ListFileNames::MaskList), masks);
    // The address list alone is written with CRLF line ends; the other lists use saveUtf8's
    // default.
    if (writable(ListFileNames::MailAddressList))
        ListFiles::saveUtf8(dir.filePath(ListFileNames::MailAddressList), recipients, "\r\n");
    if (writable(ListFileNames::MailBody))
        ListFiles::saveBytes(dir.filePath(ListFileNames::MailBody), mailBodyRtf);
}
