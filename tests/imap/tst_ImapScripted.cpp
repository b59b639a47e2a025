// An IMAP run against the tests' own scripted server: the faults a real
// server makes only by accident, each of which once passed the folder's
// mark over messages never stored, or sent a second command.
#include "imap/ImapAccounts.h"
#include "imap/ImapArchive.h"
#include "imap/ImapFolderState.h"
#include "imap/ModifiedUtf7.h"
#include "support/ArchiveFixture.h"
#include "support/ScriptedImapServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace {

QString mail(int uid)
{
    return QStringLiteral("Message-ID: <s%1@scripted.test>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\n"
                          "From: a@example.jp\r\nSubject: message %1\r\n\r\nbody %1\r\n")
        .arg(uid);
}

// A folder of messages by UID: each UID's message is mail(its number).
QJsonObject folderOf(const QString& name, const QList<qint64>& uids, const QString& flags = QString(), int offset = 0)
{
    QJsonObject messages;
    for (const qint64 uid : uids)
        messages.insert(QString::number(uid), mail(int(uid % 100000) + offset));
    return QJsonObject{{"name", name}, {"flags", flags}, {"uidvalidity", 7}, {"messages", messages}};
}

QJsonObject folder(const QString& name, int count, const QString& flags = QString())
{
    QList<qint64> uids;
    for (int uid = 1; uid <= count; ++uid)
        uids << uid;
    return folderOf(name, uids, flags);
}

} // namespace

class TestImapScripted : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init() { QVERIFY(m_archive.setUp()); }
    void cleanup() { m_archive.tearDown(); }
    void faultsKeepTheMarkBelowWhatWasNotStored_data();
    void faultsKeepTheMarkBelowWhatWasNotStored();
    void folderNameWithALineBreakIsOneCommand();
    void longFolderNameIsArchivedAndRemembered();
    void numbersAtTheEndOrGoingBackPassTheWholeFolder_data();
    void numbersAtTheEndOrGoingBackPassTheWholeFolder();
    void drippingServerIsGivenUp();
    void cancelWhileTheServerIsAwaitedEndsAtOnce();

private:
    ImapArchive::Summary run(const ScriptedImapServer& server, int commitEvery, ImapArchive::Options options = {},
                             int timeoutSeconds = 10);
    ImapArchive::Summary serve(const QJsonObject& scenario, int commitEvery = 10);
    quint32 mark(const QByteArray& folder) const;

    ArchiveFixture m_archive;
};

ImapArchive::Summary TestImapScripted::run(const ScriptedImapServer& server, int commitEvery,
                                           ImapArchive::Options options, int timeoutSeconds)
{
    ImapAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.port();
    account.tls = ImapAccount::Tls::None;
    account.user = QStringLiteral("user");
    account.password = QStringLiteral("password");
    account.timeoutSeconds = timeoutSeconds;
    options.commitEvery = commitEvery;
    return ImapArchive::run(*m_archive.dm, account, options);
}

ImapArchive::Summary TestImapScripted::serve(const QJsonObject& scenario, int commitEvery)
{
    ScriptedImapServer server;
    QString error;
    if (!server.start(scenario, &error)) {
        ImapArchive::Summary failed;
        failed.failures << error;
        return failed;
    }
    return run(server, commitEvery);
}

quint32 TestImapScripted::mark(const QByteArray& folder) const
{
    QString error;
    const ImapFolderState::State state = ImapFolderState::read(
        m_archive.dm->database(), ImapArchive::accountKey(QStringLiteral("user"), QStringLiteral("127.0.0.1")), folder,
        &error);
    return state.known ? state.lastUid : 0;
}

void TestImapScripted::faultsKeepTheMarkBelowWhatWasNotStored_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("commitEvery");
    QTest::addColumn<int>("expectedMark");
    // UID FETCH 1:5 answered with UIDs 1, 2, 99, 4, 5.
    QTest::newRow("other UID sent") << QJsonObject{{"fetch_as", QJsonObject{{"3", 99}}}} << 5 << 2;
    QTest::newRow("UID left out") << QJsonObject{{"skip", QJsonArray{3}}} << 5 << 2;
    QTest::newRow("NIL body") << QJsonObject{{"nil_body", QJsonArray{2}}} << 5 << 1;
    // A gap in one batch holds the mark for the batches after it too.
    QTest::newRow("gap in the first of several batches") << QJsonObject{{"skip", QJsonArray{2}}} << 2 << 1;
}

