#include "archive/MailboxImport.h"

#include "archive/ArchiveTexts.h"
#include "archive/MessageImporter.h"
#include "archive/Registration.h"
#include "reading/MailboxReader.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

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
    if (!replacedNames.isEmpty()) {
        text += QStringLiteral("\n") + kReplacedNamed + replacedNames.join(QStringLiteral(", "));
        if (replaced > replacedNames.size())
            text += kReplacedMore.arg(replaced - replacedNames.size());
    }
    return text;
}

void Summary::nameReplaced(const QStringList& names)
{
    for (const QString& name : names) {
        if (replacedNames.size() < kNamedReplacements)
            replacedNames << name;
    }
}

QString replacementName(const QString& messageId, const QString& subject)
{
    return subject.isEmpty() ? messageId : messageId + QStringLiteral("「") + subject + QStringLiteral("」");
}

namespace {

// Messages on their way from the reading thread to the storing one. Bounded
// by count and by bytes, so that large messages never pile up in memory;
// one message always fits.
class PreparedQueue
{
public:
    struct Item
    {
        qint64 done = 0;
        qint64 total = 0;
        MessageImporter::Prepared prepared;
        qsizetype bytes = 0;
    };

    // False once the storing side has stopped: the reader stops too.
    bool push(Item item)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] {
            return m_stopped || m_items.empty() || (m_items.size() < kItems && m_bytes + item.bytes <= kBytes);
        });
        if (m_stopped)
            return false;
        m_bytes += item.bytes;
        m_items.push_back(std::move(item));
        m_changed.notify_all();
        return true;
    }
    // The next message, or nullopt once the reader has finished.
    std::optional<Item> pop()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_finished || !m_items.empty(); });
        if (m_items.empty())
            return std::nullopt;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        m_bytes -= item.bytes;
        m_changed.notify_all();
        return item;
    }
    void finish()
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_items.clear();
        m_changed.notify_all();
    }

private:
    static constexpr std::size_t kItems = 64;
    static constexpr qsizetype kBytes = 64 * 1024 * 1024;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Item> m_items;
    qsizetype m_bytes = 0;
    bool m_finished = false;
    bool m_stopped = false;
};

} // namespace

// The mailbox is read and each message parsed on a thread of its own
// while this one stores them: parsing and storing take about as long as
// each other, and the archive's connection stays on the caller's thread.
Summary import(TDm_Ldb& dm, const QString& path, const Options& options)
{
    MessageImporter importer(dm, options);
    if (!importer.open())
        return importer.summary();
    const bool attachmentWords = importer.keepsAttachmentWords();
    PreparedQueue queue;
    QString readError;
    std::thread reader([&] {
        readError = MailboxReader::forEachMessage(path, [&](const MailboxReader::Message& m) {
            PreparedQueue::Item item{m.done, m.total,
                                     importer.prepare(m.bytes, MailboxReader::storedName(m), m.fallbackDate,
                                                      {m.mailbox, m.position}, m.unreadable, attachmentWords),
                                     m.bytes.size()};
            return queue.push(std::move(item));
        });
        queue.finish();
    });
    Summary& summary = importer.summary();
    while (std::optional<PreparedQueue::Item> item = queue.pop()) {
        summary.done = item->done;
        summary.total = item->total;
        if (!importer.store(std::move(item->prepared))) {
            queue.stop();
            break;
        }
    }
    reader.join();
    if (!importer.commit())
        return summary;
    Registration::settleBodyIndexAfterRun(dm);
    if (!readError.isEmpty() && summary.error.isEmpty() && !summary.cancelled)
        summary.error = readError;
    return summary;
}

} // namespace MailboxImport
