/*
 * Groups registrations into one transaction. add begins the transaction on first use, registers
 * each message inside it and records every registered message as an Entry. commit runs
 * beforeCommit, commits, settles the body index and hands the entries to committed. A write
 * failure in add, in the hook or in the commit rolls the whole batch back through rollBack, which
 * passes the pending entries to lost and sets m_error. After that, add and commit refuse until the
 * object is gone.
 */
#include "archive/RegistrationBatch.h"

#include "archive/TDm_Ldb.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <utility>

namespace {

Registration::Result writeFailure(const QString& error)
{
    Registration::Result result;
    result.status = Registration::Result::Status::IndexFailed;
    result.message = error;
    return result;
}

} // namespace

RegistrationBatch::RegistrationBatch(TDm_Ldb& dm, int commitEvery)
    : m_dm(dm)
    , m_commitEvery(qMax(1, commitEvery))
{ }

Registration::Result RegistrationBatch::add(const Registration::Input& input, bool replacesAnother, int tag)
{
    if (failed())
        return writeFailure(m_error);
    if (!m_open) {
        QSqlDatabase db = m_dm.database();
        if (!db.transaction()) {
            m_error = db.lastError().text();
            return writeFailure(m_error);
        }
        m_open = true;
    }
    const Registration::Result result = Registration::registerMessage(m_dm, input, {}, true);
    using Status = Registration::Result::Status;
    // Only a write failure ends the batch, with the first line of its message as the reason;
    // EmptyId or NoDate refuse just this message and the batch goes on.
    if (result.status == Status::IndexFailed || result.status == Status::DataFailed)
        rollBack(result.message.section(QStringLiteral("\r\n"), 0, 0));
    else if (result.ok())
        m_pending.append({tag, replacesAnother || result.replacedOther});
    return result;
}

bool RegistrationBatch::commit()
{
    if (failed())
        return false;
    // With nothing open and no hook there is nothing to store, so no transaction is begun.
    if (!m_open && !beforeCommit)
        return true;
    QSqlDatabase db = m_dm.database();
    if (!m_open && !db.transaction()) {
        m_error = db.lastError().text();
        return false;
    }
    m_open = true;
    QString hookError;
    if (beforeCommit && !beforeCommit(&hookError)) {
        rollBack(hookError);
        return false;
    }
    // Copied so that m_pending is already empty when committed runs.
    const QList<Entry> batch = m_pending;
    if (db.commit()) {
        m_open = false;
        m_pending.clear();
        Registration::settleBodyIndex(m_dm);
        if (committed && !batch.isEmpty())
            committed(batch);
        return true;
    }
    rollBack(db.lastError().text());
    return false;
}

void RegistrationBatch::rollBack(const QString& error)
{
    // An empty reason becomes "?" because failed() takes an empty m_error for no failure.
    m_error = error.isEmpty() ? QStringLiteral("?") : error;
    m_dm.database().rollback();
    m_open = false;
    const QList<Entry> batch = std::exchange(m_pending, {});
    if (lost && !batch.isEmpty())
        lost(batch, m_error);
}
