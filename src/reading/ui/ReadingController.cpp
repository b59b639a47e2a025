/*
 * Shows messages in the main window. DispEmlFile reads a file into a DisplayedMessage, puts up its
 * source and header fields, then walks its parts through WindowSink, which hands each one to the
 * panes, the AttachmentController, the web view or the TNEF and decryption hooks registered later.
 * The parsed message is shared by m_message and by the web view's part source, while m_displayed
 * holds what is shown and may be registered. beginDisplay has to come before every display: it
 * advances displaySerial and reads the zoom settings that showHtml and zoom use. An event filter
 * fills in a deferred large source, follows the text pane's focus for the caret readout and
 * enables printing.
 */
#include "reading/ui/ReadingController.h"

#include "base/Delay.h"
#include "base/Prompt.h"
#include "base/SafePath.h"
#include "base/SafeWrite.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "platform/ChildProcessRunner.h"
#include "platform/Shell.h"
#include "reading/AttachmentRules.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageIndex.h"
#include "reading/MimeMessage.h"
#include "reading/ReadingTexts.h"
#include "reading/Zoom.h"
#include "reading/pgp/PgpTexts.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/MailWebView.h"
#include "settings/AppSettings.h"
#include "settings/ParameterTable.h"
#include "settings/SettingsFolders.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace ReadingTexts;

// The display's hand-over points, bound to the window's panes and lists.
class ReadingController::WindowSink final : public DisplaySink
{
public:
    // Holds the controller by reference and lives only for the length of one walk.
    explicit WindowSink(ReadingController& c)
        : m_c(c)
    { }

    void showPage(int page) override { m_c.m_window.showPage(page); }
    void listAttachment(const MimePart&, const AttachmentListing& item) override
    {
        m_c.m_attachments->listInList1(item);
    }
    // With no TNEF hook it reports success, so the walk goes on.
    bool extractTnef(const MimePart& part) override { return m_c.m_tnef ? m_c.m_tnef->unpackTnef(part) : true; }
    void setText(const QString& text) override { m_c.m_window.textPane()->setPlainText(text); }
    void showHtml(const QString& html) override { m_c.showHtml(html); }
    // With no decryption hook the armored lines go into the text pane as they are, and the walk
    // goes on.
    bool decryptInline(const QStringList& lines) override
    {
        if (m_c.m_decryption)
            return m_c.m_decryption->decryptInline(lines);
        m_c.m_window.textPane()->setPlainText(lines.join(u'\n'));
        return true;
    }
    bool decryptHeaderless(const QString& headerBlock) override
    {
        return m_c.m_decryption ? m_c.m_decryption->decryptHeaderless(headerBlock) : true;
    }

private:
    ReadingController& m_c;
};

// The window is the parent, so the controller is freed together with it.
ReadingController::ReadingController(MainFrame& window, std::unique_ptr<Shell> shell)
    : QObject(&window)
    , m_window(window)
    , m_attachments(new AttachmentController(window, std::move(shell)))
{
    // Created without a parent; addWidget makes the HTML page its parent.
    m_web = new MailWebView;
    auto* layout = new QVBoxLayout(window.page(MainFrame::HtmlPage));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_web);

    MainActions* a = window.actions();
    connect(a->Zoom_IncMgn, &QAction::triggered, this, &ReadingController::Zoom_IncMgnExecute);
    connect(a->Zoom_DecMgn, &QAction::triggered, this, &ReadingController::Zoom_DecMgnExecute);
    connect(a->DispMsgDat, &QAction::triggered, this, &ReadingController::DispMsgDatExecute);
    connect(a->EditorPrint, &QAction::triggered, this, &ReadingController::EditorPrintExecute);
    connect(&window, &MainFrame::messageViewCleared, this, &ReadingController::clearView);
    // At shutdown the engine's view and profile are freed through close, ahead of the widget tree.
    connect(&window, &MainFrame::shuttingDown, m_web, &MailWebView::close);
    connect(window.textPane(), &QTextEdit::cursorPositionChanged, this, &ReadingController::showCaret);
    // The header fields edit the displayed message: an edited subject is
    // stored as edited.
    for (int i = 0; i < 8; ++i)
        connect(window.headerField(i), &QLineEdit::textChanged, this,
                [this, i](const QString& text) { editField(i, text); });
    // Mouse entry on a scroll area arrives at its viewport, so both the pane and its viewport are
    // watched.
    window.textPane()->installEventFilter(this);
    window.rawTextPane()->installEventFilter(this);
    window.textPane()->viewport()->installEventFilter(this);
}

