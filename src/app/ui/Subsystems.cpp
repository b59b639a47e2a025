#include "app/ui/Subsystems.h"

#include "admin/ui/BackupController.h"
#include "admin/ui/DatabaseSetupController.h"
#include "app/ui/TFrmQuillet.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/ExportDeletionController.h"
#include "archive/ui/MailboxImportController.h"
#include "archive/ui/RegistrationController.h"
#include "archive/ui/SearchController.h"
#include "frame/ui/MainActions.h"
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
    if (!archive.database().isListOpen())
        return;
    list.closeList();
    window.actions()->DBConnect->trigger();
}

} // namespace

void attachSubsystems(TFrmQuillet& window)
{
    auto* reading = new ReadingController(window);
    new TnefController(window, *reading);
    new PgpController(window, *reading);
    new OutlookController(window, *reading);
    if (window.creationStoppedForHelp() || window.terminationRequested())
        return;
    auto* archive = new ArchiveController(window);
    auto* list = new ArchiveListController(window, archive->database(), *reading);
    archive->closeList = [list, archive] {
        if (archive->database().isListOpen())
            list->closeList();
    };
    new SearchController(window, archive->database(), *list);
    new DatabaseSetupController(window, *archive);
    new BackupController(window, *archive);
    new SenderController(window, *archive);
    new ExportDeletionController(window, archive->database(), *list, *reading);
    auto* registration = new RegistrationController(window, archive->database(), *reading, list);
    // Not named "import": the formatter reads that word as a C++20 import.
    auto* importer = new MailboxImportController(window, archive->database());
    importer->refreshList = [list, archive, &window] { reloadOpenList(*list, *archive, window); };
    registration->importMailbox = [importer](const QString& path) { importer->importMailbox(path); };
    archive->connectAtStartup();
}
