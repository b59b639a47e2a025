/*
 * Drives the main window's two attachment lists: list I, filled through listInList1, and list II,
 * holding unpacked or decrypted-message files. It owns the QActions behind menus, shortcuts and
 * context menus and enables them as the selection changes. The shared save and open commands are
 * routed to the current page's list through hidden per-list actions. Writing goes through m_items,
 * and opening goes through a Shell, which defaults to XdgShell. The file last written for opening
 * is kept in ExecuteFile so that clear can remove it.
 */
#include "reading/ui/AttachmentController.h"

#include "base/Delay.h"
#include "base/Prompt.h"
#include "base/SafePath.h"
#include "frame/ui/MainFrame.h"
#include "platform/Shell.h"
#include "reading/AttachmentRules.h"
#include "reading/MessageDisplay.h"
#include "reading/ReadingTexts.h"
#include "settings/SettingsFolders.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>

using namespace ReadingTexts;
using namespace AttachmentRules;

AttachmentController::AttachmentController(MainFrame& window, std::unique_ptr<Shell> shell)
    : QObject(&window)
    , m_window(window)
    , m_shell(std::move(shell))
{
    // A null shell means the platform default, tied to the window's child processes.
    if (!m_shell)
        m_shell = std::make_unique<XdgShell>(window.childProcesses());
    for (QListWidget* list : {window.attachmentList(1), window.attachmentList(2)}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // The filter watches only for the mouse leaving each list, so commands can be turned off
        // when nothing is selected.
        list->installEventFilter(this);
    }
    buildActions();
    buildPopups();
    connect(window.attachmentList(1), &QListWidget::itemSelectionChanged, this,
            &AttachmentController::ListView1SelectItem);
    connect(window.attachmentList(2), &QListWidget::itemSelectionChanged, this,
            &AttachmentController::ListView2SelectItem);
    connect(window.attachmentList(1), &QListWidget::itemDoubleClicked, this, &AttachmentController::ListView1DblClick);
    connect(window.attachmentList(1), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The menu opens at the click point, mapped from viewport to screen coordinates.
        ListView1Popup->popup(m_window.attachmentList(1)->viewport()->mapToGlobal(at));
    });
    connect(window.attachmentList(2), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        ListView2Popup->popup(m_window.attachmentList(2)->viewport()->mapToGlobal(at));
    });
}

AttachmentController::~AttachmentController() = default;

void AttachmentController::buildActions()
{
    const auto make = [this](const char* name, const QString& caption, bool enabled) {
        // The window owns each action, so the action lives as long as the window does.
        auto* action = new QAction(caption, &m_window);
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        return action;
    };
    SavetoDisk = make("SavetoDisk", QStringLiteral("名前をつけて保存 (&N)"), false);
    SavetoDisk->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    OpenWith = make("OpenWith", QStringLiteral("規定のプログラムで開く (&W)"), false);
    OpenWith->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // The A1/A2 actions have no caption and start enabled. They are the per-list targets that the
    // shared commands trigger.
    SaveToDiskA1 = make("SaveToDiskA1", QString(), true);
    SaveToDiskA2 = make("SaveToDiskA2", QString(), true);
    OpenWithA1 = make("OpenWithA1", QString(), true);
    OpenWithA2 = make("OpenWithA2", QString(), true);
    DecryptGpg = make("DecryptGpg", QStringLiteral("GnuPG復号 (&G)"), false);
    SaveToDiskDGpg = make("SaveToDiskDGpg", QStringLiteral("GnuPG復号して保存 (&H)"), false);
    DecryptGpgA1 = make("DecryptGpgA1", QString(), true);

    // Only these two are added to the window, which is what makes their Ctrl+N and Ctrl+O
    // shortcuts work there. The others are reached through menus or trigger().
    for (QAction* a : {SavetoDisk, OpenWith})
        m_window.addAction(a);
    connect(SavetoDisk, &QAction::triggered, this, &AttachmentController::SavetoDiskExecute);
    connect(OpenWith, &QAction::triggered, this, &AttachmentController::OpenWithExecute);
    connect(SaveToDiskA1, &QAction::triggered, this, &AttachmentController::SaveToDiskA1Execute);
    connect(SaveToDiskA2, &QAction::triggered, this, &AttachmentController::SaveToDiskA2Execute);
    connect(OpenWithA1, &QAction::triggered, this, &AttachmentController::OpenWithA1Execute);
    connect(OpenWithA2, &QAction::triggered, this, &AttachmentController::OpenWithA2Execute);
    connect(DecryptGpg, &QAction::triggered, this, &AttachmentController::decryptRequested);
    connect(SaveToDiskDGpg, &QAction::triggered, this, &AttachmentController::decryptAndSaveRequested);
    connect(DecryptGpgA1, &QAction::triggered, this, &AttachmentController::decryptOpenRequested);
}

