#include "reading/msg/ui/OutlookController.h"

#include "base/Delay.h"
#include "base/FileTimes.h"
#include "base/Prompt.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "reading/DisplayedMessage.h"
#include "reading/ReadingTexts.h"
#include "reading/msg/MsgDisplay.h"
#include "reading/msg/MsgFileOutlook.h"
#include "reading/msg/MsgTexts.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

OutlookController::OutlookController(MainFrame& window, ReadingController& reading,
                                     std::unique_ptr<Outlook::Application> outlook)
    : QObject(&window)
    , m_window(window)
    , m_reading(reading)
    , LOutlook(std::move(outlook))
{
    reading.setOutlookDisplay(this);
    connect(&window, &MainFrame::shuttingDown, this, [this] {
        // The name space first, then the application.
        LMItem.reset();
        LNamespace.reset();
        LOutlook.reset();
    });
}

bool OutlookController::DispMsgFile(const QString& path)
{
    // The copy the item is opened from; the work copy stays as it is.
    const QFileInfo file(path);
    // Example: ".../a.msg" gives ".../tmp_a.msg"; a file left under that name is removed first,
    // because QFile::copy does not overwrite an existing file.
    const QString mwk_MessageFile = file.dir().filePath(QStringLiteral("tmp_") + file.fileName());
    QFile::remove(mwk_MessageFile);
    QFile::copy(path, mwk_MessageFile);
    copyModificationTime(path, mwk_MessageFile);
    // Counted before beginDisplay, so a display the reading controller refuses is still counted.
    ++MsgReadCounter;
    if (!m_reading.beginDisplay())
        return false;
    // The previous tmp copy is removed only once the new display is accepted, and not when it has
    // the same name, since that file was just recreated.
    if (!old_MessageFile.isEmpty() && old_MessageFile != mwk_MessageFile && QFile::exists(old_MessageFile))
        QFile::remove(old_MessageFile);

    // Created only on the first display without an automation server, then kept.
    if (!LOutlook)
        LOutlook = std::make_unique<MsgFileOutlook>();
    LNamespace = LOutlook->GetNameSpace(QStringLiteral("MAPI"));
    QString error;
    // A missing name space and an item that cannot be opened both end in the same branch; error
    // holds whatever the opener reported.
    LMItem = LNamespace ? LNamespace->OpenSharedItem(mwk_MessageFile, &error) : nullptr;
    if (!LMItem) {
        m_window.ClearMessageView();
        QFile::remove(mwk_MessageFile);
        m_window.prompt().information(MsgTexts::kUnreadable.arg(file.fileName(), error));
        return false;
    }

    const MsgDisplayResult shown = deriveMsgDisplay(*LMItem, m_window.settings().parameters.accountRows());
    m_window.rawTextPane()->setPlainText(shown.rawHeaders);
    // The bytes kept with the displayed message are read from the work copy at path, not from the
    // tmp copy the item was opened from.
    QFile source(path);
    source.open(QIODevice::ReadOnly);
    auto displayed = DisplayedMessage::fromOutlook(source.readAll(), file.fileName(), shown, file.lastModified());
    // The fields and the body are shown before the reading controller takes ownership of
    // displayed.
    m_reading.showFields(*displayed);
    showBody(shown);
    m_reading.adoptDisplayed(std::move(displayed));
    m_reading.attachments().items().showOutlook(
        [this](const QString& caption, const QString& path) { return saveAttachment(caption, path); });
    old_MessageFile = mwk_MessageFile;
    // The database update is offered only for a message not shown from the archive.
    if (!(m_window.state.pmode & PMode::ShownFromArchive))
        m_window.actions()->DBUpdate->setEnabled(true);
    m_window.state.OlkFlg = true;
    m_window.setStatusText(StatusPanel::Message, ReadingTexts::kShown);
    m_window.textPane()->setPlaceholderText(ReadingTexts::kNoTextPart);
    return true;
}

// With no attachments the HTML page is brought forward and made visible, and the window leaves
// stay-on-top. Otherwise list I's icons are reset, and after Delay(100) the attachment page is
// shown and each listing is added in order.
void OutlookController::showBody(const MsgDisplayResult& shown)
{
    m_window.textPane()->clear();
    if (shown.attachments.isEmpty()) {
        m_window.showPage(MainFrame::HtmlPage);
        m_window.setPageVisible(MainFrame::HtmlPage, true);
        m_window.leaveStayOnTop();
        m_window.textPane()->setPlainText(shown.text);
        if (shown.showHtml)
            m_reading.showHtmlPage(shown.html);
        return;
    }
    m_window.textPane()->setPlainText(shown.text);
    if (shown.showHtml)
        m_reading.showHtmlPage(shown.html);
    m_reading.attachments().resetList1Icons();
    Delay(100);
    m_window.showPage(MainFrame::Attachment1Page);
    for (const AttachmentListing& item : shown.attachments)
        m_reading.attachments().listInList1(item);
}

bool OutlookController::saveAttachment(const QString& caption, const QString& path)
{
    if (!LMItem)
        return false;
    // Indices run from 1 through AttachmentsCount. Only the first attachment whose text equals the
    // caption is saved; later ones with the same text are never reached. The result is false when
    // no item is open, no caption matches, or the save fails, and only a failed save shows its
    // error.
    for (int i = 1; i <= LMItem->AttachmentsCount(); ++i) {
        const auto attachment = LMItem->AttachmentsItem(i);
        if (attachment && attachment->text() == caption) {
            QString error;
            if (attachment->SaveAsFile(path, &error))
                return true;
            m_window.prompt().error(error);
            return false;
        }
    }
    return false;
}