ReadingController::~ReadingController() = default;

// ---------------------------------------------------------------- display

void ReadingController::clearView()
{
    // Drops a deferred source, so a cleared view never shows the old one on the next Show.
    m_rawPending.clear();
    // Frees the engine; the next showHtml builds it again.
    m_web->close();
    m_attachments->clear();
    m_displayed.reset();
    m_message.reset();
}

bool ReadingController::beginDisplay()
{
    // Advanced first, so work started for the previous display compares unequal from here on.
    ++m_displaySerial;
    m_window.ClearMessageView();
    ParameterTable& parameters = m_window.settings().parameters;
    // ZOOM falls back to "70" and ZoomFixed to "1"; only exactly "1" fixes the zoom.
    const QString zoomText = parameters.valueOrApply(QStringLiteral("ZOOM"), QStringLiteral("70"));
    m_zoomFixed = parameters.valueOrApply(QStringLiteral("ZoomFixed"), QStringLiteral("1")) == QLatin1String("1");
    m_window.parametersChanged();
    // An invalid ZOOM stops the display after the view has been cleared and the error has been
    // shown.
    if (!Zoom::factorFromPercent(zoomText, &m_zoomFactor)) {
        m_window.prompt().error(QStringLiteral("'%1' is not a valid floating point value").arg(zoomText));
        return false;
    }
    m_attachments->clearList1Icons();
    return true;
}

void ReadingController::adoptDisplayed(std::unique_ptr<DisplayedMessage> shown)
{
    // A display of another kind has no parsed message: m_message is reset and the attachment items
    // are told there is no mail.
    m_displayed = std::move(shown);
    m_message.reset();
    m_attachments->items().showMail(nullptr);
}

bool ReadingController::DispEmlFile(const QString& path, const QString& storedName)
{
    if (!beginDisplay())
        return false;

    QString error;
    std::unique_ptr<DisplayedMessage> shown
        = DisplayedMessage::read(path, m_window.settings().parameters.accountRows(), &error, storedName);
    // read returns null on failure and puts the reason into error.
    if (!shown) {
        m_window.setStatusText(StatusPanel::Message, QString());
        m_window.prompt().information(kNotShown + error);
        return false;
    }
    // Set before the walk, so message() and the part source see the parsed message while the walk
    // runs.
    m_message = shown->sharedParsed();
    showRawText(shown->bytes());
    showFields(*shown);

    // The attachment items are bound before the walk lists anything into list I.
    m_attachments->items().showMail(m_message);
    m_attachments->resetList1Icons();
    WindowSink sink(*this);
    if (!shown->walk(sink)) {
        // A hook ended the display and has said why: an incomplete message
        // is neither shown nor registered.
        m_window.ClearMessageView();
        return false;
    }
    // An encrypted body is registered as the plaintext its decryption put
    // into the text pane.
    if (shown->MDatType() == MessageType::Encrypted)
        shown->setBody(m_window.textPane()->toPlainText());
    // Left encrypted only for an encrypted message whose decryption hook says so.
    shown->setLeftEncrypted(shown->MDatType() == MessageType::Encrypted && m_decryption
                            && m_decryption->leftEncrypted());
    if (shown->attachmentsLeftOut() > 0)
        m_window.prompt().information(kAttachmentsLeftOut.arg(shown->attachmentsLeftOut()).arg(MaxListedAttachments));
    m_displayed = std::move(shown);
    // For a message shown from the archive, DBUpdate is left as it is.
    if (!(m_window.state.pmode & PMode::ShownFromArchive))
        m_window.actions()->DBUpdate->setEnabled(displayedIsRegistrable());
    // Comes after m_displayed is set, because statusAfterDisplay reads it.
    m_window.setStatusText(StatusPanel::Message, statusAfterDisplay());
    m_window.textPane()->setPlaceholderText(kNoTextPart);
    return true;
}

