/*
 * Decrypts OpenPGP mail and attachments by running GnuPG over a pair of work files, then shows the
 * plaintext or offers it for saving. Each entry point fills m_files, writes the input and calls
 * runAndWait. The entry points are the display's inline and header-less hooks, the list-1 decrypt
 * command and the two decrypt-and-save commands. runAndWait starts a runner and polls until
 * TerminateState is set, either by ended() at the end of the runner's handler or by the 75 s
 * watchdog. The end handlers take their run's files from the outcome, read the output, show or
 * save it, and delete both files before calling ended(). The decrypted message that the list-1
 * paths keep in the attachment items is where the list-2 save finds its attachment.
 */
#include "reading/pgp/ui/PgpController.h"

#include "base/Delay.h"
#include "base/Prompt.h"
#include "base/SafeWrite.h"
#include "frame/ui/MainFrame.h"
#include "reading/AttachmentRules.h"
#include "reading/Charsets.h"
#include "reading/DisplayedMessage.h"
#include "reading/MimeMessage.h"
#include "reading/pgp/DecryptedMessage.h"
#include "reading/pgp/GpgProgram.h"
#include "reading/pgp/PgpArmour.h"
#include "reading/pgp/PgpTexts.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFolders.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QTextEdit>

using namespace PgpTexts;

namespace {

// Default of the DLMTDStr1 setting, which delimiter() hands to DecryptedMessage when a decrypted
// message is split up or saved.
const QString kDelimiterDefault = QStringLiteral("--=-=");

// A header block shown in a message box: binary data may stand where text
// was expected, so only printable text of a bounded length is shown.
QString printable(const QString& text)
{
    QString shown;
    // Only the first 2000 characters are looked at, and each one that is neither printable nor a
    // newline becomes a dot, so "AB\x01\n" shows as "AB.\n".
    for (const QChar c : text.left(2000))
        shown += (c.isPrint() || c == u'\n') ? c : QChar(u'.');
    return shown;
}

} // namespace

PgpController::PgpController(MainFrame& window, ReadingController& reading)
    : QObject(&window)
    , m_window(window)
    , m_reading(reading)
{
    // Registers this object as the reading controller's body decryption, through which
    // decryptInline and decryptHeaderless are called.
    reading.setBodyDecryption(this);
    // The D1 and D2 saves are QActions owned by the window, so SaveToDiskDGpgExecute can reach
    // either one by trigger().
    SaveToDiskD1Gpg = new QAction(&window);
    SaveToDiskD1Gpg->setObjectName(QStringLiteral("SaveToDiskD1Gpg"));
    SaveToDiskD2Gpg = new QAction(&window);
    SaveToDiskD2Gpg->setObjectName(QStringLiteral("SaveToDiskD2Gpg"));
    AttachmentController* lists = &reading.attachments();
    connect(lists, &AttachmentController::decryptRequested, this, &PgpController::DecryptGpgExecute);
    connect(lists, &AttachmentController::decryptAndSaveRequested, this, &PgpController::SaveToDiskDGpgExecute);
    connect(lists, &AttachmentController::decryptOpenRequested, this, &PgpController::DecryptGpgA1Execute);
    connect(SaveToDiskD1Gpg, &QAction::triggered, this, &PgpController::SaveToDiskD1GpgExecute);
    connect(SaveToDiskD2Gpg, &QAction::triggered, this, &PgpController::SaveToDiskD2GpgExecute);

    // Inline and header-less runs end alike, so both runners share FileRunnerTerminate; the other
    // three runners each have a handler of their own.
    connect(&m_fileRunner, &GpgRun::finished, this, &PgpController::FileRunnerTerminate);
    connect(&m_inlineRunner, &GpgRun::finished, this, &PgpController::FileRunnerTerminate);
    connect(&m_showRunner, &GpgRun::finished, this, &PgpController::ShowRunnerTerminate);
    connect(&m_saveRunner1, &GpgRun::finished, this, &PgpController::SaveRunner1Terminate);
    connect(&m_saveRunner2, &GpgRun::finished, this, &PgpController::SaveRunner2Terminate);

    // Watchdog for runAndWait: if a run has not ended 75000 ms after it starts, Timer1Timer gives
    // the wait up.
    Timer1.setInterval(75000);
    connect(&Timer1, &QTimer::timeout, this, &PgpController::Timer1Timer);
    // Called for its side effect: both delimiter settings get their defaults written at start-up.
    delimiter();
}

