#include "imap/ImapArchive.h"

#include "archive/MessageImporter.h"
#include "archive/Registration.h"
#include "archive/TDm_Ldb.h"
#include "imap/ImapFolderState.h"
#include "imap/ImapSession.h"
#include "imap/ImapTexts.h"

#include <QSet>

#include <limits>

using namespace ImapTexts;

namespace ImapArchive {

namespace {

// "送信済み_12.eml": the folder's hierarchy and anything a file name must
// not hold become "_".
QString storedName(const QString& folder, quint32 uid)
{
    QString name = folder;
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            c = u'_';
    }
    return name + u'_' + QString::number(uid) + QStringLiteral(".eml");
}

class Run
{
public:
    Run(TDm_Ldb& dm, ImapSession& session, const QString& account, const Options& options)
        : m_dm(dm)
        , m_session(session)
        , m_account(account)
        , m_options(options)
        , m_importOptions(importOptions())
        , m_importer(dm, m_importOptions)
    { }

    Summary run()
    {
        if (!m_importer.open()) {
            m_summary.failures << m_importer.summary().error;
            return finish();
        }
        QString error;
        if (!ImapFolderState::ensureTable(m_dm.database(), &error)) {
            m_summary.failures << kStateFailed.arg(error);
            return finish();
        }
        QList<ImapData::Folder> folders;
        if (!m_session.listFolders(&folders, &error)) {
            if (error == kCancelled)
                m_cancelled = true;
            else
                m_summary.failures << error;
            return finish();
        }
        for (const ImapData::Folder& folder : chosen(folders)) {
            if (!archiveFolder(folder))
                break;
        }
        return finish();
    }

private:
    // Set before the importer is made: its batch takes the size then.
    MailboxImport::Options importOptions()
    {
        MailboxImport::Options o;
        o.accountRows = m_options.accountRows;
        o.refused = [this](const MailboxImport::Refusal& r) {
            m_refusedUids.insert(quint32(r.position));
            if (m_options.refused)
                m_options.refused(r);
        };
        // Commits are this run's, one a fetched batch, each with the
        // folder's state: the importer's own batch never fills.
        o.commitEvery = 1 << 30;
        o.progress = [this](const MailboxImport::Summary&) {
            ++m_done;
            return !m_options.progress || m_options.progress(m_folder, m_done, m_total);
        };
        return o;
    }

    QList<ImapData::Folder> chosen(const QList<ImapData::Folder>& folders)
    {
        QList<ImapData::Folder> out;
        if (m_options.folders.isEmpty()) {
            for (const ImapData::Folder& f : folders) {
                if (chosenByDefault(f))
                    out << f;
            }
            return out;
        }
        for (const QString& wanted : m_options.folders) {
            const auto found = std::find_if(folders.begin(), folders.end(), [&](const ImapData::Folder& f) {
                return f.name == wanted
                    || (wanted.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0
                        && f.name.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0);
            });
            if (found == folders.end() || !found->selectable())
                m_summary.failures << kNoSuchFolder.arg(wanted);
            else
                out << *found;
        }
        return out;
    }

