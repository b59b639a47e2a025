/*
 * Builds a window's controllers in the order their dependencies need: first the reading
 * controller, which the TNEF, OpenPGP and Outlook controllers take. Then, unless creation stopped
 * for help or termination, it builds the archive controller, whose database the list, search,
 * export, registration, import and IMAP controllers share. Signals join them: an archive close
 * request closes an open list, registration passes mailboxes to the import controller, and a
 * finished import or IMAP run reopens the list. Index merges go to a background merger, whose
 * errors appear in the status bar.
 */
#include "app/ui/Subsystems.h"

#include "admin/ui/BackupController.h"
#include "admin/ui/DatabaseSetupController.h"
#include "app/ui/TFrmQuillet.h"
#include "archive/ArchiveTexts.h"
#include "archive/BackgroundMerge.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/ExportDeletionController.h"
#include "archive/ui/MailboxImportController.h"
#include "archive/ui/RegistrationController.h"
#include "archive/ui/SearchController.h"
#include "frame/ui/MainActions.h"
#include "imap/ui/ImapArchiveController.h"
#include "platform/Shell.h"
#include "reading/msg/ui/OutlookController.h"
#include "reading/pgp/ui/PgpController.h"
#include "reading/tnef/ui/TnefController.h"
#include "reading/ui/ReadingController.h"
#include "sender/ui/SenderController.h"

#include <QAction>

namespace {

// After an import the open list shows what came in: closed and opened
// again the way "DB接続" opens it.
void reloadOpenList(ArchiveListController& list, ArchiveController& archive, TFrmQuillet& window)
{
    // With no list open there is nothing to show; closing first lets the triggered DBConnect open
    // the list afresh.
    if (!archive.database().isListOpen())
        return;
    list.closeList();
    window.actions()->DBConnect->trigger();
}

} // namespace

Subsystems attachSubsystems(TFrmQuillet& window, SubsystemDoubles doubles)
{
    Subsystems s;
    s.reading = new ReadingController(window, std::move(doubles.shell));
    s.tnef = new TnefController(window, *s.reading);
    s.pgp = new PgpController(window, *s.reading);
    s.outlook = new OutlookController(window, *s.reading);
    // Returning here leaves every archive-side field null, as the Subsystems struct documents.
    if (window.creationStoppedForHelp() || window.terminationRequested())
        return s;
    ArchiveController* archive = s.archive = new ArchiveController(window);
    ArchiveListController* list = s.list = new ArchiveListController(window, archive->database(), *s.reading);
    // Both pointers are captured by value, so the lambda stays valid while the two objects live.
    QObject::connect(archive, &ArchiveController::listCloseRequested, list, [list, archive] {
        if (archive->database().isListOpen())
            list->closeList();
    });
    s.search = new SearchController(window, archive->database(), *list);
    s.databaseSetup = new DatabaseSetupController(window, *archive);
    s.backup = new BackupController(window, *archive);
    s.sender = new SenderController(window, *archive);
    s.exportDeletion = new ExportDeletionController(window, archive->database(), *list, *s.reading);
    s.registration = new RegistrationController(window, archive->database(), *s.reading, list);
    // Not named "import": the formatter reads that word as a C++20 import.
    s.mailboxImport = new MailboxImportController(window, archive->database());
    // An import and an IMAP archive run end the same way, with the list reopened if one was open.
    QObject::connect(s.mailboxImport, &MailboxImportController::importEnded, list,
                     [list, archive, &window] { reloadOpenList(*list, *archive, window); });
    QObject::connect(s.registration, &RegistrationController::mailboxToImport, s.mailboxImport,
                     &MailboxImportController::importMailbox);
    s.imapArchive = new ImapArchiveController(window, archive->database());
    QObject::connect(s.imapArchive, &ImapArchiveController::archiveEnded, list,
                     [list, archive, &window] { reloadOpenList(*list, *archive, window); });
    // The window's registrations merge the body index off its thread.
    auto* merge = new BackgroundMerge(window.programFolderPath(), &window);
    TDm_Ldb& dm = archive->database();
    // The database hands each merge to the background object, naming its target at the time of the
    // request.
    dm.setMergeElsewhere([merge, &dm] { merge->request(dm.target()); });
    // A failed merge loses nothing (what waits is searched, and merged
    // next time), but the user should know the archive is unwell.
    QObject::connect(merge, &BackgroundMerge::merged, &window, [&window](const QString& error) {
        // An empty error means the merge succeeded and nothing is shown.
        if (!error.isEmpty())
            window.setStatusText(StatusPanel::Message, ArchiveTexts::kMergeFailed + error);
    });
    // Runs after every connection above, so signals the archive sends while connecting already
    // reach the list and the other controllers.
    archive->connectAtStartup();
    return s;
}