QString PgpController::gpgPath() const
{
    return GpgProgram::usablePath(m_window.settings().parameters);
}

// DLMTDStr1 and DLMTDStr2 get their defaults written back together.
QString PgpController::delimiter()
{
    ParameterTable& parameters = m_window.settings().parameters;
    const QString first = parameters.valueOrApply(QStringLiteral("DLMTDStr1"), kDelimiterDefault);
    parameters.valueOrApply(QStringLiteral("DLMTDStr2"), QStringLiteral("=-="));
    return first;
}

// ---------------------------------------------------------------- waiting

bool PgpController::runAndWait(GpgRun& runner, Waiting text)
{
    QuilletState& state = m_window.state;
    m_window.setStatusText(StatusPanel::Message, text == Waiting::Full ? kWaiting : kWaitingAscii);
    // Delay(10) lets other events run, so a second wait can start inside this one; the outer flag
    // is saved here and put back after, so ended() still hands the outer wait its outcome.
    const bool outerWait = m_waiting;
    // A runner that is still busy is not started twice, for example one the watchdog gave up on;
    // false then means nothing ran.
    if (runner.isRunning()) {
        m_window.prompt().information(kBusy);
        return false;
    }
    // These three are reset before the start so that nothing left from an earlier run, ended or
    // given up, can end or decide this wait.
    state.TerminateState = false;
    m_gaveUp = false;
    m_outcome = GpgRun::Outcome();
    m_waiting = true;
    Timer1.start();
    // The display serial and JIS flag at the start are kept per runner, so the end handler can
    // spot a stale result and decode with its own run's flag even if JISFlg has changed since.
    m_runFor.insert(&runner, {m_reading.displaySerial(), JISFlg});
    // The runner is handed m_files as they are now; the end handlers take the files back from the
    // outcome, because a later command may have replaced m_files.
    runner.start(gpgPath(), m_files);
    // Within this file, TerminateState is set only by ended() or by Timer1Timer.
    while (!state.TerminateState)
        Delay(10);
    Timer1.stop();
    m_waiting = outerWait;
    // After the watchdog has given up, no error is reported here; a run that ends later with no
    // output reports its own failure in ended() when no wait is in progress.
    if (!m_gaveUp && !m_outcome.written)
        m_window.prompt().error(kFailed.arg(m_outcome.errorText));
    else
        m_window.prompt().information(kDone);
    return true;
}

void PgpController::Timer1Timer()
{
    // A run that ended just as the timer fired has already set TerminateState, and the watchdog
    // then says nothing.
    if (m_window.state.TerminateState)
        return;
    m_window.prompt().information(kWatchdog);
    // m_gaveUp stops runAndWait from reporting the empty outcome as a failure.
    m_gaveUp = true;
    m_window.state.TerminateState = true;
}

// Every end handler finishes here: a wait takes the outcome; a run that
// ends after its wait was given up says itself that it failed.
void PgpController::ended(const GpgRun::Outcome& outcome)
{
    m_window.setStatusText(StatusPanel::Message, QString());
    // Setting this flag is what ends the polling loop in runAndWait, so every end handler must
    // reach this call.
    m_window.state.TerminateState = true;
    if (m_waiting)
        m_outcome = outcome;
    else if (!outcome.written)
        m_window.prompt().error(kFailed.arg(outcome.errorText));
}

bool PgpController::writeInput(const QByteArray& input)
{
    return writeFileReplacing(m_files.input, input);
}

QByteArray PgpController::takeOutput()
{
    QFile file(m_files.output);
    QByteArray bytes;
    // An output file that cannot be opened reads as an empty byte array, which the callers take as
    // empty plaintext.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    return bytes;
}

// ---------------------------------------------------------------- the display's hooks

bool PgpController::decryptInline(const QStringList& bodyLines)
{
    // The JIS flag is taken from the armoured lines, and runAndWait stores it with this run in
    // m_runFor.
    JISFlg = PgpArmour::inlineIsJis(bodyLines);
    m_files = PgpWorkFiles::forMessage(workFolderPath(m_window.state.MyAppDataPath));
    // The input is written even when GnuPG is missing; showUndecrypted then deletes it again.
    writeInput(PgpArmour::inlineInput(bodyLines));
    m_leftEncrypted = false;
    if (gpgPath().isEmpty()) {
        showUndecrypted(bodyLines.join(u'\n'), kGpg2Path);
        return true;
    }
    // true is returned whether the run ended, was given up or was never started because the runner
    // was busy.
    runAndWait(m_inlineRunner, Waiting::Full);
    return true;
}