bool ReadingController::displayedIsRegistrable() const
{
    return m_displayed && !m_displayed->leftEncrypted();
}

QString ReadingController::statusAfterDisplay() const
{
    // The left-encrypted notice takes precedence over the PGP/MIME hint.
    if (m_displayed && m_displayed->leftEncrypted())
        return PgpTexts::kShownEncrypted;
    if (m_message) {
        QStringList captions;
        const QListWidget* list = m_window.attachmentList(1);
        for (int i = 0; i < list->count(); ++i)
            captions << list->item(i)->text();
        const QString item = AttachmentRules::encryptedItemToOpen(m_message->topContentType(), captions);
        if (!item.isEmpty())
            return PgpTexts::kPgpMimeHint.arg(item);
    }
    return kShown;
}

void ReadingController::showFields(const DisplayedMessage& shown)
{
    for (int i = 0; i < DisplayedMessage::FieldCount; ++i)
        m_window.headerField(i)->setText(shown.field(DisplayedMessage::Field(i)));
    // Done after the fields are set, so the MessageId field's look matches the key shown.
    markDerivedKey(shown.keyDerived());
}

// A key made from the bytes is shown in italics with a note, so that the
// user knows it is not the message's own and may type another.
void ReadingController::markDerivedKey(bool derived)
{
    QLineEdit* field = m_window.headerField(DisplayedMessage::MessageId);
    QFont font = field->font();
    font.setItalic(derived);
    field->setFont(font);
    field->setToolTip(derived ? kDerivedKey : QString());
}

void ReadingController::editField(int index, const QString& text)
{
    // Edits are ignored while no message is displayed.
    if (!m_displayed)
        return;
    m_displayed->setField(DisplayedMessage::Field(index), text);
    // A typed Message-ID can change keyDerived, so the italics follow it.
    if (index == DisplayedMessage::MessageId)
        markDerivedKey(m_displayed->keyDerived());
}

void ReadingController::showHtml(const QString& html)
{
    m_window.showPage(MainFrame::HtmlPage);
    m_window.setPageVisible(MainFrame::HtmlPage, true);
    m_window.leaveStayOnTop();
    // The engine is built on the first HTML body, with its data in an "EBWebView" folder.
    if (!m_web->created()) {
        const QString data = webViewDataFolderPath(m_window.state.MyAppDataPath, m_window.programFile())
            + QStringLiteral("/EBWebView");
        Delay(100);
        m_web->create(data);
    }
    m_window.actions()->Zoom_IncMgn->setEnabled(true);
    m_window.actions()->Zoom_DecMgn->setEnabled(true);
    // Every page starts at the factor beginDisplay read, not at the last zoom step.
    m_web->setZoomFactor(m_zoomFactor);
    // Inline pictures come from the message shown, held as long as its page.
    m_web->setPartSource([message = m_message](const QString& contentId, QByteArray* content, QByteArray* type) {
        // A null message or an unknown Content-ID fails the "cid:" request.
        const MimePart* part = message ? message->partWithContentId(contentId) : nullptr;
        if (!part)
            return false;
        *content = message->attachmentContent(*part);
        *type = part->contentType.section(u';', 0, 0).trimmed().toLatin1();
        return true;
    });
    m_web->showHtml(html);
}

void ReadingController::zoom(bool increase)
{
    m_window.showPage(MainFrame::HtmlPage);
    // Steps from the view's current factor; with ZoomFixed on, nothing is stored and the next
    // display goes back to ZOOM.
    m_web->setZoomFactor(Zoom::step(m_web->zoomFactor(), increase));
    if (!m_zoomFixed) {
        m_window.settings().parameters.setValue(QStringLiteral("ZOOM"), Zoom::percentText(m_web->zoomFactor()));
        m_window.parametersChanged();
    }
}

