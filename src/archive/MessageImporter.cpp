/*
 * Turns raw message bytes into registration input and stores them through a RegistrationBatch,
 * keeping the import summary's counts in step with what is actually committed. prepare() displays
 * the bytes without a window and either settles a refusal or builds the input, touching neither
 * archive nor summary. store() asks whether the key is archived already, adds the message to the
 * batch, and commits once the batch is full. The batch callbacks wired in the constructor clear
 * the per-batch tags after a commit, or undo counts and refuse entries a failed commit took back,
 * using each tag's recorded Source.
 */
#include "archive/MessageImporter.h"

#include "archive/ArchiveTexts.h"
#include "archive/Registration.h"
#include "archive/TDm_Ldb.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageSummary.h"

using namespace ArchiveTexts;

namespace {

// Why a message cannot be registered, in a few words, or empty.
QString refusalReason(const std::unique_ptr<DisplayedMessage>& shown, const QString& displayError)
{
    // Without a display, the reason is the display error's text before its first ": ", so "X:
    // more" is counted as "X".
    if (!shown)
        return displayError.isEmpty() ? kImportUnreadable : displayError.section(QStringLiteral(": "), 0, 0);
    if (shown->field(DisplayedMessage::MessageId).trimmed().isEmpty())
        return kImportNoId;
    if (!shown->date().isValid())
        return kImportNoDate;
    return {};
}

} // namespace

MessageImporter::MessageImporter(TDm_Ldb& dm, const MailboxImport::Options& options)
    : m_dm(dm)
    , m_options(options)
    , m_batch(dm, options.commitEvery)
{
    // Once a commit has kept the batch, nothing in it can be lost any more, so its sources are
    // forgotten.
    m_batch.committed = [this](const QList<RegistrationBatch::Entry>&) { m_inBatch.clear(); };
    m_batch.lost
        = [this](const QList<RegistrationBatch::Entry>& entries, const QString& error) { lose(entries, error); };
}

bool MessageImporter::open()
{
    QString error;
    if (m_dm.open(&error))
        return true;
    m_summary.error = error;
    return false;
}

bool MessageImporter::keepsAttachmentWords()
{
    return m_dm.hasAttachmentIndex();
}

bool MessageImporter::add(const QByteArray& bytes, const QString& storedName, const QDateTime& fallbackDate,
                          const Source& source, const QString& unreadable)
{
    return store(prepare(bytes, storedName, fallbackDate, source, unreadable, false));
}

MessageImporter::Prepared MessageImporter::prepare(const QByteArray& bytes, const QString& storedName,
                                                   const QDateTime& fallbackDate, const Source& source,
                                                   const QString& unreadable, bool attachmentWords) const
{
    // An empty refusal with input set means the message is ready to store.
    Prepared prepared{source, {}, {}, std::nullopt};
    if (!unreadable.isEmpty()) {
        // Refusals are grouped by the short reason, while the full text goes to the refused
        // callback.
        prepared.refusal = unreadable.section(QStringLiteral(": "), 0, 0);
        prepared.detail = unreadable;
        return prepared;
    }
    QString displayError;
    const auto shown = displayBytesWithoutWindow(bytes, storedName, m_options.accountRows, &displayError, fallbackDate);
    prepared.refusal = refusalReason(shown, displayError);
    if (!prepared.refusal.isEmpty())
        return prepared;
    prepared.input = Registration::inputFrom(*shown);
    if (attachmentWords && prepared.input->attachmentWords) {
        // Read here, and the parsed message let go with the reading.
        prepared.input->attachmentWords = [words = prepared.input->attachmentWords()] { return words; };
    }
    return prepared;
}

bool MessageImporter::store(Prepared prepared)
{
    if (!prepared.input) {
        refuse(prepared.source, prepared.refusal, prepared.detail);
        return keepGoing();
    }
    const Registration::Input& input = *prepared.input;
    const Registration::StoredState stored = Registration::storedState(m_dm, input);
    if (stored == Registration::StoredState::Same) {
        ++m_summary.alreadyArchived;
        return keepGoing();
    }
    // Different means another file holds this key, so this message replaces it.
    const bool replaced = stored == Registration::StoredState::Different;
    // Tags only grow from 1, so each batch entry maps back to one Source and one replacement name.
    const int tag = ++m_lastTag;
    const Registration::Result result = m_batch.add(input, replaced, tag);
    if (m_batch.failed()) {
        // The archive cannot be written: its batch is rolled back (and
        // named), and the run stops rather than write on.
        refuse(prepared.source, kImportNotStored, kImportNotStored + u' ' + kImportCommitFailed + m_batch.error());
        m_summary.error = kImportCommitFailed + m_batch.error();
        return false;
    }
    // Only the first line of the result's message becomes the reason, so similar failures share
    // one count.
    if (!result.ok()) {
        refuse(prepared.source, result.message.section(QStringLiteral("\r\n"), 0, 0));
    } else {
        // Counted before the commit; lose() takes the count back if the commit does not keep the
        // message.
        ++(replaced ? m_summary.replaced : m_summary.registered);
        m_inBatch.insert(tag, prepared.source);
        if (replaced)
            m_replacedInBatch.insert(
                tag, MailboxImport::replacementName(input.fields.Message_ID, input.fields.Message_Subject));
    }
    // A full batch commits here; a failed commit stops the run before progress is asked.
    if (m_batch.full() && !commit())
        return false;
    return keepGoing();
}

bool MessageImporter::keepGoing()
{
    // Without a progress callback the run is never cancelled.
    if (m_options.progress && !m_options.progress(m_summary)) {
        m_summary.cancelled = true;
        return false;
    }
    return true;
}

void MessageImporter::refuse(const Source& source, const QString& reason, const QString& detail)
{
    // Keyed by the short reason, so the summary groups refusals.
    ++m_summary.refused[reason];
    if (m_options.refused)
        m_options.refused({source.mailbox, source.position, detail.isEmpty() ? reason : detail});
}

bool MessageImporter::commit(const std::function<bool(QString* error)>& beforeCommit)
{
    m_batch.beforeCommit = beforeCommit;
    const bool ok = m_batch.commit();
    m_batch.beforeCommit = {};
    // Only what a commit kept is named as replaced.
    if (ok)
        m_summary.nameReplaced(m_replacedInBatch.values());
    // Cleared on failure too, so replacements a failed commit took back are never named.
    m_replacedInBatch.clear();
    if (ok)
        return true;
    m_summary.error = kImportCommitFailed + m_batch.error();
    return false;
}

// What a failed commit took back out is neither counted nor left unnamed.
void MessageImporter::lose(const QList<RegistrationBatch::Entry>& entries, const QString& error)
{
    for (const RegistrationBatch::Entry& lost : entries) {
        // Undoes the count store() added, choosing the counter by whether the entry was a
        // replacement.
        --(lost.replaced ? m_summary.replaced : m_summary.registered);
        refuse(m_inBatch.take(lost.tag), kImportNotStored, kImportNotStored + u' ' + kImportCommitFailed + error);
    }
}
