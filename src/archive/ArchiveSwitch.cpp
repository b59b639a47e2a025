#include "archive/ArchiveSwitch.h"

#include "archive/ArchiveTarget.h"
#include "archive/ArchiveTexts.h"
#include "archive/EmbeddedLock.h"
#include "archive/TDm_Ldb.h"
#include "base/Prompt.h"
#include "base/QuilletState.h"

using namespace ArchiveTexts;

namespace ArchiveSwitch {

namespace {

// The caption shown when no archive could be opened at all.
const QString kUnopenedCaption = QStringLiteral("Mail DB");

class Switch
{
public:
    Switch(TDm_Ldb& dm, EmbeddedLock& lock, QuilletState& state, Prompt& prompt)
        : m_dm(dm)
        , m_lock(lock)
        , m_state(state)
        , m_prompt(prompt)
    {
        m_result.caption = dm.caption();
        m_result.connectable = dm.isOpen();
    }

    Result run(const ArchiveTarget& target)
    {
        const ArchiveTarget previous{m_state.Ldb_Host1, m_state.Ldb_Path1};
        if (target.host != previous.host || target.path != previous.path) {
            m_dm.close();
            m_result.connectable = false;
            m_state.Ldb_Host1 = target.host;
            m_state.Ldb_Path1 = target.path;
            if (!pointAndOpen())
                m_result.caption = kNoDatabaseCaption;
            if (!m_dm.isOpen() && !reopen()) {
                // The new values stay, to be stored at exit.
                m_result.caption = kUnopenedCaption;
                m_result.connectable = false;
                m_prompt.information(kCannotConnect);
                return m_result;
            }
        }
        moveLock(previous);
        return m_result;
    }

private:
    // Points the connection at the archive of the state and opens it,
    // converting an old on-disk structure when the user agrees.
    bool pointAndOpen()
    {
        m_result.caption = m_dm.pointConnection(ArchiveTarget{m_state.Ldb_Host1, m_state.Ldb_Path1});
        if (!m_dm.open())
            return false;
        m_result.connectable = true;
        const auto monitor = m_dm.readMonitor();
        if (monitor && TDm_Ldb::needsUpgrade(monitor->ods)
            && m_prompt.question(kConvertQuestion.arg(monitor->databaseName.trimmed())) == Prompt::Answer::Yes) {
            m_dm.close();
            m_result.connectable = false;
            m_dm.upgrade(m_dm.target().databaseName());
            m_prompt.information(kConverted);
            if (!m_dm.open())
                return false;
            m_result.connectable = true;
        }
        return true;
    }

    bool reopen()
    {
        if (!m_dm.open())
            return false;
        m_result.connectable = true;
        return true;
    }

    // The lock goes with the archive: released beside the previous one,
    // taken beside the new one; a folder another program holds sends
    // everything back.
    void moveLock(const ArchiveTarget& previous)
    {
        if (m_state.emb_Flg)
            m_lock.release();
        takeEmbeddedLock(m_state, m_lock);
        if (!m_state.emb_Flg || m_state.Semafore_Flg)
            return;
        m_prompt.information(kLockedElsewhere);
        m_result.lockedElsewhere = true;
        m_state.Ldb_Host1 = previous.host;
        m_state.Ldb_Path1 = previous.path;
        takeEmbeddedLock(m_state, m_lock);
        m_dm.close();
        m_result.connectable = false;
        pointAndOpen();
    }

    TDm_Ldb& m_dm;
    EmbeddedLock& m_lock;
    QuilletState& m_state;
    Prompt& m_prompt;
    Result m_result;
};

} // namespace

Result switchTo(TDm_Ldb& dm, EmbeddedLock& lock, QuilletState& state, const ArchiveTarget& target, Prompt& prompt)
{
    return Switch(dm, lock, state, prompt).run(target);
}

bool reopenAfterCancel(TDm_Ldb& dm, Prompt& prompt)
{
    if (dm.isOpen())
        return true;
    if (dm.open())
        return true;
    prompt.information(kServerDown);
    return false;
}

} // namespace ArchiveSwitch