bool PgpController::decryptHeaderless(const QString& headerBlock)
{
    // Header-less input is never read as JIS, so its plaintext is decoded as UTF-8.
    JISFlg = false;
    const MimeMessage* message = m_reading.message();
    m_files = PgpWorkFiles::forMessage(workFolderPath(m_window.state.MyAppDataPath));
    // With no message loaded, only the header block goes into the input.
    const QStringList body = message ? message->bodyLines() : QStringList();
    writeInput(PgpArmour::headerlessInput(headerBlock, body));
    m_leftEncrypted = false;
    if (gpgPath().isEmpty()) {
        showUndecrypted(headerBlock + QStringLiteral("\n\n") + body.join(u'\n'), kGpgPath);
        return true;
    }
    runAndWait(m_fileRunner, Waiting::Full);
    return true;
}

// Without GnuPG the message stays on display as it came, its encrypted
// text in the text pane; the user is told what to set.
void PgpController::showUndecrypted(const QString& text, const QString& whatToSet)
{
    m_files.removeBoth();
    // This is the value leftEncrypted() reports to the display afterwards.
    m_leftEncrypted = true;
    m_window.textPane()->setPlainText(text);
    m_window.prompt().information(whatToSet);
}

bool PgpController::isStale(const QObject* runner) const
{
    const auto* run = qobject_cast<const GpgRun*>(runner);
    // A runner never recorded in m_runFor is not stale, nor is one whose display serial still
    // matches; a run started for display 7 that ends while display 8 is shown is stale.
    return run && m_runFor.contains(run) && m_runFor.value(run).display != m_reading.displaySerial();
}

void PgpController::FileRunnerTerminate(const GpgRun::Outcome& outcome)
{
    if (isStale(sender())) {
        // Given up on, and another message is shown now: its plaintext
        // must not land in that message's pane, nor be registered with it.
        outcome.files.removeBoth();
        return;
    }
    // Taking the run's own files back makes the reads and removals below act on this run's pair.
    m_files = outcome.files;
    if (outcome.written) {
        const QByteArray bytes = takeOutput();
        // A runner missing from m_runFor falls back to the current JISFlg.
        const bool jis = m_runFor.value(qobject_cast<const GpgRun*>(sender()), {0, JISFlg}).jis;
        // JIS output is decoded as ISO-2022-JP, and all other output as UTF-8.
        const QString text = jis ? Charsets::decode(bytes, "ISO-2022-JP") : QString::fromUtf8(bytes);
        m_window.textPane()->setPlainText(text);
        // Plaintext that comes after the display ended is what it registers.
        if (DisplayedMessage* shown = m_reading.displayed(); shown && shown->MDatType() == MessageType::Encrypted)
            shown->setBody(text);
    }
    // Both files are removed whether or not output was written, and before ended() lets the wait
    // return.
    m_files.removeBoth();
    ended(outcome);
}

// ---------------------------------------------------------------- list commands

void PgpController::DecryptGpgExecute()
{
    // Only list 1 decrypts on the list's request; on any other page the request does nothing.
    if (m_window.currentPage() == MainFrame::Attachment1Page)
        DecryptGpgA1Execute();
}

void PgpController::SaveToDiskDGpgExecute()
{
    // The current page picks which list's save runs; on any other page nothing happens.
    const int page = m_window.currentPage();
    if (page == MainFrame::Attachment1Page)
        SaveToDiskD1Gpg->trigger();
    else if (page == MainFrame::Attachment2Page)
        SaveToDiskD2Gpg->trigger();
}

bool PgpController::saveSelectedAttachment(const MimeMessage& message, const QString& caption)
{
    const MimePart* part = AttachmentRules::findAttachment(message, caption);
    // A missing part and a failed write give the same message.
    if (!part || !writeFileReplacing(m_files.input, message.attachmentContent(*part))) {
        m_window.prompt().error(kNoSuchPart.arg(caption));
        return false;
    }
    return true;
}