void ReadingController::DispMsgDatExecute()
{
    QuilletState& state = m_window.state;
    // The mode is set before the checks, so it stays set even when no list is open.
    state.pmode |= PMode::ShownFromArchive;
    if (!m_archiveRows || !m_archiveRows->listOpen())
        return;
    QString id;
    QDateTime date;
    if (!m_archiveRows->currentRow(&id, &date)) {
        m_window.prompt().information(kRowError);
        return;
    }
    // Only when the first header field holds a different id is the message fetched; the same
    // message just brings its page back.
    if (m_window.headerField(0)->text() != id) {
        m_window.setStatusText(StatusPanel::Message, kLoading);
        const QString work = m_archiveRows->fetchToWorkFolder(id, date);
        if (work.isEmpty())
            return; // the fetch has said why
        switch (messageFileKind(work)) {
        case MessageFileKind::Eml:
            // The flag is set only when a message is on display afterwards.
            if (DispEmlFile(work))
                m_displayed->fromArchive = true;
            break;
        case MessageFileKind::Msg:
            if (displayOutlookFile(work) && m_displayed)
                m_displayed->fromArchive = true;
            break;
        case MessageFileKind::Other:
            m_window.prompt().information(kNotMail);
            break;
        }
        // The work copy is removed whatever the outcome, "not mail" included.
        if (QFile::exists(work))
            QFile::remove(work);
        // MessageSave follows whether anything is on display.
        m_window.actions()->MessageSave->setEnabled(m_displayed != nullptr);
        return;
    }
    // Brings back the first page that is visible, in this order: HTML, list I, header.
    if (m_window.isPageVisible(MainFrame::HtmlPage)) {
        m_window.showPage(MainFrame::HtmlPage);
        m_window.leaveStayOnTop();
    } else if (m_window.isPageVisible(MainFrame::Attachment1Page)) {
        m_window.showPage(MainFrame::Attachment1Page);
    } else if (m_window.isPageVisible(MainFrame::HeaderPage)) {
        m_window.showPage(MainFrame::HeaderPage);
    }
}

// ---------------------------------------------------------------- text pane

void ReadingController::showRawText(const QByteArray& bytes)
{
    // Laying out tens of megabytes of Base64 held the window still for over
    // a second and took several copies of the file, for a page that is
    // hidden: a large message's source is put there when the page is shown.
    m_rawPending.clear();
    // The limit is inclusive: a 1,048,576-byte source goes in at once, while a 5 MB one waits in
    // m_rawPending for the page's Show.
    if (bytes.size() <= kRawTextAtOnce)
        m_window.rawTextPane()->setPlainText(QString::fromUtf8(bytes));
    else
        m_rawPending = bytes;
}

bool ReadingController::eventFilter(QObject* watched, QEvent* event)
{
    // Filled once; clearing m_rawPending keeps later Show events from laying it out again.
    if (watched == m_window.rawTextPane() && event->type() == QEvent::Show && !m_rawPending.isEmpty()) {
        m_window.rawTextPane()->setPlainText(QString::fromUtf8(m_rawPending));
        m_rawPending.clear();
    }
    QuilletState& state = m_window.state;
    if (watched == m_window.textPane()) {
        // showCaret reads this flag, so the readout changes only while the pane has focus.
        if (event->type() == QEvent::FocusIn)
            state.EditorEnterOn = true;
        else if (event->type() == QEvent::FocusOut)
            state.EditorEnterOn = false;
    }
    // Print is enabled on mouse entry, and only when the pane holds text.
    if ((watched == m_window.textPane() || watched == m_window.textPane()->viewport())
        && event->type() == QEvent::Enter)
        m_window.actions()->EditorPrint->setEnabled(!m_window.textPane()->toPlainText().isEmpty());
    // No event is consumed here.
    return QObject::eventFilter(watched, event);
}

void ReadingController::showCaret()
{
    QTextEdit* editor = m_window.textPane();
    // Cursor moves from setPlainText while the pane has no focus, or on an empty pane, leave the
    // status as it is.
    if (!m_window.state.EditorEnterOn || editor->toPlainText().isEmpty())
        return;
    const QTextCursor cursor = editor->textCursor();
    m_window.setStatusText(
        StatusPanel::Left,
        QString::asprintf("Line: %3d Col: %3d", cursor.blockNumber() + 1, cursor.positionInBlock() + 1));
}

void ReadingController::EditorPrintExecute()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("印刷Title"));
    QPrintDialog dialog(&printer, &m_window);
    // Prints the active editor, which need not be the text pane; a cancelled dialog prints
    // nothing.
    if (dialog.exec() == QDialog::Accepted)
        m_window.activeEditor()->document()->print(&printer);
}
