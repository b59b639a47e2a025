#pragma once

#include "archive/MailboxImport.h"
#include "archive/RegistrationBatch.h"

#include <QDateTime>
#include <QHash>

#include <functional>

class TDm_Ldb;

// Registers messages one by one, each exactly as registering it as an .eml
// would (the same display without a window, the same fields, rows and
// refusals), several to a transaction. A message archived already with the
// same bytes is left as it is, so a run done again completes without
// duplicates. Mailbox imports and the IMAP archive share it.
class MessageImporter
{
public:
    // Where a message came from, for its line when it is refused.
    struct Source
    {
        QString mailbox;
        int position = 0;
    };

    MessageImporter(TDm_Ldb& dm, const MailboxImport::Options& options);

    // Opens the archive; false with the summary's error.
    bool open();
    // One message. unreadable: why its bytes could not be read at all.
    // False when the run must stop (a commit failed, or progress cancelled).
    bool add(const QByteArray& bytes, const QString& storedName, const QDateTime& fallbackDate, const Source& source,
             const QString& unreadable = QString());
    // Commits what is open; beforeCommit (when set) runs inside the same
    // transaction, so what it writes is stored with the messages or not at
    // all. False with the summary's error.
    bool commit(const std::function<bool(QString* error)>& beforeCommit = {});

    MailboxImport::Summary& summary() { return m_summary; }
    void refuse(const Source& source, const QString& reason, const QString& detail = QString());

private:
    bool keepGoing();
    void lose(const QList<RegistrationBatch::Entry>& entries, const QString& error);

    TDm_Ldb& m_dm;
    const MailboxImport::Options& m_options;
    RegistrationBatch m_batch;
    MailboxImport::Summary m_summary;
    QHash<int, Source> m_inBatch; // registered in the open batch, by tag
    int m_lastTag = 0;
};
