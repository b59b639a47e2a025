#include "archive/RegistrationBatch.h"

#include "archive/TDm_Ldb.h"

#include <QSqlDatabase>
#include <QSqlError>

#include <utility>

RegistrationBatch::RegistrationBatch(TDm_Ldb& dm, int commitEvery)
    : m_dm(dm)
    , m_commitEvery(qMax(1, commitEvery))
{ }

Registration::Result RegistrationBatch::add(const Registration::Input& input, bool replacesAnother, int tag)
{
    if (!m_open) {
        m_dm.database().transaction();
        m_open = true;
    }
    const Registration::Result result = Registration::registerMessage(m_dm, input, {}, true);
    if (result.ok())
        m_pending.append({tag, replacesAnother || result.replacedOther});
    return result;
}

bool RegistrationBatch::commit()
{
    if (!m_open && !beforeCommit)
        return m_error.isEmpty();
    QSqlDatabase db = m_dm.database();
    if (!m_open)
        db.transaction();
    m_open = false;
    const QList<Entry> batch = std::exchange(m_pending, {});
    QString hookError;
    if (beforeCommit && !beforeCommit(&hookError)) {
        m_error = hookError;
        db.rollback();
        if (lost && !batch.isEmpty())
            lost(batch, m_error);
        return false;
    }
    if (db.commit()) {
        Registration::settleBodyIndex(m_dm);
        if (committed && !batch.isEmpty())
            committed(batch);
        return true;
    }
    m_error = db.lastError().text();
    db.rollback();
    if (lost && !batch.isEmpty())
        lost(batch, m_error);
    return false;
}
