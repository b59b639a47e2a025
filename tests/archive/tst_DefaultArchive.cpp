/*
 * Checks that ensureDefaultArchive gives a new user an archive file under the test home's data
 * folder and a personal settings file that points at it. Each test builds a fresh TestEnvironment
 * and seeds some of its folders. It then calls ensureDefaultArchive and compares the returned
 * DefaultArchiveSetup with what is on disk. The cases cover a first start, existing individual or
 * common settings, an archive that is already there, a file under the archive's name that is not
 * an archive, and a create run killed part way through.
 */
#include "archive/ArchiveTarget.h"
#include "archive/DefaultArchive.h"
#include "archive/FirebirdClient.h"
#include "settings/IniFile.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class TestDefaultArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test function, so it comes ahead of any archive this process
    // creates.
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void firstUseMakesArchiveAndSettings();
    void existingSettingsAreLeftAlone();
    void existingArchiveIsKept();
    void unusableArchiveIsNotPointedAt();
    void killedCreateLeavesNothingUnusable();
};

void TestDefaultArchive::firstUseMakesArchiveAndSettings()
{
    TestEnvironment env;
    const SettingsFolders f = env.folders();
    TestEnvironment::writeFile(f.initial + QStringLiteral("/tallowin.ini"),
                               "[Condition]\nZOOM=100\n[MailDB]\nServer=localhost\n");
    TestEnvironment::writeFile(f.initial + QStringLiteral("/$RNK_Name.Txt"), "label\n");
    const DefaultArchiveSetup setup = ensureDefaultArchive(f, QStringLiteral("tallowin"));
    QCOMPARE(setup.error, QString());
    QVERIFY(setup.createdArchive);
    QVERIFY(setup.createdConfig);
    // The archive name starts with a capital letter although the base name passed in is lower
    // case.
    QCOMPARE(setup.archivePath, env.root() + QStringLiteral("/home/.local/share/Brenvale/Ledgerbox/Tallowin.fdb"));
    QVERIFY(QFileInfo(setup.archivePath).size() > 0);
    IniFile ini;
    QVERIFY(ini.load(f.individual + QStringLiteral("/tallowin.ini")));
    // An empty result, rather than the fallback "x", shows that the copy keeps a Server key but
    // leaves it blank.
    QCOMPARE(ini.readString(QStringLiteral("MailDB"), QStringLiteral("Server"), QStringLiteral("x")), QString());
    QCOMPARE(ini.readString(QStringLiteral("MailDB"), QStringLiteral("DBPath"), QString()), setup.archivePath);
    QCOMPARE(ini.readString(QStringLiteral("Condition"), QStringLiteral("ZOOM"), QString()), QStringLiteral("100"));
    // A new user can decrypt OpenPGP mail at once: the installed gpg is set.
    const QString gpg = QStandardPaths::findExecutable(QStringLiteral("gpg"));
    // The GPGPath check runs only where gpg is found on PATH.
    if (!gpg.isEmpty())
        QCOMPARE(ini.readString(QStringLiteral("Condition"), QStringLiteral("GPGPath"), QString()), gpg);
    QVERIFY(QFileInfo::exists(f.individual + QStringLiteral("/$RNK_Name.Txt")));
    // The initial folder is not changed.
    QCOMPARE(TestEnvironment::readFile(f.initial + QStringLiteral("/tallowin.ini")),
             QByteArray("[Condition]\nZOOM=100\n[MailDB]\nServer=localhost\n"));
}