// An item of list I, of a mail or of an Outlook message.
bool PgpController::saveListedAttachment(const QString& caption)
{
    // The list-I item is written straight into the input work file, replacing what it held.
    if (!m_reading.attachments().items().write(AttachmentItems::List::I, caption, m_files.input).ok()) {
        m_window.prompt().error(kNoSuchPart.arg(caption));
        return false;
    }
    return true;
}

bool PgpController::armourTest()
{
    const QString headerBlock = PgpArmour::fileHeaderBlock(m_files.input);
    if (PgpArmour::isArmoured(headerBlock))
        return true;
    // The header block is shown first, so the user sees what the file holds in place of armour,
    // and then why it is refused; the input file is deleted because nothing will read it.
    m_window.prompt().information(printable(headerBlock));
    m_window.prompt().information(kNotGpgData);
    QFile::remove(m_files.input);
    return false;
}

void PgpController::DecryptGpgA1Execute()
{
    const QString caption = m_reading.attachments().selectedCaption(1);
    // An item whose caption contains kUntitledAttachment is reported as already decrypted, and the
    // panes are left as they are.
    if (!caption.isNull() && caption.contains(kUntitledAttachment)) {
        m_window.setStatusText(StatusPanel::Message, kAlreadyDecrypted);
        return;
    }
    // The panes are cleared and two commands disabled before the caption is checked, so with
    // nothing selected the user is left with empty panes.
    m_window.textPane()->clear();
    m_window.attachmentList(2)->clear();
    m_window.showPage(MainFrame::Attachment1Page);
    using Command = AttachmentController::Command;
    for (const Command c : {Command::SavetoDisk, Command::OpenWith})
        m_reading.attachments().setEnabled(c, false);
    if (caption.isNull())
        return;
    m_files = PgpWorkFiles::forAttachment(workFolderPath(m_window.state.MyAppDataPath), caption);
    if (!saveListedAttachment(caption) || !armourTest())
        return;
    if (gpgPath().isEmpty()) {
        m_window.prompt().information(kGpgPath);
        return;
    }
    // Waiting::Ascii puts kWaitingAscii in the status bar in place of kWaiting.
    runAndWait(m_showRunner, Waiting::Ascii);
}

void PgpController::listDecrypted(const MimeMessage* message)
{
    // A missing message, or one without parts, lists nothing and leaves the page as it was.
    if (!message || !message->hasParts())
        return;
    for (const MimePart& part : message->parts()) {
        if (!part.isAttachment)
            continue;
        const DecryptedMessage::Listing item = DecryptedMessage::listingFor(part.fileName);
        // Page 2 is brought up only when there is an attachment to list.
        m_window.showPage(MainFrame::Attachment2Page);
        m_reading.attachments().listInList2(item.caption, item.iconType);
    }
}

void PgpController::ShowRunnerTerminate(const GpgRun::Outcome& outcome)
{
    if (isStale(sender())) {
        outcome.files.removeBoth();
        return;
    }
    m_files = outcome.files;
    m_window.attachmentList(2)->clear();
    if (outcome.written) {
        // The steps are applied in the order DecryptedMessage gives them, so a later Text step
        // replaces an earlier one in the text pane.
        const DecryptedMessage::Shown shown = DecryptedMessage::show(takeOutput(), delimiter());
        // Kept in the attachment items, from where SaveToDiskD2GpgExecute later takes list-2
        // attachments.
        m_reading.attachments().items().setDecrypted(shown.message);
        for (const DecryptedMessage::Step& step : shown.steps) {
            switch (step.kind) {
            case DecryptedMessage::Step::Attachment:
                m_window.showPage(MainFrame::Attachment2Page);
                m_reading.attachments().listInList2(step.value, step.iconType);
                break;
            case DecryptedMessage::Step::Html:
                m_reading.showHtmlPage(step.value);
                break;
            case DecryptedMessage::Step::Text:
                m_window.textPane()->setPlainText(step.value);
                break;
            }
        }
    }
    m_files.removeBoth();
    ended(outcome);
}

