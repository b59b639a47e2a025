#pragma once

#include "archive/MailboxImport.h"
#include "archive/RegistrationBatch.h"

#include <QDateTime>
#include <QHash>
#include <QMap>

#include <functional>
#include <optional>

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

    // A message read and parsed, ready to be stored: its row's input, or
    // why it is refused.
    struct Prepared
    {
        Source source;
        QString refusal;
        QString detail; // the refusal's full text, when longer
        std::optional<Registration::Input> input;
    };

    MessageImporter(TDm_Ldb& dm, const MailboxImport::Options& options);

    // Opens the archive; false with the summary's error.
    bool open();
    // Whether the archive keeps attachments' words (once open).
    bool keepsAttachmentWords();
    // One message. unreadable: why its bytes could not be read at all.
    // False when the run must stop (a commit failed, or progress cancelled).
    bool add(const QByteArray& bytes, const QString& storedName, const QDateTime& fallbackDate, const Source& source,
             const QString& unreadable = QString());
    // add() in two halves. prepare() touches neither the archive nor the
    // summary, so it may run on another thread; with attachmentWords the
    // attachments' words are read there too.
    Prepared prepare(const QByteArray& bytes, const QString& storedName, const QDateTime& fallbackDate,
                     const Source& source, const QString& unreadable, bool attachmentWords) const;
    bool store(Prepared prepared);
    // Commits what is open; beforeCommit (when set) runs inside the same
    // transaction, so what it writes is stored with the messages or not at
    // all. False with the summary's error.
    bool commit(const std::function<bool(QString* error)>& beforeCommit = {});

    MailboxImport::Summary& summary() { return m_summary; }
    // The archive could not be written (its batch is rolled back): stop.
    bool failed() const { return m_batch.failed(); }
    void refuse(const Source& source, const QString& reason, const QString& detail = QString());

private:
    bool keepGoing();
    void lose(const QList<RegistrationBatch::Entry>& entries, const QString& error);

    TDm_Ldb& m_dm;
    const MailboxImport::Options& m_options;
    RegistrationBatch m_batch;
    MailboxImport::Summary m_summary;
    QHash<int, Source> m_inBatch;         // registered in the open batch, by tag
    QMap<int, QString> m_replacedInBatch; // what each replacement in it replaced, by tag
    int m_lastTag = 0;
};
