/*
 * Exercises ArchiveSwitch::switchTo and ArchiveSwitch::reopenAfterCancel against two real embedded
 * archives, with no window. Before each test, init builds the fixture, creates a second archive in
 * its own folder, and takes the lock on the fixture's archive. RecordingPrompt captures every
 * message the user would see. Each case then checks where the connection and lock files end up,
 * the returned caption, and the messages. These cover a successful move, a rollback when the
 * target is locked, staying on an unopenable path, and reopening after cancel.
 */
#include "archive/ArchiveSwitch.h"
#include "archive/ArchiveTexts.h"
#include "archive/EmbeddedLock.h"
#include "base/QuilletState.h"
#include "support/ArchiveFixture.h"
#include "support/RecordingPrompt.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

// Moving from one embedded archive to another without a window: where the
// connection points, where the lock is, what the user is told, and the way
// back when the new archive's folder is held by another program.
class TestArchiveSwitch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void movesConnectionAndLock();
    void sameArchiveRetakesTheLock();
    void heldFolderSendsEverythingBack();
    void unopenableArchiveKeepsTheNewValues();
    void cancelReopensOrSaysTheServerIsDown();

private:
    QString lockIn(const QString& archive) const { return EmbeddedLock::lockFilePath(archive); }
    // Leaves the first ArchiveTarget field empty, so the tests differ only in the path they switch
    // to.
    ArchiveSwitch::Result switchTo(const QString& path)
    {
        return ArchiveSwitch::switchTo(*m_fx.dm, m_lock, m_state, ArchiveTarget{QString(), path}, m_prompt);
    }

    ArchiveFixture m_fx;
    EmbeddedLock m_lock;
    QuilletState m_state;
    RecordingPrompt m_prompt;
    QString m_second;
};

void TestArchiveSwitch::init()
{
    QVERIFY(m_fx.setUp());
    // Kept in its own folder "b", so its lock file path differs from the first archive's.
    m_second = m_fx.env->root() + QStringLiteral("/b/other.fdb");
    QDir().mkpath(QFileInfo(m_second).absolutePath());
    // createArchive signals success with an empty error string.
    QCOMPARE(createArchive(ArchiveTarget{QString(), m_second}), QString());
    // QtTest reuses one object for every test, so state and prompt are reset here rather than
    // carried over.
    m_state = QuilletState();
    m_state.Ldb_Path1 = m_fx.archive;
    // Ldb_Path1 is set first, so the lock is taken on the fixture's archive.
    takeEmbeddedLock(m_state, m_lock);
    QVERIFY(m_state.Semafore_Flg);
    m_prompt = RecordingPrompt();
}

void TestArchiveSwitch::cleanup()
{
    // QtTest calls cleanup even after a failed check, so the lock is always released before
    // teardown.
    m_lock.release();
    m_fx.tearDown();
}

void TestArchiveSwitch::movesConnectionAndLock()
{
    const ArchiveSwitch::Result result = switchTo(m_second);
    QVERIFY(!result.lockedElsewhere);
    QVERIFY(result.connectable);
    QCOMPARE(result.caption, QStringLiteral("Tallowin 管理 -- other.fdb"));
    QCOMPARE(m_state.Ldb_Path1, m_second);
    QCOMPARE(m_fx.dm->target().path, m_second);
    QVERIFY(m_fx.dm->isOpen());
    // The lock moves with the connection: the old lock file is gone and the new one exists.
    QVERIFY(!QFileInfo::exists(lockIn(m_fx.archive)));
    QVERIFY(QFileInfo::exists(lockIn(m_second)));
    QVERIFY(m_prompt.everything().isEmpty());
}

void TestArchiveSwitch::sameArchiveRetakesTheLock()
{
    // Switching to the already-open archive must still leave the lock held, not drop it.
    const ArchiveSwitch::Result result = switchTo(m_fx.archive);
    QVERIFY(result.connectable);
    QVERIFY(m_state.Semafore_Flg);
    QVERIFY(m_lock.held());
    QVERIFY(QFileInfo::exists(lockIn(m_fx.archive)));
    QCOMPARE(result.caption, QStringLiteral("Tallowin 管理 -- archive.fdb"));
}

void TestArchiveSwitch::heldFolderSendsEverythingBack()
{
    // A second EmbeddedLock plays the program that already holds the target folder.
    EmbeddedLock otherProgram;
    QVERIFY(otherProgram.acquire(m_second));
    const ArchiveSwitch::Result result = switchTo(m_second);
    QVERIFY(result.lockedElsewhere);
    QCOMPARE(m_prompt.informations, QStringList{ArchiveTexts::kLockedElsewhere});
    // The path, lock flag, lock and connection all point back at the original archive.
    QCOMPARE(m_state.Ldb_Path1, m_fx.archive);
    QVERIFY(m_state.Semafore_Flg);
    QVERIFY(m_lock.held());
    QCOMPARE(m_fx.dm->target().path, m_fx.archive);
    QVERIFY(m_fx.dm->isOpen());
    QVERIFY(result.connectable);
    QCOMPARE(result.caption, QStringLiteral("Tallowin 管理 -- archive.fdb"));
}

void TestArchiveSwitch::unopenableArchiveKeepsTheNewValues()
{
    const QString missing = m_fx.env->root() + QStringLiteral("/none/missing.fdb");
    const ArchiveSwitch::Result result = switchTo(missing);
    QCOMPARE(m_prompt.informations, QStringList{ArchiveTexts::kCannotConnect});
    QVERIFY(!result.connectable);
    // Unlike the locked case, nothing is rolled back: the caption drops the file name and
    // Ldb_Path1 keeps the missing path.
    QCOMPARE(result.caption, QStringLiteral("Mail DB"));
    QCOMPARE(m_state.Ldb_Path1, missing);
    QVERIFY(!m_fx.dm->isOpen());
}

void TestArchiveSwitch::cancelReopensOrSaysTheServerIsDown()
{
    m_fx.dm->close();
    QVERIFY(ArchiveSwitch::reopenAfterCancel(*m_fx.dm, m_prompt));
    QVERIFY(m_fx.dm->isOpen());
    QVERIFY(ArchiveSwitch::reopenAfterCancel(*m_fx.dm, m_prompt)); // open already
    m_fx.dm->close();
    // Moving the file away makes the reopen fail, which reports kServerDown exactly once.
    QVERIFY(QFile::rename(m_fx.archive, m_fx.archive + QStringLiteral(".away")));
    QVERIFY(!ArchiveSwitch::reopenAfterCancel(*m_fx.dm, m_prompt));
    QCOMPARE(m_prompt.informations, QStringList{ArchiveTexts::kServerDown});
    // Restored so teardown finds the archive where the fixture put it.
    QVERIFY(QFile::rename(m_fx.archive + QStringLiteral(".away"), m_fx.archive));
}

QTEST_GUILESS_MAIN(TestArchiveSwitch)
#include "tst_ArchiveSwitch.moc"
