#include "admin/ui/DatabaseSetupController.h"

#include "admin/AdminTexts.h"
#include "admin/ui/TDBSetFrm.h"
#include "archive/ArchiveTexts.h"
#include "archive/EmbeddedLock.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "base/Delay.h"
#include "base/Prompt.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "settings/ListFiles.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace AdminTexts;

DatabaseSetupController::DatabaseSetupController(MainFrame& window, ArchiveController& archive)
    : QObject(&window)
    , m_window(window)
    , m_archive(archive)
{
    connect(window.actions()->DBFileSet, &QAction::triggered, this, &DatabaseSetupController::DBFileSetExecute);
}

void DatabaseSetupController::DBFileSetExecute()
{
    TDm_Ldb& dm = m_archive.database();
    if (dm.isListOpen() && m_archive.closeList)
        m_archive.closeList();
    m_window.leaveStayOnTop();
    TDBSetFrm dialog(m_window.state.StyleNum, &m_window);
    m_oldHost = m_window.state.Ldb_Host1;
    m_oldPath = m_window.state.Ldb_Path1;
    dialog.HostEdit->setText(m_oldHost);
    dialog.FileEdit->setText(m_oldPath);
    showServiceState(dialog);
    connect(dialog.BrowseButton, &QPushButton::clicked, &dialog, [this, &dialog] {
        const QString chosen = m_window.prompt().openFileName(
            QStringLiteral("DBファイル"), QFileInfo(dialog.FileEdit->text()).path(),
            QStringLiteral("Firebird DBファイル (*.fdb) (*.fdb);;InterBase DBファイル (*.gdb) (*.gdb);;"
                           "全てのファイル (*.*) (*)"));
        if (!chosen.isEmpty())
            dialog.FileEdit->setText(chosen);
    });
    connect(dialog.RegisterButton, &QPushButton::clicked, &dialog, [this, &dialog] { registerService(dialog); });
    connect(dialog.OkButton, &QPushButton::clicked, &dialog, [this, &dialog] {
        accept(dialog);
        dialog.finish(TDBSetFrm::Outcome::Accepted);
    });
    connect(dialog.CancelButton, &QPushButton::clicked, &dialog, [this, &dialog] {
        cancel(dialog);
        dialog.finish(TDBSetFrm::Outcome::Cancelled);
    });
    if (runDialog)
        runDialog(dialog);
    else
        dialog.exec();
    ListFiles::writeFormTitle(m_window.state.MyAppDataPath, m_archive.database().caption());
}

void DatabaseSetupController::showServiceState(TDBSetFrm& dialog)
{
    switch (ServicesFile::check(servicesPath)) {
    case ServicesFile::State::Registered:
        dialog.ServiceLabel->setText(kRegistered);
        dialog.RegisterButton->hide();
        break;
    case ServicesFile::State::NotRegistered:
        dialog.ServiceLabel->setText(kPressRegister);
        dialog.RegisterButton->show();
        break;
    case ServicesFile::State::NoFile:
        break;
    }
}

void DatabaseSetupController::registerService(TDBSetFrm& dialog)
{
    switch (ServicesFile::registerService(servicesPath)) {
    case ServicesFile::Outcome::NoFile:
        break;
    case ServicesFile::Outcome::AlreadyRegistered:
        dialog.ServiceLabel->setText(kRegisteredNow);
        break;
    case ServicesFile::Outcome::Appended:
        dialog.ServiceLabel->setText(kRegisteredNow);
        dialog.RegisterButton->hide();
        break;
    case ServicesFile::Outcome::NotWritable:
        m_window.prompt().information(kNeedsAdministrator);
        break;
    }
}

// Points the connection at the archive of the settings and opens it,
// converting an old on-disk structure when the user agrees.
bool DatabaseSetupController::pointAndOpen()
{
    TDm_Ldb& dm = m_archive.database();
    QAction* dbConnect = m_window.actions()->DBConnect;
    const QString caption = dm.pointConnection(ArchiveTarget{m_window.state.Ldb_Host1, m_window.state.Ldb_Path1});
    m_window.setDatabaseCaption(caption);
    if (!dm.open())
        return false;
    dbConnect->setEnabled(true);
    const auto monitor = dm.readMonitor();
    if (monitor && TDm_Ldb::needsUpgrade(monitor->ods)
        && m_window.prompt().question(kConvertQuestion.arg(monitor->databaseName.trimmed())) == Prompt::Answer::Yes) {
        dm.close();
        dbConnect->setEnabled(false);
        dm.upgrade(dm.target().databaseName());
        m_window.prompt().information(kConverted);
        if (!dm.open())
            return false;
        dbConnect->setEnabled(true);
    }
    return true;
}

bool DatabaseSetupController::reopen()
{
    TDm_Ldb& dm = m_archive.database();
    if (!dm.open())
        return false;
    Delay(300);
    m_window.actions()->DBConnect->setEnabled(true);
    return true;
}

void DatabaseSetupController::accept(TDBSetFrm& dialog)
{
    TDm_Ldb& dm = m_archive.database();
    QuilletState& state = m_window.state;
    if (dialog.HostEdit->text() != m_oldHost || dialog.FileEdit->text() != m_oldPath) {
        dm.close();
        m_window.actions()->DBConnect->setEnabled(false);
        state.Ldb_Host1 = dialog.HostEdit->text();
        state.Ldb_Path1 = dialog.FileEdit->text();
        if (!pointAndOpen())
            m_window.setDatabaseCaption(kNoDatabaseCaption);
        if (!dm.isOpen() && !reopen()) {
            m_window.setDatabaseCaption(QStringLiteral("Mail DB"));
            m_window.actions()->DBConnect->setEnabled(false);
            m_window.prompt().information(kCannotConnect);
            return;
        }
    }
    moveLock(dialog);
}

// The lock goes with the archive: released beside the previous one, taken
// beside the new one; a folder another program holds sends everything back.
void DatabaseSetupController::moveLock(TDBSetFrm& dialog)
{
    QuilletState& state = m_window.state;
    EmbeddedLock& lock = m_archive.semafore();
    if (state.emb_Flg)
        lock.release();
    takeEmbeddedLock(state, lock);
    if (!state.emb_Flg || state.Semafore_Flg)
        return;
    m_window.prompt().information(kLockedElsewhere);
    state.Ldb_Host1 = m_oldHost;
    state.Ldb_Path1 = m_oldPath;
    dialog.HostEdit->setText(m_oldHost);
    dialog.FileEdit->setText(m_oldPath);
    takeEmbeddedLock(state, lock);
    // The connection follows the settings back, so that what is open is
    // what the caption and the lock say.
    m_archive.database().close();
    if (!pointAndOpen())
        m_window.actions()->DBConnect->setEnabled(false);
}

void DatabaseSetupController::cancel(TDBSetFrm& dialog)
{
    QuilletState& state = m_window.state;
    dialog.HostEdit->setText(m_oldHost);
    dialog.FileEdit->setText(m_oldPath);
    state.Ldb_Host1 = m_oldHost;
    state.Ldb_Path1 = m_oldPath;
    if (m_archive.database().isOpen())
        return;
    if (!reopen()) {
        m_window.prompt().information(kServerDown);
        m_window.actions()->DBConnect->setEnabled(false);
    }
}
