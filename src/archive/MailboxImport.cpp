#include "archive/MailboxImport.h"

#include "archive/ArchiveTexts.h"
#include "archive/MessageImporter.h"
#include "reading/MailboxReader.h"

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

Summary import(TDm_Ldb& dm, const QString& path, const Options& options)
{
    MessageImporter importer(dm, options);
    if (!importer.open())
        return importer.summary();
    const QString readError = MailboxReader::forEachMessage(path, [&](const MailboxReader::Message& m) {
        importer.summary().done = m.done;
        importer.summary().total = m.total;
        return importer.add(m.bytes, MailboxReader::storedName(m), m.fallbackDate, {m.mailbox, m.position},
                            m.unreadable);
    });
    Summary& summary = importer.summary();
    if (!importer.commit())
        return summary;
    if (!readError.isEmpty() && summary.error.isEmpty())
        summary.error = readError;
    return summary;
}

} // namespace MailboxImport
