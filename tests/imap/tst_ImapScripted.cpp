// An IMAP run against the tests' own scripted server: the faults a real
// server makes only by accident, each of which once passed the folder's
// mark over messages never stored, or sent a second command.
#include "imap/ImapAccounts.h"
#include "imap/ImapArchive.h"
#include "imap/ImapFolderState.h"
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

QJsonObject folder(const QString& name, int count, const QString& flags = QString())
{
    QJsonObject messages;
    for (int uid = 1; uid <= count; ++uid)
        messages.insert(QString::number(uid), mail(uid));
    return QJsonObject{{"name", name}, {"flags", flags}, {"uidvalidity", 7}, {"messages", messages}};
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

private:
    ImapArchive::Summary run(const ScriptedImapServer& server, int commitEvery);
    quint32 mark(const QByteArray& folder) const;

    ArchiveFixture m_archive;
};

ImapArchive::Summary TestImapScripted::run(const ScriptedImapServer& server, int commitEvery)
{
    ImapAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.port();
    account.tls = ImapAccount::Tls::None;
    account.user = QStringLiteral("user");
    account.password = QStringLiteral("password");
    account.timeoutSeconds = 10;
    ImapArchive::Options options;
    options.commitEvery = commitEvery;
    return ImapArchive::run(*m_archive.dm, account, options);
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

QTEST_GUILESS_MAIN(TestImapScripted)
#include "tst_ImapScripted.moc"