    // False when the run cannot go on (the connection or the archive failed,
    // or it was cancelled).
    bool archiveFolder(const ImapData::Folder& folder)
    {
        m_folder = folder.name;
        QString error;
        ImapSession::Examined examined;
        if (!m_session.examine(folder.wireName, &examined, &error)) {
            folderFailed(folder.name, error);
            return m_session.isOpen();
        }
        const ImapFolderState::State stored
            = ImapFolderState::read(m_dm.database(), m_account, folder.wireName, &error);
        if (!error.isEmpty()) {
            m_summary.failures << kStateFailed.arg(error);
            return false;
        }
        // A changed UIDVALIDITY numbers every message afresh: all are read
        // again, and what is archived already is left alone. So are UIDs
        // that went back below the mark under the same UIDVALIDITY (the
        // server's next UID at or below it), and a mark at the highest UID
        // there is, past which no new one can be counted.
        bool sameNumbers = stored.known && stored.uidValidity == examined.uidValidity;
        if (sameNumbers && stored.lastUid == std::numeric_limits<quint32>::max()) {
            m_summary.notes << kFullPass.arg(folder.name, kUidAtEnd);
            sameNumbers = false;
        } else if (sameNumbers && examined.uidNext != 0 && examined.uidNext <= stored.lastUid) {
            m_summary.notes << kFullPass.arg(folder.name, kUidsWentBack.arg(stored.lastUid).arg(examined.uidNext));
            sameNumbers = false;
        }
        QList<quint32> uids;
        if (!m_session.uidsFrom(sameNumbers ? stored.lastUid + 1 : 1, &uids, &error)) {
            folderFailed(folder.name, error);
            return m_session.isOpen();
        }
        m_done = 0;
        m_total = int(uids.size());
        // The folder's size is known before its first message comes: said
        // at once, and a cancel heard before any fetch.
        if (m_options.progress && !m_options.progress(m_folder, 0, m_total))
            return false;
        ImapFolderState::State state{true, examined.uidValidity, sameNumbers ? stored.lastUid : 0};
        const int batch = qMax(1, m_options.commitEvery);
        // The mark covers only UIDs stored in order from it: after a UID the
        // server did not send, or one that was refused, it stays below, and
        // the next run fetches from there (what this run stored after it is
        // then found archived).
        bool markHeld = false;
        m_refusedUids.clear();
        for (qsizetype at = 0; at < uids.size(); at += batch) {
            const QList<quint32> chunk = uids.mid(at, batch);
            bool going = true;
            QSet<quint32> received;
            const bool fetched = m_session.fetch(
                chunk,
                [&](const ImapData::Fetched& f) {
                    received.insert(f.uid);
                    if (going)
                        going = m_importer.add(f.bytes, storedName(folder.name, f.uid), f.internalDate,
                                               {folder.name, int(f.uid)});
                },
                &error);
            if (m_importer.failed()) {
                m_summary.failures << m_importer.summary().error;
                return false;
            }
            for (const quint32 uid : chunk) {
                const bool stored = received.contains(uid) && !m_refusedUids.contains(uid);
                if (!received.contains(uid) && fetched && going)
                    m_summary.failures << kFolderFailed.arg(folder.name, kUidNotSent.arg(uid));
                markHeld = markHeld || !stored || !fetched || !going;
                if (!markHeld)
                    state.lastUid = qMax(state.lastUid, uid);
            }
            if (!m_importer.commit(writeState(folder.wireName, state))) {
                m_summary.failures << m_importer.summary().error;
                return false;
            }
            if (!fetched) {
                folderFailed(folder.name, error);
                return m_session.isOpen();
            }
            if (!going)
                return false;
        }
        // An empty folder, or one already complete: its numbers are noted.
        if (uids.isEmpty() && !m_importer.commit(writeState(folder.wireName, state))) {
            m_summary.failures << m_importer.summary().error;
            return false;
        }
        return true;
    }

    // A cancel heard while the server was awaited is no failure of the folder.
    void folderFailed(const QString& folder, const QString& error)
    {
        if (error == kCancelled)
            m_cancelled = true;
        else
            m_summary.failures << kFolderFailed.arg(folder, error);
    }

    std::function<bool(QString*)> writeState(const QByteArray& folder, const ImapFolderState::State& state)
    {
        return [this, folder, state](QString* error) {
            return ImapFolderState::write(m_dm.database(), m_account, folder, state, error);
        };
    }

    Summary finish()
    {
        m_summary.messages = m_importer.summary();
        m_summary.messages.error.clear();
        m_summary.messages.cancelled = m_summary.messages.cancelled || m_cancelled;
        return m_summary;
    }

    TDm_Ldb& m_dm;
    ImapSession& m_session;
    QString m_account;
    const Options& m_options;
    MailboxImport::Options m_importOptions;
    MessageImporter m_importer;
    Summary m_summary;
    QString m_folder;
    QSet<quint32> m_refusedUids; // of the folder being archived
    bool m_cancelled = false;
    int m_done = 0;
    int m_total = 0;
};

} // namespace

bool chosenByDefault(const ImapData::Folder& folder)
{
    if (!folder.selectable())
        return false;
    return folder.name.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0
        || folder.specialUse() == QLatin1String("\\Sent");
}

QString accountKey(const QString& user, const QString& host)
{
    return user + u'@' + host.trimmed().toLower();
}

Summary run(TDm_Ldb& dm, ImapSession& session, const QString& account, const Options& options)
{
    return Run(dm, session, account, options).run();
}

Summary run(TDm_Ldb& dm, const ImapAccount& account, const Options& options)
{
    ImapSession session;
    session.setCancelCheck(options.cancelled);
    QString error;
    if (!session.open(account, &error)) {
        Summary failed;
        if (error == kCancelled)
            failed.messages.cancelled = true;
        else
            failed.failures << error;
        return failed;
    }
    const Summary summary = run(dm, session, accountKey(account.user, account.host), options);
    session.logout();
    Registration::settleBodyIndexAfterRun(dm);
    return summary;
}

} // namespace ImapArchive