QAction* AttachmentController::action(Command command) const
{
    switch (command) {
    case Command::SavetoDisk:
        return SavetoDisk;
    case Command::OpenWith:
        return OpenWith;
    case Command::SaveToDiskA1:
        return SaveToDiskA1;
    case Command::SaveToDiskA2:
        return SaveToDiskA2;
    case Command::OpenWithA1:
        return OpenWithA1;
    case Command::OpenWithA2:
        return OpenWithA2;
    case Command::DecryptGpg:
        return DecryptGpg;
    case Command::SaveToDiskDGpg:
        return SaveToDiskDGpg;
    case Command::DecryptGpgA1:
        return DecryptGpgA1;
    }
    // This is reached only for a value outside the enum. SavetoDisk is returned so callers never
    // get null.
    return SavetoDisk;
}

bool AttachmentController::isEnabled(Command command) const
{
    return action(command)->isEnabled();
}

void AttachmentController::setEnabled(Command command, bool enabled)
{
    action(command)->setEnabled(enabled);
}

void AttachmentController::trigger(Command command)
{
    action(command)->trigger();
}

void AttachmentController::buildPopups()
{
    ListView1Popup = new QMenu(&m_window);
    ListView1Popup->setObjectName(QStringLiteral("ListView1Popup"));
    ListView1Popup->addAction(SavetoDisk);
    ListView1Popup->addSeparator();
    ListView1Popup->addAction(OpenWith);
    ListView1Popup->addSeparator();
    ListView1Popup->addAction(DecryptGpg);
    ListView1Popup->addAction(SaveToDiskDGpg);

    ListView2Popup = new QMenu(&m_window);
    ListView2Popup->setObjectName(QStringLiteral("ListView2Popup"));
    ListView2Popup->addAction(SavetoDisk);
    ListView2Popup->addSeparator();
    ListView2Popup->addAction(OpenWith);
    ListView2Popup->addSeparator();
    // List II gets its own item with a different accelerator. It mirrors SaveToDiskDGpg's enabled
    // state through the changed signal and forwards its trigger, so both menus run one command.
    QAction* decryptSave2 = ListView2Popup->addAction(QStringLiteral("GnuPG復号して保存 (&E)"));
    decryptSave2->setEnabled(false);
    connect(SaveToDiskDGpg, &QAction::changed, decryptSave2,
            [this, decryptSave2] { decryptSave2->setEnabled(SaveToDiskDGpg->isEnabled()); });
    connect(decryptSave2, &QAction::triggered, SaveToDiskDGpg, &QAction::trigger);
}

bool AttachmentController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        if (watched == m_window.attachmentList(1))
            ListView1MouseLeave();
        else if (watched == m_window.attachmentList(2))
            ListView2MouseLeave();
    }
    // Events are never consumed, so the lists still receive their Leave events.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the lists

void AttachmentController::clear()
{
    // The file written for opening is deleted before the items go.
    removeExecuteFile();
    m_items.clear();
}

void AttachmentController::resetList1Icons()
{
    m_icons1 = std::make_unique<TFileAssociationDetails>(m_window.state.CDpi);
}

void AttachmentController::clearList1Icons()
{
    if (m_icons1)
        m_icons1->Clear();
}

