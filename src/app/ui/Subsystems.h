#pragma once

#include "platform/Shell.h"

#include <memory>

class ArchiveController;
class ArchiveListController;
class BackupController;
class DatabaseSetupController;
class ExportDeletionController;
class ImapArchiveController;
class MailboxImportController;
class OutlookController;
class PgpController;
class ReadingController;
class RegistrationController;
class SearchController;
class SenderController;
class TFrmQuillet;
class TnefController;

// What a test puts in place of the desktop: how attachments are opened.
struct SubsystemDoubles
{
    std::unique_ptr<Shell> shell; // null: the desktop's own
};

// The controllers attached to a window; those after the reading ones are
// null when creation stopped (help shown, termination asked).
struct Subsystems
{
    ReadingController* reading = nullptr;
    TnefController* tnef = nullptr;
    PgpController* pgp = nullptr;
    OutlookController* outlook = nullptr;
    ArchiveController* archive = nullptr;
    ArchiveListController* list = nullptr;
    SearchController* search = nullptr;
    DatabaseSetupController* databaseSetup = nullptr;
    BackupController* backup = nullptr;
    SenderController* sender = nullptr;
    ExportDeletionController* exportDeletion = nullptr;
    RegistrationController* registration = nullptr;
    MailboxImportController* mailboxImport = nullptr;
    ImapArchiveController* imapArchive = nullptr;
};

// Attaches the subsystems' controllers to a new main window and joins
// them, in the order the program starts them: reading (with TNEF, OpenPGP
// and Outlook), then — unless creation stopped — the archive, which
// connects at once, with its list, search, setup, backup, sender, export
// and registration commands.
Subsystems attachSubsystems(TFrmQuillet& window, SubsystemDoubles doubles = {});
