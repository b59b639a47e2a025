#pragma once

#include "archive/Registration.h"

#include <QList>
#include <QString>

#include <functional>

class TDm_Ldb;

// Registration several messages to a transaction: each message still all
// or nothing (a savepoint), the batch committed when it holds commitEvery,
// the body index settled after each commit. Until its commit a batch's
// messages are not in the archive: a commit that fails (a full disk) says
// which of them were lost, so that nobody counts or reports them as stored.
class RegistrationBatch
{
public:
    // A registered message of the batch, by the caller's own number for it.
    struct Entry
    {
        int tag = 0;
        bool replaced = false; // it replaced a different file under its key
    };

    RegistrationBatch(TDm_Ldb& dm, int commitEvery);

    // Registers one message into the open batch (begun when none is open).
    // A failed write of the archive's (a full disk, a lost connection) is
    // no refusal of the message: the whole batch is rolled back then, lost()
    // names it, and failed() is true; the caller stops. Writing on past an
    // I/O error and committing it crashed the engine.
    Registration::Result add(const Registration::Input& input, bool replacesAnother, int tag);
    bool failed() const { return !m_error.isEmpty(); }
    // The batch holds commitEvery messages: time to commit it.
    bool full() const { return m_pending.size() >= m_commitEvery; }
    // Commits the open batch; false when the commit failed (then the batch
    // is rolled back and lost() has named its messages).
    bool commit();

    // What each commit stored, in order.
    std::function<void(const QList<Entry>& stored)> committed;
    // What a failed commit took back out, and the archive's reason.
    std::function<void(const QList<Entry>& lost, const QString& error)> lost;
    // Run in the transaction just before its commit (one is begun when no
    // message opened it): what it writes is stored with the batch or not
    // at all. False (with the reason) rolls the batch back.
    std::function<bool(QString* error)> beforeCommit;

    QString error() const { return m_error; }

private:
    void rollBack(const QString& error);

    TDm_Ldb& m_dm;
    int m_commitEvery;
    bool m_open = false;
    QList<Entry> m_pending;
    QString m_error;
};
