#include "archive/MailboxImport.h"

#include "archive/ArchiveTexts.h"
#include "archive/Registration.h"
#include "archive/TDm_Ldb.h"
#include "reading/DisplayedMessage.h"
#include "reading/MailboxReader.h"
#include "reading/MessageSummary.h"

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
    { }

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
                begin();
                const Registration::Result result = Registration::registerMessage(m_dm, input, {}, true);
                if (!result.ok()) {
                    refuse(message, result.message.section(QStringLiteral("\r\n"), 0, 0));
                } else {
                    const bool replaced = stored == Registration::StoredState::Different;
                    ++(replaced ? m_summary.replaced : m_summary.registered);
                    m_pending.append({message.mailbox, message.position, replaced});
                }
                if (++m_inBatch >= qMax(1, m_options.commitEvery) && !commit())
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

    void begin()
    {
        if (m_inBatch == 0)
            m_dm.database().transaction();
    }

    bool commit()
    {
        if (m_inBatch == 0)
            return true;
        m_inBatch = 0;
        QSqlDatabase db = m_dm.database();
        const bool committed = db.commit();
        if (committed) {
            m_pending.clear();
            Registration::settleBodyIndex(m_dm);
            return true;
        }
        m_summary.error = kImportCommitFailed + db.lastError().text();
        db.rollback();
        // What the batch held is not in the archive: neither counted nor
        // left unnamed.
        for (const Pending& lost : std::as_const(m_pending)) {
            --(lost.replaced ? m_summary.replaced : m_summary.registered);
            refuse(lost.mailbox, lost.position, kImportNotStored, kImportNotStored + u' ' + m_summary.error);
        }
        m_pending.clear();
        return false;
    }

    struct Pending
    {
        QString mailbox;
        int position = 0;
        bool replaced = false;
    };
    QList<Pending> m_pending; // registered in the open batch, not yet committed

    TDm_Ldb& m_dm;
    const Options& m_options;
    Summary m_summary;
    int m_inBatch = 0;
};

} // namespace

Summary import(TDm_Ldb& dm, const QString& path, const Options& options)
{
    return Importer(dm, options).run(path);
}

} // namespace MailboxImport