void TestImapScripted::faultsKeepTheMarkBelowWhatWasNotStored()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, commitEvery);
    QFETCH(int, expectedMark);
    QJsonObject scenario = fault;
    scenario.insert("folders", QJsonArray{folder(QStringLiteral("INBOX"), 5)});
    {
        ScriptedImapServer faulty;
        QString error;
        QVERIFY2(faulty.start(scenario, &error), qPrintable(error));
        const ImapArchive::Summary first = run(faulty, commitEvery);
        QVERIFY(!first.ok()); // never "done" with a message missing
        QCOMPARE(mark("INBOX"), quint32(expectedMark));
    }
    // The next run, from a server that sends everything, stores what was
    // missing and leaves what is archived alone.
    ScriptedImapServer sound;
    QString error;
    QVERIFY2(sound.start(QJsonObject{{"folders", QJsonArray{folder(QStringLiteral("INBOX"), 5)}}}, &error),
             qPrintable(error));
    const ImapArchive::Summary second = run(sound, commitEvery);
    QVERIFY2(second.ok(), qPrintable(second.failures.join(u'\n') + second.messages.describe()));
    QCOMPARE(mark("INBOX"), quint32(5));
    QSqlQuery q(m_archive.dm->database());
    QVERIFY(q.exec(QStringLiteral("select count(*) from Message_IdxTbl where Message_ID like '<s_@scripted.test>'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 5);
}

void TestImapScripted::folderNameWithALineBreakIsOneCommand()
{
    // A LIST literal whose name holds CR LF and a command of its own; the
    // folder is marked \Sent, so that the run chooses it.
    const QString hostile = QStringLiteral("Sent\r\nT99 DELETE INBOX");
    ScriptedImapServer server;
    QString error;
    QVERIFY2(server.start(QJsonObject{{"folders",
                                       QJsonArray{folder(QStringLiteral("INBOX"), 1),
                                                  folder(hostile, 2, QStringLiteral("\\Sent"))}}},
                          &error),
             qPrintable(error));
    const ImapArchive::Summary summary = run(server, 10);
    QVERIFY2(!server.commands().contains(QStringLiteral("DELETE")), qPrintable(server.commands().join(u' ')));
    QCOMPARE(server.commands().count(QStringLiteral("EXAMINE")), 2);
    QVERIFY2(summary.ok(), qPrintable(summary.failures.join(u'\n')));
    QCOMPARE(mark(hostile.toLatin1()), quint32(2));
}

// About 160 Japanese characters: over 400 bytes of modified UTF-7, once
// more than the archive's folder key held, which stopped every run.
void TestImapScripted::longFolderNameIsArchivedAndRemembered()
{
    const QByteArray wire = ModifiedUtf7::encode(QStringLiteral("取引先/山田商事の見積書").repeated(15));
    QVERIFY(wire.size() > 400);
    // The state table as archives made before kept it: without the name.
    {
        QSqlQuery q(m_archive.dm->database());
        QVERIFY(q.exec(QStringLiteral("create table IMAP_FOLDER_STATE (ACCOUNT_KEY varchar(200) character set UTF8 "
                                      "not null, FOLDER varchar(400) character set ASCII not null, UIDVALIDITY bigint "
                                      "not null, LAST_UID bigint not null, primary key (ACCOUNT_KEY, FOLDER))")));
    }
    const QJsonObject scenario{
        {"folders",
         QJsonArray{folder(QStringLiteral("INBOX"), 2),
                    folderOf(QString::fromLatin1(wire), {1, 2, 3}, QStringLiteral("\\Sent"), 100)}}};
    ImapArchive::Summary summary = serve(scenario);
    QVERIFY2(summary.ok(), qPrintable(summary.failures.join(u'\n')));
    QCOMPARE(summary.messages.registered, 5);
    QCOMPARE(mark(wire), quint32(3));
    QCOMPARE(mark("INBOX"), quint32(2));
    {
        QSqlQuery q(m_archive.dm->database());
        QVERIFY(q.exec(QStringLiteral("select FOLDER_NAME from IMAP_FOLDER_STATE where FOLDER starting 'sha256:'")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), ModifiedUtf7::decode(wire));
    }
    summary = serve(scenario);
    QVERIFY2(summary.ok(), qPrintable(summary.failures.join(u'\n')));
    QCOMPARE(summary.messages.handled(), 0); // remembered: nothing fetched again
}

void TestImapScripted::numbersAtTheEndOrGoingBackPassTheWholeFolder_data()
{
    QTest::addColumn<QList<qint64>>("firstUids");
    QTest::addColumn<QList<qint64>>("laterUids");
    QTest::addColumn<int>("laterOffset"); // other messages under the later UIDs
    QTest::addColumn<int>("registered");
    QTest::addColumn<int>("alreadyArchived");
    // "lastUid + 1" was 0 and fetched the folder on every run, unsaid.
    QTest::newRow("highest UID there is")
        << QList<qint64>{1, 2, 4294967295} << QList<qint64>{1, 2, 4294967295} << 0 << 0 << 3;
    // New mail under UIDs below the mark was never fetched, with exit 0.
    QTest::newRow("UIDs went back") << QList<qint64>{1, 2, 3, 4, 5} << QList<qint64>{1, 2, 3} << 50 << 3 << 0;
}

void TestImapScripted::numbersAtTheEndOrGoingBackPassTheWholeFolder()
{
    QFETCH(QList<qint64>, firstUids);
    QFETCH(QList<qint64>, laterUids);
    QFETCH(int, laterOffset);
    QFETCH(int, registered);
    QFETCH(int, alreadyArchived);
    ImapArchive::Summary summary
        = serve(QJsonObject{{"folders", QJsonArray{folderOf(QStringLiteral("INBOX"), firstUids)}}});
    QVERIFY2(summary.ok(), qPrintable(summary.failures.join(u'\n')));
    QVERIFY(summary.notes.isEmpty());
    summary = serve(
        QJsonObject{{"folders", QJsonArray{folderOf(QStringLiteral("INBOX"), laterUids, QString(), laterOffset)}}});
    QVERIFY2(summary.ok(), qPrintable(summary.failures.join(u'\n')));
    QCOMPARE(summary.messages.registered, registered);
    QCOMPARE(summary.messages.alreadyArchived, alreadyArchived);
    QCOMPARE(summary.notes.size(), 1);
    QVERIFY2(summary.notes.first().contains(QStringLiteral("確認し直しました")), qPrintable(summary.notes.first()));
}

// Bytes of a message a tenth of a second apart: the idle timeout never
// comes, and the 2 KB message would take over three minutes.
namespace {
QJsonObject drippingInbox()
{
    QJsonObject messages{{"1", mail(1) + QString(2000, u'x')}};
    return QJsonObject{
        {"drip", 0.1},
        {"folders", QJsonArray{QJsonObject{{"name", "INBOX"}, {"uidvalidity", 7}, {"messages", messages}}}}};
}
} // namespace

void TestImapScripted::drippingServerIsGivenUp()
{
    ScriptedImapServer server;
    QString error;
    QVERIFY2(server.start(drippingInbox(), &error), qPrintable(error));
    QElapsedTimer took;
    took.start();
    const ImapArchive::Summary summary = run(server, 10, {}, 2);
    QVERIFY2(took.elapsed() < 8000, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(summary.failures.size(), 1);
    QVERIFY2(summary.failures.first().contains(QStringLiteral("遅すぎます")), qPrintable(summary.failures.first()));
    QCOMPARE(mark("INBOX"), quint32(0));
}

// 中止 while the server is awaited closes the connection then, not at the
// server's next word.
void TestImapScripted::cancelWhileTheServerIsAwaitedEndsAtOnce()
{
    ScriptedImapServer server;
    QString error;
    QVERIFY2(server.start(drippingInbox(), &error), qPrintable(error));
    QElapsedTimer took;
    took.start();
    ImapArchive::Options options;
    options.cancelled = [&took] { return took.elapsed() > 500; };
    const ImapArchive::Summary summary = run(server, 10, options, 60);
    QVERIFY2(took.elapsed() < 5000, qPrintable(QString::number(took.elapsed())));
    QVERIFY(summary.messages.cancelled);
    QVERIFY2(summary.failures.isEmpty(), qPrintable(summary.failures.join(u'\n')));
}

QTEST_GUILESS_MAIN(TestImapScripted)
#include "tst_ImapScripted.moc"