void PgpController::SaveToDiskD1GpgExecute()
{
    using Command = AttachmentController::Command;
    // All four open and save commands are disabled while list 1 is decrypted for saving.
    for (const Command c : {Command::SavetoDisk, Command::SaveToDiskA2, Command::OpenWith, Command::OpenWithA2})
        m_reading.attachments().setEnabled(c, false);
    const QString caption = m_reading.attachments().selectedCaption(1);
    if (caption.isNull())
        return;
    m_files = PgpWorkFiles::forAttachment(workFolderPath(m_window.state.MyAppDataPath), caption);
    // The caption is kept for SaveRunner1Terminate, which offers the save under it after the run.
    m_saveCaption = caption;
    // An empty list 1 stops here, after the work files and caption have already been set.
    if (m_window.attachmentList(1)->count() == 0)
        return;
    if (!saveListedAttachment(caption) || !armourTest())
        return;
    if (gpgPath().isEmpty()) {
        m_window.prompt().information(kGpgPath);
        return;
    }
    runAndWait(m_saveRunner1, Waiting::Full);
}

void PgpController::SaveRunner1Terminate(const GpgRun::Outcome& outcome)
{
    // Unlike the show and inline handlers, this one has no stale check: a late result is still
    // listed and offered for saving.
    m_files = outcome.files;
    m_window.attachmentList(2)->clear();
    QString text;
    if (outcome.written) {
        // Output that does not parse as a message leaves text empty and lists nothing.
        std::shared_ptr<const MimeMessage> message = MimeMessage::parse(takeOutput());
        if (message) {
            listDecrypted(message.get());
            text = DecryptedMessage::savedText(*message, delimiter());
            m_reading.attachments().items().setDecrypted(message);
        }
    }
    // The plaintext files are removed before the modal save dialog opens, and ended() comes after
    // the dialog, so the wait in runAndWait lasts until the dialog closes.
    m_files.removeBoth();
    if (outcome.written)
        saveDecryptedText(text, m_saveCaption);
    ended(outcome);
}

void PgpController::SaveToDiskD2GpgExecute()
{
    using Command = AttachmentController::Command;
    for (const Command c : {Command::SavetoDisk, Command::OpenWith, Command::OpenWithA1})
        m_reading.attachments().setEnabled(c, false);
    const QString caption = m_reading.attachments().selectedCaption(2);
    if (caption.isNull())
        return;
    m_files = PgpWorkFiles::forAttachment(workFolderPath(m_window.state.MyAppDataPath), caption);
    m_saveCaption = caption;
    if (m_window.attachmentList(2)->count() == 0)
        return;
    // Only items with an encrypted extension are passed on; others are refused before anything is
    // written.
    if (!AttachmentRules::hasEncryptedExtension(caption)) {
        m_window.prompt().information(kNotEncryptedFile);
        return;
    }
    // The attachment comes from the decrypted message kept by the show or D1 save path; without
    // one, the command stops with no message.
    const MimeMessage* decrypted = m_reading.attachments().items().decrypted();
    if (!decrypted || !saveSelectedAttachment(*decrypted, caption))
        return;
    if (gpgPath().isEmpty()) {
        m_window.prompt().information(kGpgPath);
        return;
    }
    runAndWait(m_saveRunner2, Waiting::Full);
}

void PgpController::SaveRunner2Terminate(const GpgRun::Outcome& outcome)
{
    // List 2 is left as it is, because this path only saves the plaintext of an inner attachment.
    m_files = outcome.files;
    QString text;
    if (outcome.written) {
        if (const auto message = MimeMessage::parse(takeOutput()))
            text = DecryptedMessage::savedText(*message, delimiter());
    }
    m_files.removeBoth();
    if (outcome.written)
        saveDecryptedText(text, m_saveCaption);
    ended(outcome);
}

// The plaintext offered under the item's name with ".txt", written as
// UTF-8 with a byte-order mark.
void PgpController::saveDecryptedText(const QString& text, const QString& caption)
{
    const QString safe = AttachmentRules::SafeAttachName(caption);
    // Only the last extension is replaced: "report.pdf.gpg" is offered as "report.pdf.txt", and
    // "notes" as "notes.txt".
    const QString base
        = QFileInfo(safe).suffix().isEmpty() ? safe : safe.left(safe.size() - QFileInfo(safe).suffix().size() - 1);
    const QString target = m_window.prompt().saveFileName(base + QStringLiteral(".txt"),
                                                          QStringLiteral("テキストファイル (*.txt) (*.txt)"));
    // An empty name means the dialog was cancelled, so nothing is written.
    if (target.isEmpty())
        return;
    QString error;
    // A failed write shows the error text that writeFileReplacing filled in.
    if (!writeFileReplacing(target, QByteArray("\xEF\xBB\xBF") + text.toUtf8(), &error))
        m_window.prompt().error(error);
}