void TestDefaultArchive::existingSettingsAreLeftAlone()
{
    TestEnvironment env;
    const SettingsFolders f = env.folders();
    // Even an empty DBPath counts as existing settings, so the file keeps its exact bytes and no
    // archive is made.
    TestEnvironment::writeFile(f.individual + QStringLiteral("/tallowin.ini"), "[MailDB]\nDBPath=\n");
    DefaultArchiveSetup setup = ensureDefaultArchive(f, QStringLiteral("tallowin"));
    QCOMPARE(setup.error, QString());
    QVERIFY(!setup.createdArchive);
    QVERIFY(!setup.createdConfig);
    QCOMPARE(TestEnvironment::readFile(f.individual + QStringLiteral("/tallowin.ini")),
             QByteArray("[MailDB]\nDBPath=\n"));
    // The archive path is still reported, although no file exists there.
    QVERIFY(!QFileInfo::exists(setup.archivePath));

    // Common settings chosen by an administrator are left alone too.
    TestEnvironment other;
    // The common folder exists but is empty; this alone stops individual settings from being
    // written, and the individual folder is never created.
    QDir().mkpath(other.folders().common);
    setup = ensureDefaultArchive(other.folders(), QStringLiteral("tallowin"));
    QVERIFY(!setup.createdConfig);
    QVERIFY(!QFileInfo::exists(other.folders().individual));
}

void TestDefaultArchive::existingArchiveIsKept()
{
    TestEnvironment env;
    const QString archive = env.root() + QStringLiteral("/home/.local/share/Brenvale/Ledgerbox/Tallowin.fdb");
    QDir().mkpath(QFileInfo(archive).absolutePath());
    // An empty string from createArchive means success; this puts a real archive in place before
    // the setup runs.
    QCOMPARE(createArchive(ArchiveTarget{QString(), archive}), QString());
    const QByteArray before = TestEnvironment::readFile(archive);
    const DefaultArchiveSetup setup = ensureDefaultArchive(env.folders(), QStringLiteral("tallowin"));
    QCOMPARE(setup.error, QString());
    QVERIFY(!setup.createdArchive);
    // Settings are still created, because none existed; only the archive step is skipped.
    QVERIFY(setup.createdConfig);
    // Only the size is compared: the archive was neither recreated nor grown.
    QCOMPARE(TestEnvironment::readFile(archive).size(), before.size());
}

void TestDefaultArchive::unusableArchiveIsNotPointedAt()
{
    // What a killed create or another program may have left under the name.
    TestEnvironment env;
    const QString archive = env.root() + QStringLiteral("/home/.local/share/Brenvale/Ledgerbox/Tallowin.fdb");
    TestEnvironment::writeFile(archive, "not an archive");
    const DefaultArchiveSetup setup = ensureDefaultArchive(env.folders(), QStringLiteral("tallowin"));
    QVERIFY(setup.error.startsWith(QStringLiteral("既存のアーカイブを使えません")));
    QVERIFY(setup.error.contains(archive));
    // On this error nothing is written and the file under the archive's name keeps its bytes.
    QVERIFY(!setup.createdConfig);
    QVERIFY(!QFileInfo::exists(env.folders().individual + QStringLiteral("/tallowin.ini")));
    QCOMPARE(TestEnvironment::readFile(archive), QByteArray("not an archive"));
}

void TestDefaultArchive::killedCreateLeavesNothingUnusable()
{
    TestEnvironment env;
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    // Killed at several points of its work: afterwards the archive's name
    // holds either nothing or a complete archive, and a new create works.
    for (const int afterMs : {0, 50, 150, 300, 600, 1200}) {
        // Each delay writes its own file, so one round's leftovers cannot affect the next.
        const QString path = env.root() + QStringLiteral("/killed-%1.fdb").arg(afterMs);
        QProcess create;
        create.start(bin, {QStringLiteral("archive"), QStringLiteral("create"), path});
        QVERIFY(create.waitForStarted());
        QTest::qWait(afterMs);
        // QProcess::kill ends the tool at once, without letting it finish its work.
        create.kill();
        create.waitForFinished();
        // A file that exists must pass checkArchive; a half-written one would fail here.
        if (QFileInfo::exists(path)) {
            QCOMPARE(checkArchive(ArchiveTarget{QString(), path}), QString());
        } else {
            // If no file is left, the name must still accept a fresh create.
            QCOMPARE(createArchive(ArchiveTarget{QString(), path}), QString());
            QCOMPARE(checkArchive(ArchiveTarget{QString(), path}), QString());
        }
    }
}

QTEST_GUILESS_MAIN(TestDefaultArchive)
#include "tst_DefaultArchive.moc"
