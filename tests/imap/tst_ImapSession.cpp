#include "imap/ImapSession.h"
#include "imap/ImapTexts.h"
#include "support/DovecotTestServer.h"
#include "support/SmtpTestServer.h"

#include <QTemporaryDir>
#include <QtTest>

// One connection to a real Dovecot on loopback: the ways in, what is
// refused with which words, the folders with Japanese names, and messages
// fetched in one command byte for byte, with nothing changed on the server.
class TestImapSession : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void waysIn_data();
    void waysIn();
    void refusals();
    void foldersAndMessages();

private:
    ImapAccount account(ImapAccount::Tls tls) const;
    DovecotTestServer m_server;
};

void TestImapSession::initTestCase()
{
    if (!DovecotTestServer::available())
        QSKIP("Dovecot is not installed");
    QString error;
    QVERIFY2(m_server.start(&error), qPrintable(error));
}

ImapAccount TestImapSession::account(ImapAccount::Tls tls) const
{
    ImapAccount a;
    a.host = QStringLiteral("127.0.0.1");
    a.port = tls == ImapAccount::Tls::Implicit ? m_server.implicitPort() : m_server.plainPort();
    a.tls = tls;
    a.user = DovecotTestServer::kUser;
    a.password = DovecotTestServer::kPassword;
    a.caFile = m_server.caFile();
    a.timeoutSeconds = 20;
    return a;
}

void TestImapSession::waysIn_data()
{
    QTest::addColumn<ImapAccount::Tls>("tls");
    QTest::newRow("implicit TLS") << ImapAccount::Tls::Implicit;
    QTest::newRow("STARTTLS") << ImapAccount::Tls::StartTls;
    QTest::newRow("none, on loopback") << ImapAccount::Tls::None;
}

void TestImapSession::waysIn()
{
    QFETCH(ImapAccount::Tls, tls);
    ImapSession session;
    QString error;
    QVERIFY2(session.open(account(tls), &error), qPrintable(error));
    QVERIFY(session.isOpen());
    session.logout();
    QVERIFY(!session.isOpen());
}

void TestImapSession::refusals()
{
    ImapSession session;
    QString error;
    ImapAccount wrong = account(ImapAccount::Tls::Implicit);
    wrong.password = QStringLiteral("not it");
    QVERIFY(!session.open(wrong, &error));
    QVERIFY2(error.startsWith(QStringLiteral("ログインできません: ")) && error.contains(QLatin1String("failed")),
             qPrintable(error));
    // The system's trust store does not know the test CA.
    ImapAccount untrusted = account(ImapAccount::Tls::Implicit);
    untrusted.caFile.clear();
    QVERIFY(!session.open(untrusted, &error));
    QVERIFY2(error.startsWith(QStringLiteral("IMAP サーバーの証明書を確認できません")), qPrintable(error));
    untrusted.verify = false; // the opt-out the settings allow
    QVERIFY2(session.open(untrusted, &error), qPrintable(error));
    // The host name the certificate does not name.
    ImapAccount otherName = account(ImapAccount::Tls::StartTls);
    otherName.host = QStringLiteral("127.0.0.6");
    QVERIFY(!session.open(otherName, &error));
    ImapAccount plainAway = account(ImapAccount::Tls::None);
    plainAway.host = QStringLiteral("mail.example.com");
    QVERIFY(!session.open(plainAway, &error));
    QCOMPARE(error, ImapTexts::kPlainOnlyOnLoopback);
    ImapAccount closed = account(ImapAccount::Tls::Implicit);
    closed.port = 1;
    QVERIFY(!session.open(closed, &error));
    QCOMPARE(error, ImapTexts::kConnectionRefused.arg(QStringLiteral("127.0.0.1")).arg(1));
    ImapAccount nowhere = account(ImapAccount::Tls::Implicit);
    nowhere.host = QStringLiteral("no-such-host.invalid");
    QVERIFY(!session.open(nowhere, &error));
    QCOMPARE(error, ImapTexts::kHostNotFound.arg(nowhere.host));
}

void TestImapSession::foldersAndMessages()
{
    const QByteArray first = "Message-ID: <a@x>\r\nSubject: =?UTF-8?B?5pel5pys?=\r\n\r\nA3 OK tricky line\r\n";
    // 8-bit bytes come as they are (a NUL would not: Dovecot sends 0x80 for it).
    const QByteArray second("From: b@x\r\n\r\nno id, raw \xff\xfe bytes\r\n");
    m_server.deliver(QStringLiteral("送信済み"), first);
    m_server.deliver(QStringLiteral("送信済み"), second);
    const QStringList before = m_server.flagState();
    ImapSession session;
    QString error;
    QVERIFY2(session.open(account(ImapAccount::Tls::Implicit), &error), qPrintable(error));
    QList<ImapData::Folder> folders;
    QVERIFY2(session.listFolders(&folders, &error), qPrintable(error));
    QStringList names;
    QByteArray wire;
    for (const ImapData::Folder& f : folders) {
        names << f.name;
        if (f.name == QStringLiteral("送信済み"))
            wire = f.wireName;
    }
    QVERIFY2(names.contains(QStringLiteral("INBOX")) && names.contains(QStringLiteral("送信済み")),
             qPrintable(names.join(u',')));
    QCOMPARE(wire, QByteArray("&kAFP4W4IMH8-"));
    ImapSession::Examined examined;
    QVERIFY2(session.examine(wire, &examined, &error), qPrintable(error));
    QVERIFY(examined.uidValidity > 0);
    QCOMPARE(examined.exists, 2u);
    QList<quint32> uids;
    QVERIFY2(session.uidsFrom(1, &uids, &error), qPrintable(error));
    QCOMPARE(uids.size(), 2);
    QList<QByteArray> fetched;
    QVERIFY2(session.fetch(
                 uids, [&](const ImapData::Fetched& f) { fetched << f.bytes; }, &error),
             qPrintable(error));
    QCOMPARE(fetched, (QList<QByteArray>{first, second}));
    // From beyond the last UID: nothing, though "n:*" names the last one.
    QVERIFY(session.uidsFrom(uids.last() + 1, &uids, &error));
    QVERIFY(uids.isEmpty());
    session.logout();
    // Read-only: the messages are where they were, with the same flags.
    QCOMPARE(m_server.flagState(), before);
}

QTEST_GUILESS_MAIN(TestImapSession)
#include "tst_ImapSession.moc"
