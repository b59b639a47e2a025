/*
 * Handles a TNEF attachment of the displayed message. On the first such attachment per display it
 * clears the previous unpacked folder and list II. It then saves a copy of the attachment into the
 * attachment folder, unpacks it into the TNEF folder and lists each newly seen file in list II.
 * The controller registers itself with ReadingController as its unpacking hook. MainFrame's
 * messageViewCleared resets the per-display flag and the set of listed names, so the next message
 * starts empty.
 */
#include "reading/tnef/ui/TnefController.h"

#include "base/FolderRemoval.h"
#include "base/Prompt.h"
#include "base/SafePath.h"
#include "frame/ui/MainFrame.h"
#include "reading/MimeMessage.h"
#include "reading/tnef/TnefExtraction.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/ReadingController.h"
#include "settings/SettingsFolders.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QTabWidget>

TnefController::TnefController(MainFrame& window, ReadingController& reading)
    : QObject(&window)
    , m_window(window)
    , m_reading(reading)
{
    m_reading.setTnefUnpacking(this);
    connect(&window, &MainFrame::messageViewCleared, this, [this] {
        m_extractedThisDisplay = false;
        m_listed.clear();
    });
}

bool TnefController::DecryptTnefA1Execute(const MimePart& part)
{
    const QString attachments = attachmentFolderPath(m_window.state.MyAppDataPath);
    const QString second = tnefFolderPath(m_window.state.MyAppDataPath);
    if (!m_extractedThisDisplay) {
        // The previous message's contents go; a folder that stays is
        // reported and the extraction goes on into it.
        if (QFileInfo(second).isDir())
            removeFolder(second, m_window.prompt());
        m_window.attachmentList(2)->clear();
        m_extractedThisDisplay = true;
    }
    m_window.setPageVisible(MainFrame::Attachment1Page, true);
    // Save and open stay off until an item is selected again.
    m_reading.attachments().setEnabled(AttachmentController::Command::SavetoDisk, false);
    m_reading.attachments().setEnabled(AttachmentController::Command::OpenWith, false);

    const MimeMessage* message = m_reading.message();
    // With no message there is nothing to unpack, and returning true lets the display go on.
    if (!message)
        return true;
    const QByteArray content = message->attachmentContent(part);
    QDir().mkpath(attachments);
    // safeChildPath keeps the caption, which comes from the mail, inside the attachment folder.
    const QString copy = safeChildPath(attachments, listingForPart(part).caption);
    message->saveAttachment(part, copy);

    QStringList names;
    QString error;
    int skipped = 0;
    const bool ok = TnefExtraction::unpack(content, second, &names, &error, &skipped);
    if (!ok) {
        m_window.prompt().error(error);
        return false;
    }
    if (skipped > 0)
        m_window.prompt().information(TnefExtraction::skippedText(skipped));
    // Only names not listed before come back, so a file found in two TNEF attachments appears
    // once.
    for (const QString& name : m_listed.add(names)) {
        const QString suffix = QFileInfo(name).suffix();
        // The suffix with a dot is the icon type: "report.pdf" gives ".pdf", and a name without a
        // suffix gives an empty type.
        m_reading.attachments().listInList2(name, suffix.isEmpty() ? QString() : u'.' + suffix);
        m_window.setPageVisible(MainFrame::Attachment2Page, true);
        m_window.showPage(MainFrame::Attachment2Page);
        // Events are processed after each entry so the list shows files as they are added.
        QCoreApplication::processEvents();
    }
    return true;
}