void AttachmentController::listInList1(const AttachmentListing& item)
{
    // The icon details are created on first use and then kept; resetList1Icons replaces them.
    if (!m_icons1)
        resetList1Icons();
    m_icons1->AddExtension(item.iconType);
    if (item.opensWithProgram) {
        OpenWithA1->setEnabled(true);
        OpenWith->setEnabled(true);
    }
    m_icons1->GetFileIconsAndDescriptions();
    Delay(100);
    m_window.setPageVisible(MainFrame::Attachment1Page, true);
    QListWidget* list = m_window.attachmentList(1);
    auto* entry = new QListWidgetItem(item.caption, list);
    entry->setToolTip(TFileAssociationDetails::descriptionForExtension(item.iconType));
    // Images are looked up by row, and the new entry is the last row, so the icon list must stay
    // in step with the rows. If it does not, value() yields an empty icon.
    const int index = list->count() - 1;
    entry->setIcon(m_icons1->images().value(index));
    list->setIconSize(QSize(m_icons1->iconSize(), m_icons1->iconSize()));
}

void AttachmentController::listInList2(const QString& caption, const QString& iconType)
{
    QListWidget* list = m_window.attachmentList(2);
    // An empty list means a new set of files, so the icon details start over.
    if (list->count() == 0 || !m_icons2)
        m_icons2 = std::make_unique<TFileAssociationDetails>(m_window.state.CDpi);
    m_icons2->AddExtension(iconType);
    m_icons2->GetFileIconsAndDescriptions();
    m_window.setPageVisible(MainFrame::Attachment2Page, true);
    auto* entry = new QListWidgetItem(caption, list);
    entry->setToolTip(TFileAssociationDetails::descriptionForExtension(iconType));
    entry->setIcon(m_icons2->images().value(list->count() - 1));
    list->setIconSize(QSize(m_icons2->iconSize(), m_icons2->iconSize()));
}

