/*
 * Runs the archive setup dialog each time the DBFileSet action fires: it closes an open list,
 * builds a TDBSetFrm filled with the host and path in effect, and remembers them in m_oldHost and
 * m_oldPath. The dialog only emits signals, and the lambdas here answer them: browse fills the
 * path, register edits the services file, OK first makes a missing built-in archive and then
 * switches to it, and Cancel restores the remembered values. Both OK and Cancel then end the
 * dialog with finish(). Once the dialog returns, whatever its outcome, the form title is written
 * from the database's caption.
 */
#include "admin/ui/DatabaseSetupController.h"

#include "admin/AdminTexts.h"
#include "admin/ui/TDBSetFrm.h"
#include "archive/ArchiveSwitch.h"
#include "archive/ArchiveTarget.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "base/Delay.h"
#include "base/Prompt.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "settings/ListFiles.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

using namespace AdminTexts;

DatabaseSetupController::DatabaseSetupController(MainFrame& window, ArchiveController& archive)
    : QObject(&window)
    , m_window(window)
    , m_archive(archive)
{
    // Each trigger starts a new dialog through DBFileSetExecute; the connection lasts as long as
    // this controller.
    connect(window.actions()->DBFileSet, &QAction::triggered, this, &DatabaseSetupController::DBFileSetExecute);
}

void DatabaseSetupController::DBFileSetExecute()
{
    TDm_Ldb& dm = m_archive.database();
    // A list open on the current archive is closed before the dialog can point the program at
    // another one.
    if (dm.isListOpen())
        m_archive.requestListClose();
    m_window.leaveStayOnTop();
    TDBSetFrm dialog(m_window.state.StyleNum, &m_window);
    // These are read before setTarget and on every opening; cancel and a target locked elsewhere
    // both put them back.
    m_oldHost = m_window.state.Ldb_Host1;
    m_oldPath = m_window.state.Ldb_Path1;
    dialog.setTarget(ArchiveTarget{m_oldHost, m_oldPath});
    showServiceState(dialog);
    // The dialog is the context object, so these connections go away when the stack-allocated
    // dialog is destroyed at the end of this method; the captured reference is used only while it
    // lives.
    connect(&dialog, &TDBSetFrm::browseRequested, &dialog, [this, &dialog] {
        const QString chosen = m_window.prompt().openOrNewFileName(
            QStringLiteral("DBファイル"), QFileInfo(dialog.target().path).path(),
            QStringLiteral("Firebird DBファイル (*.fdb) (*.fdb);;InterBase DBファイル (*.gdb) (*.gdb);;"
                           "全てのファイル (*.*) (*)"));
        // An empty answer (the chooser dismissed) leaves the field as it was.
        if (!chosen.isEmpty())
            dialog.setFilePath(chosen);
    });
    connect(&dialog, &TDBSetFrm::registerRequested, &dialog, [this, &dialog] { registerService(dialog); });
    connect(&dialog, &TDBSetFrm::okRequested, &dialog, [this, &dialog] {
        // False only when making a new archive failed; OK is then ignored and the user can edit
        // the fields and press OK again.
        if (!createWhenNew(dialog.target()))
            return; // the dialog stays, to choose again
        accept(dialog);
        dialog.finish(TDBSetFrm::Outcome::Accepted);
    });
    connect(&dialog, &TDBSetFrm::cancelRequested, &dialog, [this, &dialog] {
        cancel(dialog);
        dialog.finish(TDBSetFrm::Outcome::Cancelled);
    });
    // With runDialog set, the callback drives the buttons instead of exec().
    if (runDialog)
        runDialog(dialog);
    else
        dialog.exec();
    // Runs after every outcome, Close included, so the title matches whatever archive the database
    // now has.
    ListFiles::writeFormTitle(m_window.state.MyAppDataPath, m_archive.database().caption());
}

void DatabaseSetupController::showServiceState(TDBSetFrm& dialog)
{
    // With NoFile nothing is called, and the label and the register button stay as the dialog
    // built them.
    switch (ServicesFile::check(servicesPath)) {
    case ServicesFile::State::Registered:
        dialog.showServiceState(kRegistered, false);
        break;
    case ServicesFile::State::NotRegistered:
        dialog.showServiceState(kPressRegister, true);
        break;
    case ServicesFile::State::NoFile:
        break;
    }
}

void DatabaseSetupController::registerService(TDBSetFrm& dialog)
{
    // A service already present and one just appended show the same text and hide the register
    // button.
    switch (ServicesFile::registerService(servicesPath)) {
    case ServicesFile::Outcome::NoFile:
        break;
    case ServicesFile::Outcome::AlreadyRegistered:
    case ServicesFile::Outcome::Appended:
        dialog.showServiceState(kRegisteredNow, false);
        break;
    case ServicesFile::Outcome::NotWritable:
        m_window.prompt().information(kNeedsAdministrator);
        break;
    }
}

// A built-in archive's file that does not exist yet is made on request;
// false when making it failed.
bool DatabaseSetupController::createWhenNew(const ArchiveTarget& target)
{
    // Only a built-in archive (empty host) with a non-blank path that does not exist is offered
    // creation; with any host the file is left to the server. Example: host empty and a missing
    // path means the question is asked.
    if (!target.host.isEmpty() || target.path.trimmed().isEmpty() || QFileInfo::exists(target.path))
        return true;
    if (m_window.prompt().question(kCreateArchiveQuestion.arg(target.path)) != Prompt::Answer::Yes)
        return true; // as before: the connection says it cannot open the file
    // The folder is made first so that a path into a new folder can hold the new file.
    QDir().mkpath(QFileInfo(target.path).absolutePath());
    const QString error = createArchive(ArchiveTarget{QString(), target.path});
    if (error.isEmpty())
        return true;
    m_window.prompt().error(kCreateArchiveFailed.arg(target.path, error));
    return false;
}

void DatabaseSetupController::accept(TDBSetFrm& dialog)
{
    const ArchiveSwitch::Result result = ArchiveSwitch::switchTo(m_archive.database(), m_archive.semafore(),
                                                                 m_window.state, dialog.target(), m_window.prompt());
    // A moment for the engine to settle after a new connection, with the
    // window's events turning.
    if (result.connectable)
        Delay(300);
    m_window.setDatabaseCaption(result.caption);
    // The connect command is usable only when the switch left a connectable archive.
    m_window.actions()->DBConnect->setEnabled(result.connectable);
    if (result.lockedElsewhere) {
        // The fields show the previous archive again, and the dialog still finishes as Accepted
        // right after this.
        dialog.setTarget(ArchiveTarget{m_oldHost, m_oldPath});
    }
}

void DatabaseSetupController::cancel(TDBSetFrm& dialog)
{
    QuilletState& state = m_window.state;
    dialog.setTarget(ArchiveTarget{m_oldHost, m_oldPath});
    // Both the dialog and the window's state go back to the values in effect when the dialog
    // opened.
    state.Ldb_Host1 = m_oldHost;
    state.Ldb_Path1 = m_oldPath;
    // The previous archive is reopened only when the database is not open; an open connection is
    // left alone.
    if (!m_archive.database().isOpen()) {
        const bool reopened = ArchiveSwitch::reopenAfterCancel(m_archive.database(), m_window.prompt());
        if (reopened)
            Delay(300);
        m_window.actions()->DBConnect->setEnabled(reopened);
    }
}
