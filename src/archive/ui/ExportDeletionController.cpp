#include "archive/ui/ExportDeletionController.h"

#include "archive/ArchiveDeletion.h"
#include "archive/ArchiveExport.h"
#include "archive/ArchiveFetch.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveTexts.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/TDBListFrm.h"
#include "base/Delay.h"
#include "base/Prompt.h"
#include "base/SafePath.h"
#include "base/SafeWrite.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageIndex.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFolders.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace ArchiveTexts;

namespace {

// The list's current row names a message.
bool isRowKey(int row, const QString& id, const QDateTime& date)
{
    return row >= 0 && !id.isEmpty() && date.isValid();
}

} // namespace

ExportDeletionController::ExportDeletionController(MainFrame& window, TDm_Ldb& database, ArchiveListController& list,
                                                   ReadingController& reading)
    : QObject(&window)
    , m_window(window)
    , m_dm(database)
    , m_list(list)
    , m_reading(reading)
{
    MainActions* a = window.actions();
    connect(a->ExprtMsgFile, &QAction::triggered, this, &ExportDeletionController::ExprtMsgFileExecute);
    connect(&list, &ArchiveListController::deleteRequested, this, &ExportDeletionController::DelMsgDatExecute);
    connect(a->MessageSave, &QAction::triggered, this, &ExportDeletionController::MessageSaveExecute);
}

QString ExportDeletionController::exportPattern()
{
    ParameterTable& parameters = m_window.settings().parameters;
    const QString pattern = parameters.value(QStringLiteral("ExpFileName"));
    if (ParameterTable::isUnset(pattern)) {
        parameters.setValue(QStringLiteral("ExpFileName"), ArchiveExport::kDefaultPattern);
        m_window.parametersChanged();
    }
    return ArchiveExport::patternOrDefault(pattern);
}

// The folder last saved into; before any (or when it is gone), the user's
// documents, never the folder the program happened to start in.
QString ExportDeletionController::startFolder() const
{
    QString folder = m_window.settings().mlStorePath;
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\')))
        folder.chop(1);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void ExportDeletionController::rememberFolder(const QString& target)
{
    m_window.settings().mlStorePath = QFileInfo(target).absolutePath();
}

void ExportDeletionController::ExprtMsgFileExecute()
{
    const QString pattern = exportPattern();
    if (!m_dm.isListOpen())
        return;
    const ArchiveListModel* rows = m_dm.FDTbl1();
    const int row = m_list.listWindow()->currentRow();
    const QString id = rows->messageId(row);
    const QDateTime date = rows->messageDate(row);
    if (!isRowKey(row, id, date)) {
        m_window.prompt().information(kRowUnreadable);
        return;
    }
    const ArchiveExport::Prepared prepared
        = ArchiveExport::prepare(m_dm, id, date, pattern, rows->value(row, QStringLiteral("MESSAGE_SUBJECT")));
    if (!prepared.stored.ok) {
        // The fetch's own message; there is nothing to save.
        m_window.prompt().information(prepared.stored.error);
        return;
    }
    // The save dialog asks before it replaces a file.
    const QString target = m_window.prompt().saveFileName(QDir(startFolder()).filePath(prepared.name),
                                                          ArchiveExport::saveFilter(prepared.stored.fileExt));
    if (target.isEmpty())
        return;
    rememberFolder(target);
    QString error;
    if (writeFileReplacing(target, prepared.stored.bytes, &error))
        m_window.setStatusText(StatusPanel::Message, kSaved);
    else
        m_window.prompt().error(kCopyFailed.arg(error));
}

void ExportDeletionController::DelMsgDatExecute()
{
    m_window.state.pmode |= PMode::ShownFromArchive;
    if (!m_dm.isListOpen())
        return;
    const ArchiveListModel* rows = m_dm.FDTbl1();
    const int row = m_list.listWindow()->currentRow();
    const QString id = rows->messageId(row);
    const QDateTime date = rows->messageDate(row);
    if (!isRowKey(row, id, date))
        return;
    const QString question
        = kDeleteQuestion.arg(rows->value(row, QStringLiteral("MESSAGE_SUBJECT")),
                              MessageFields::formatMessageDate(date), rows->value(row, QStringLiteral("SENDER_NAME")));
    if (m_window.prompt().question(question, Prompt::Answer::No) != Prompt::Answer::Yes) {
        m_window.setStatusText(StatusPanel::Message, kDeleteCancelled);
        return;
    }
    const ArchiveDeletion::Result result = ArchiveDeletion::DeleteMsgDat(m_dm, id, date);
    if (result.ok)
        m_window.setStatusText(StatusPanel::Message, kDeleted);
    else if (result.notFound)
        m_window.prompt().information(kNoSuchMessage);
    else
        m_window.prompt().error(result.error + QStringLiteral("\r\n") + kNotDeleted);
    // The list opens again with the same filter and order, on the row that
    // took the deleted one's place.
    m_dm.closeList();
    Delay(100);
    QString error;
    if (!m_dm.openList(&error)) {
        m_window.setStatusText(StatusPanel::Message, error);
        m_list.closeList();
        return;
    }
    m_list.listReopened(row);
    m_list.UpdateListCommands();
}

void ExportDeletionController::MessageSaveExecute()
{
    const DisplayedMessage* shown = m_reading.displayed();
    if (!shown)
        return;
    if (shown->fromArchive)
        saveDisplayedFromArchive();
    else
        saveDisplayedFile();
}

// A message shown from the archive is saved as its export: the name from
// the pattern, the stored bytes. They are the bytes on display, so this
// works also when the list has been closed since.
void ExportDeletionController::saveDisplayedFromArchive()
{
    const DisplayedMessage* shown = m_reading.displayed();
    const QString pattern = exportPattern();
    const QString name = ArchiveExport::proposedName(pattern, shown->field(DisplayedMessage::MessageSubject),
                                                     shown->date(), shown->fileName());
    const QString extension = QFileInfo(shown->fileName()).suffix();
    const QString target
        = m_window.prompt().saveFileName(QDir(startFolder()).filePath(name),
                                         ArchiveExport::saveFilter(extension.isEmpty() ? QString() : u'.' + extension));
    if (target.isEmpty())
        return;
    rememberFolder(target);
    QString error;
    if (writeFileReplacing(target, shown->bytes(), &error))
        m_window.setStatusText(StatusPanel::Message, kSaved);
    else
        m_window.prompt().error(kCopyFailed.arg(error));
}

// A message opened from a file, or dropped, is saved as the bytes that were
// read for the display: the same as copying the file, also when the file
// (a dropped message's work copy) is gone.
void ExportDeletionController::saveDisplayedFile()
{
    const DisplayedMessage* shown = m_reading.displayed();
    const QString target
        = m_window.prompt().saveFileName(QDir(startFolder()).filePath(safeFileName(shown->fileName())), QString());
    if (target.isEmpty())
        return;
    rememberFolder(target);
    QString error;
    if (writeFileReplacing(target, shown->bytes(), &error))
        m_window.setStatusText(StatusPanel::Message, kSaved);
    else
        m_window.prompt().error(kCopyFailed.arg(error));
}
