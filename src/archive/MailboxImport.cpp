#include "archive/MailboxImport.h"

#include "archive/ArchiveTexts.h"
#include "archive/Registration.h"
#include "archive/RegistrationBatch.h"
#include "archive/TDm_Ldb.h"
#include "reading/DisplayedMessage.h"
#include "reading/MailboxReader.h"
#include "reading/MessageSummary.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>

using namespace ArchiveTexts;

namespace MailboxImport {

int Summary::refusedCount() const
{
    int n = 0;
    for (const int count : refused)
        n += count;
    return n;
}

QString Summary::describe() const
{
    QString text = kImportSummary.arg(registered).arg(replaced).arg(alreadyArchived).arg(refusedCount());
    QStringList reasons;
    for (auto it = refused.constBegin(); it != refused.constEnd(); ++it)
        reasons << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
    if (!reasons.isEmpty())
        text += QStringLiteral(" (") + reasons.join(QStringLiteral(", ")) + u')';
    if (cancelled)
        text += u' ' + kImportCancelled;
    return text;
}

namespace {

// Why a message cannot be registered, in a few words, or empty.
QString refusalReason(const std::unique_ptr<DisplayedMessage>& shown, const QString& displayError)
{
    if (!shown)
        return displayError.isEmpty() ? kImportUnreadable : displayError.section(QStringLiteral(": "), 0, 0);
    if (shown->field(DisplayedMessage::MessageId).trimmed().isEmpty())
        return kImportNoId;
    if (!shown->date().isValid())
        return kImportNoDate;
    return {};
}

class Importer
{
public:
    Importer(TDm_Ldb& dm, const Options& options)
        : m_dm(dm)
        , m_options(options)
    {
        m_batch.committed = [this](const QList<RegistrationBatch::Entry>&) { m_inBatch.clear(); };
        m_batch.lost
            = [this](const QList<RegistrationBatch::Entry>& entries, const QString& error) { lose(entries, error); };
    }

    Summary run(const QString& path)
    {
        QString error;
        if (!m_dm.open(&error)) {
            m_summary.error = error;
            return m_summary;
        }
        const QString readError
            = MailboxReader::forEachMessage(path, [this](const MailboxReader::Message& m) { return one(m); });
        if (!commit())
            return m_summary;
        if (!readError.isEmpty() && m_summary.error.isEmpty())
            m_summary.error = readError;
        return m_summary;
    }

private:
    bool one(const MailboxReader::Message& message)
    {
        m_summary.done = message.done;
        m_summary.total = message.total;
        if (!message.unreadable.isEmpty()) {
            refuse(message, message.unreadable.section(QStringLiteral(": "), 0, 0), message.unreadable);
            return keepGoing();
        }
        QString displayError;
        const auto shown = displayBytesWithoutWindow(message.bytes, MailboxReader::storedName(message),
                                                     m_options.accountRows, &displayError, message.fallbackDate);
        const QString reason = refusalReason(shown, displayError);
        if (!reason.isEmpty()) {
            refuse(message, reason);
        } else {
            const Registration::Input input = Registration::inputFrom(*shown);
            const Registration::StoredState stored = Registration::storedState(m_dm, input);
            if (stored == Registration::StoredState::Same) {
                ++m_summary.alreadyArchived;
            } else {
                const bool replaced = stored == Registration::StoredState::Different;
                const int tag = ++m_lastTag;
                const Registration::Result result = m_batch.add(input, replaced, tag);
                if (!result.ok()) {
                    refuse(message, result.message.section(QStringLiteral("\r\n"), 0, 0));
                } else {
                    ++(replaced ? m_summary.replaced : m_summary.registered);
                    m_inBatch.insert(tag, {message.mailbox, message.position});
                }
                if (m_batch.full() && !commit())
                    return false;
            }
        }
        return keepGoing();
    }

    bool keepGoing()
    {
        if (m_options.progress && !m_options.progress(m_summary)) {
            m_summary.cancelled = true;
            return false;
        }
        return true;
    }

    // reason counts in the summary; detail (the reason and what it names)
    // is what the message's own line says.
    void refuse(const MailboxReader::Message& message, const QString& reason, const QString& detail = QString())
    {
        refuse(message.mailbox, message.position, reason, detail);
    }

    void refuse(const QString& mailbox, int position, const QString& reason, const QString& detail = QString())
    {
        ++m_summary.refused[reason];
        if (m_options.refused)
            m_options.refused({mailbox, position, detail.isEmpty() ? reason : detail});
    }

    bool commit()
    {
        if (m_batch.commit())
            return true;
        m_summary.error = kImportCommitFailed + m_batch.error();
        return false;
    }

    // What a failed commit took back out is neither counted nor left unnamed.
    void lose(const QList<RegistrationBatch::Entry>& entries, const QString& error)
    {
        for (const RegistrationBatch::Entry& lost : entries) {
            --(lost.replaced ? m_summary.replaced : m_summary.registered);
            const Where where = m_inBatch.take(lost.tag);
            refuse(where.mailbox, where.position, kImportNotStored,
                   kImportNotStored + u' ' + kImportCommitFailed + error);
        }
    }

    struct Where
    {
        QString mailbox;
        int position = 0;
    };
    QHash<int, Where> m_inBatch; // registered in the open batch, by tag
    int m_lastTag = 0;

    TDm_Ldb& m_dm;
    const Options& m_options;
    RegistrationBatch m_batch{m_dm, m_options.commitEvery};
    Summary m_summary;
};

} // namespace

Summary import(TDm_Ldb& dm, const QString& path, const Options& options)
{
    return Importer(dm, options).run(path);
}

} // namespace MailboxImport