QString AttachmentController::selectedCaption(int list) const
{
    // Any number other than 1 means list II.
    QListWidget* view = list == 1 ? m_window.attachmentList(1) : m_window.attachmentList(2);
    const QList<QListWidgetItem*> selected = view->selectedItems();
    // A null QString means no selection, and callers test for that with isNull.
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void AttachmentController::removeExecuteFile()
{
    if (!ExecuteFile.isEmpty() && QFile::exists(ExecuteFile))
        QFile::remove(ExecuteFile);
}

void AttachmentController::ListView1SelectItem()
{
    const QString caption = selectedCaption(1);
    if (caption.isNull())
        return;
    SavetoDisk->setEnabled(true);
    m_window.setStatusText(StatusPanel::Message, caption);
    const List1Selection s = selectInList1(caption);
    // selectInList1 decides from the caption whether the file can be opened or decrypted.
    OpenWith->setEnabled(s.openWith);
    DecryptGpg->setEnabled(s.decrypt);
    SaveToDiskDGpg->setEnabled(s.decrypt);
}

void AttachmentController::ListView2SelectItem()
{
    const QString caption = selectedCaption(2);
    if (caption.isNull())
        return;
    SavetoDisk->setEnabled(true);
    SaveToDiskA2->setEnabled(true);
    // Open is enabled only for captions that list2Opens accepts.
    const bool opens = list2Opens(caption);
    OpenWith->setEnabled(opens);
    OpenWithA2->setEnabled(opens);
}

void AttachmentController::ListView1MouseLeave()
{
    // While an item is still selected, the commands stay as they are.
    if (!m_window.attachmentList(1)->selectedItems().isEmpty())
        return;
    for (QAction* a : {SavetoDisk, OpenWith, DecryptGpg, SaveToDiskDGpg})
        a->setEnabled(false);
}

void AttachmentController::ListView2MouseLeave()
{
    if (!m_window.attachmentList(2)->selectedItems().isEmpty())
        return;
    for (QAction* a : {SavetoDisk, SaveToDiskA2, OpenWith, OpenWithA2})
        a->setEnabled(false);
}

void AttachmentController::ListView1DblClick()
{
    const QString caption = selectedCaption(1);
    if (caption.isNull())
        return;
    m_window.setStatusText(StatusPanel::Message, caption);
    // A name that looks encrypted goes to the decrypt action instead of being opened.
    if (looksEncrypted(caption))
        DecryptGpgA1->trigger();
    else
        OpenWithA1->trigger();
}

// ---------------------------------------------------------------- commands

// A write that failed is said with the system's reason; nothing half
// written is opened.
bool AttachmentController::report(const AttachmentItems::WriteResult& result)
{
    if (result.ok())
        return true;
    // With an empty message the command ends without a prompt.
    if (result.message.isEmpty())
        return false;
    // A Failed status is shown as an error, and any other non-ok status as information.
    if (result.status == AttachmentItems::WriteResult::Status::Failed)
        m_window.prompt().error(result.message);
    else
        m_window.prompt().information(result.message);
    return false;
}

void AttachmentController::SavetoDiskExecute()
{
    const int page = m_window.currentPage();
    if (page == MainFrame::Attachment1Page) {
        const QString caption = selectedCaption(1);
        // For an Outlook message an .asc attachment is refused with a notice. The suffix test
        // ignores case.
        if (m_items.showsOutlook() && !caption.isNull()
            && QFileInfo(caption).suffix().toLower() == QLatin1String("asc")) {
            m_window.prompt().information(kAscUnsupported);
            return;
        }
        SaveToDiskA1->trigger();
    } else if (page == MainFrame::Attachment2Page) {
        SaveToDiskA2->trigger();
    }
}

void AttachmentController::SaveToDiskA1Execute()
{
    const QString caption = selectedCaption(1);
    if (caption.isNull())
        return;
    const QString target = m_window.prompt().saveFileName(SafeAttachName(caption), QString());
    if (target.isEmpty())
        return;
    report(m_items.write(AttachmentItems::List::I, caption, target));
}

void AttachmentController::SaveToDiskA2Execute()
{
    const QString caption = selectedCaption(2);
    if (caption.isNull())
        return;
    const QString target = m_window.prompt().saveFileName(caption, QString());
    if (target.isEmpty())
        return;
    // The unpacked folder is set on each call so that list II files are looked up in the TNEF
    // folder.
    m_items.setUnpackedFolder(tnefFolderPath(m_window.state.MyAppDataPath));
    report(m_items.write(AttachmentItems::List::II, caption, target));
}

void AttachmentController::OpenWithExecute()
{
    // leaveStayOnTop runs before either list's open command.
    m_window.leaveStayOnTop();
    const int page = m_window.currentPage();
    if (page == MainFrame::Attachment1Page)
        OpenWithA1->trigger();
    else if (page == MainFrame::Attachment2Page)
        OpenWithA2->trigger();
}

void AttachmentController::OpenWithA1Execute()
{
    const QString caption = selectedCaption(1);
    if (caption.isNull())
        return;
    // The name comes from the mail: it may not leave its folder, which is
    // not the one of the message work copies.
    const QString folder = attachmentFolderPath(m_window.state.MyAppDataPath);
    QDir().mkpath(folder);
    // ExecuteFile is set before the refusal check, so clear() later removes whatever file is at
    // that path.
    ExecuteFile = safeChildPath(folder, caption);
    if (refusedForOpening(caption)) {
        m_window.prompt().information(kNoProgram);
        return;
    }
    // A failed write stops here, so a partly written file is never opened.
    if (!report(m_items.write(AttachmentItems::List::I, caption, ExecuteFile)))
        return;
    openAndWait(ExecuteFile);
}

void AttachmentController::OpenWithA2Execute()
{
    const QString caption = selectedCaption(2);
    if (caption.isNull())
        return;
    m_items.setUnpackedFolder(tnefFolderPath(m_window.state.MyAppDataPath));
    // A decrypted message's attachment is written into the work folder; an
    // unpacked file opens where it lies.
    const QString inPlace = m_items.fileInPlace(AttachmentItems::List::II, caption);
    // A file already in the unpacked folder opens from there. Anything else is written into the
    // work folder first.
    ExecuteFile = inPlace.isEmpty() ? safeChildPath(workFolderPath(m_window.state.MyAppDataPath), caption) : inPlace;
    if (refusedForOpening(caption)) {
        m_window.prompt().information(kNoProgram);
        return;
    }
    // Only the work-folder copy is written; an in-place file is opened as found.
    if (inPlace.isEmpty() && !report(m_items.write(AttachmentItems::List::II, caption, ExecuteFile)))
        return;
    openAndWait(ExecuteFile);
}

void AttachmentController::openAndWait(const QString& path)
{
    // When the shell reports failure, the user gets the kCannotStart notice.
    if (!m_shell->openAndWait(path))
        m_window.prompt().information(kCannotStart);
}
