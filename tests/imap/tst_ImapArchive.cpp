#include "archive/ArchiveVerification.h"
#include "archive/Registration.h"
#include "imap/ImapAccounts.h"
#include "imap/ImapArchive.h"
#include "imap/ImapSession.h"
#include "sender/MailCharset.h"
#include "support/ArchiveFixture.h"
#include "support/DovecotTestServer.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <csignal>

// Archiving an account from a real Dovecot: every message of the chosen
// folders byte for byte, nothing fetched twice, new mail in the next run,
// a killed run completed without duplicates, a renumbered folder, and the
// server unchanged.
class TestImapArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunThenOnlyNewMail();
    void chosenFoldersAndAMissingOne();
    void folderThatVanishesDuringTheRunIsNamed();
    void cancelledRunIsCompletedWithoutDuplicates();
    void renumberedFolderIsPassedAgain();
    void droppedConnectionIsResumed();
    void killedCommandLineRunIsCompleted();
    void fillingDiskMarksOnlyWhatWasStored();
    void storedAccountOnTheCommandLine();

private:
    ImapAccount account(ImapAccount::Tls tls = ImapAccount::Tls::Implicit) const;
    ImapArchive::Summary archive(const ImapArchive::Options& options = {},
                                 ImapAccount::Tls tls = ImapAccount::Tls::Implicit);
    // A few hundred messages: Japanese in ISO-2022-JP and UTF-8, some
    // without a Message-ID, some with an attachment.
    void deliverMany(const QString& folder, int count, int first);
    QList<QByteArray> storedBytes() const;
    // "archive imap" of INBOX over STARTTLS, N messages to a commit.
    QStringList commandLine(int commitEvery) const;

    std::unique_ptr<DovecotTestServer> m_server;
    ArchiveFixture m_archive;
};

void TestImapArchive::initTestCase()
{
    useProcessWideFirebirdLockFolder();
    if (!DovecotTestServer::available())
        QSKIP("Dovecot is not installed");
}

void TestImapArchive::init()
{
    m_server = std::make_unique<DovecotTestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
    QVERIFY(m_archive.setUp());
}

void TestImapArchive::cleanup()
{
    m_archive.tearDown();
    m_server.reset();
}

ImapAccount TestImapArchive::account(ImapAccount::Tls tls) const
{
    ImapAccount a;
    a.host = QStringLiteral("127.0.0.1");
    a.tls = tls;
    a.port = tls == ImapAccount::Tls::Implicit ? m_server->implicitPort() : m_server->plainPort();
    a.user = DovecotTestServer::kUser;
    a.password = DovecotTestServer::kPassword;
    a.caFile = m_server->caFile();
    a.timeoutSeconds = 30;
    return a;
}

ImapArchive::Summary TestImapArchive::archive(const ImapArchive::Options& options, ImapAccount::Tls tls)
{
    ImapArchive::Options o = options;
    if (o.commitEvery == 100)
        o.commitEvery = 25;
    return ImapArchive::run(*m_archive.dm, account(tls), o);
}

void TestImapArchive::deliverMany(const QString& folder, int count, int first)
{
    for (int i = first; i < first + count; ++i) {
        QByteArray m;
        if (i % 7 != 3)
            m += "Message-ID: <m" + QByteArray::number(i) + "@imap.test>\r\n";
        m += "Date: Mon, 1 Jan 2024 09:" + QByteArray::number(10 + i % 50) + ":00 +0900\r\n";
        m += "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\r\nTo: archiver@example.jp\r\n";
        if (i % 2 == 0) {
            m += "Subject: =?ISO-2022-JP?B?GyRCOC46UBsoQg==?= " + QByteArray::number(i) + "\r\n";
            m += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n\r\n";
            m += MailCharsets::encode(QStringLiteral("見積書 %1 をお送りします。\r\n").arg(i), MailCharset::Iso2022Jp)
                     .value();
        } else if (i % 5 == 1) {
            m += "Subject: with attachment " + QByteArray::number(i)
                + "\r\nMIME-Version: 1.0\r\n"
                  "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain; "
                  "charset=UTF-8\r\n\r\n"
                  "添付を送ります\r\n--b\r\nContent-Type: application/octet-stream; name=a.bin\r\n"
                  "Content-Transfer-Encoding: base64\r\n\r\nAAECAwQF\r\n--b--\r\n";
        } else {
            m += "Subject: UTF-8 " + QByteArray::number(i) + "\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n";
            m += QStringLiteral("本文 %1\r\n").arg(i).toUtf8();
        }
        m_server->deliver(folder, m);
    }
}

QList<QByteArray> TestImapArchive::storedBytes() const
{
    QList<QByteArray> out;
    QSqlQuery q(m_archive.dm->database());
    q.exec(QStringLiteral("select MailDat from Message_DatTBL"));
    while (q.next())
        out << q.value(0).toByteArray();
    std::sort(out.begin(), out.end());
    return out;
}

namespace {
QList<QByteArray> sorted(QList<QByteArray> list)
{
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

void TestImapArchive::firstRunThenOnlyNewMail()
{
    deliverMany(QString(), 150, 0);
    deliverMany(QStringLiteral("Sent"), 60, 1000);
    deliverMany(QStringLiteral("Trash"), 10, 2000);
    deliverMany(QStringLiteral("アーカイブ/2025"), 5, 3000);
    const QStringList before = m_server->flagState();
    ImapArchive::Summary s = archive();
    QVERIFY2(s.ok(), qPrintable(s.failures.join(u'\n') + s.messages.describe()));
    QCOMPARE(s.messages.registered, 210);
    // Byte for byte what the server holds, Inbox and Sent, not Trash.
    QCOMPARE(storedBytes(), sorted(m_server->messages(QString()) + m_server->messages(QStringLiteral("Sent"))));
    QCOMPARE(m_archive.rows("Message_IdxTbl"), 210);
    // Stored as FOLDER_UID.eml.
    QSqlQuery q(m_archive.dm->database());
    q.exec(QStringLiteral("select count(*) from Message_DatTBL where Message_FileName starting with 'Sent_'"));
    q.next();
    QCOMPARE(q.value(0).toInt(), 60);
    q.finish();
    // Nothing to fetch the second time, through another port and TLS mode too.
    s = archive({}, ImapAccount::Tls::StartTls);
    QVERIFY(s.ok());
    QCOMPARE(s.messages.handled(), 0);
    // New mail is archived by the next run, and only that.
    deliverMany(QString(), 3, 500);
    s = archive();
    QCOMPARE(s.messages.registered, 3);
    QCOMPARE(s.messages.handled(), 3);
    QCOMPARE(m_archive.rows("Message_IdxTbl"), 213);
    // The server's messages and flags: as they were (new mail aside).
    QStringList after = m_server->flagState();
    QCOMPARE(after.size(), before.size() + 3);
    for (const QString& entry : before)
        QVERIFY2(after.contains(entry)
                     || after.contains(QString(entry).replace(QLatin1String("new/"), QLatin1String("cur/"))),
                 qPrintable(entry));
    for (const QString& entry : after)
        QVERIFY2(!entry.contains(QLatin1String(":2,S")) && !entry.contains(QLatin1String(":2,T")), qPrintable(entry));
}

void TestImapArchive::chosenFoldersAndAMissingOne()
{
    deliverMany(QStringLiteral("アーカイブ/2025"), 5, 3000);
    deliverMany(QString(), 4, 0);
    ImapArchive::Options options;
    options.folders = QStringList{QStringLiteral("アーカイブ/2025"), QStringLiteral("消えたフォルダー")};
    const ImapArchive::Summary s = archive(options);
    QCOMPARE(s.messages.registered, 5);
    QCOMPARE(s.failures, QStringList{QStringLiteral("IMAP サーバーにフォルダーがありません: 消えたフォルダー")});
    QVERIFY(!s.ok());
}

// Listed at the start, gone when its turn comes: the server's words name
// it, and the other folders are archived.
void TestImapArchive::folderThatVanishesDuringTheRunIsNamed()
{
    deliverMany(QString(), 4, 0);
    deliverMany(QStringLiteral("消える"), 3, 100);
    deliverMany(QStringLiteral("残る"), 2, 200);
    ImapArchive::Options options;
    options.folders = QStringList{QStringLiteral("INBOX"), QStringLiteral("消える"), QStringLiteral("残る")};
    options.progress = [this](const QString& folder, int done, int) {
        if (folder == QStringLiteral("INBOX") && done == 1)
            QDir(m_server->folderPath(QStringLiteral("消える"))).removeRecursively();
        return true;
    };
    const ImapArchive::Summary s = archive(options);
    QCOMPARE(s.messages.registered, 6);
    QCOMPARE(s.failures.size(), 1);
    QVERIFY2(s.failures.first().startsWith(QStringLiteral("フォルダー 消える: ")), qPrintable(s.failures.first()));
    QVERIFY2(s.failures.first().contains(QStringLiteral("EXAMINE")), qPrintable(s.failures.first()));
}

void TestImapArchive::cancelledRunIsCompletedWithoutDuplicates()
{
    deliverMany(QString(), 120, 0);
    ImapArchive::Options options;
    options.commitEvery = 20;
    options.progress = [](const QString&, int done, int) { return done < 47; };
    ImapArchive::Summary s = archive(options);
    QVERIFY(s.messages.cancelled);
    QCOMPARE(m_archive.rows("Message_IdxTbl"), 47);
    options.progress = {};
    s = archive(options);
    QVERIFY2(s.ok(), qPrintable(s.failures.join(u'\n')));
    QCOMPARE(m_archive.rows("Message_IdxTbl"), 120);
    QCOMPARE(s.messages.registered + s.messages.alreadyArchived, 120 - 40); // from the last whole batch on
    QCOMPARE(storedBytes(), sorted(m_server->messages(QString())));
}

void TestImapArchive::renumberedFolderIsPassedAgain()
{
    deliverMany(QString(), 30, 0);
    QCOMPARE(archive().messages.registered, 30);
    QVERIFY(m_server->renumber(QString()));
    const ImapArchive::Summary s = archive();
    QVERIFY2(s.ok(), qPrintable(s.failures.join(u'\n')));
    QCOMPARE(s.messages.registered, 0);
    QCOMPARE(s.messages.alreadyArchived, 30);
    QCOMPARE(m_archive.rows("Message_IdxTbl"), 30);
}

// The server goes away in the middle of a fetch: the run says so, keeps
// what it stored, and the next run completes without duplicates.
void TestImapArchive::droppedConnectionIsResumed()
{
    deliverMany(QString(), 200, 0);
    ImapArchive::Options options;
    options.commitEvery = 30;
    options.progress = [this](const QString&, int done, int) {
        if (done == 75)
            m_server->dropConnections();
        return true;
    };
    ImapArchive::Summary s = archive(options);
    QVERIFY(!s.ok());
    QCOMPARE(s.failures.size(), 1);
    QVERIFY2(s.failures.first().startsWith(QStringLiteral("フォルダー INBOX: IMAP サーバーとの接続が切れました")),
             qPrintable(s.failures.first()));
    const int kept = m_archive.rows("Message_IdxTbl");
    QVERIFY2(kept >= 60 && kept <= 90, qPrintable(QString::number(kept)));
    options.progress = {};
    s = archive(options);
    QVERIFY2(s.ok(), qPrintable(s.failures.join(u'\n')));
    QCOMPARE(m_archive.rows("Message_IdxTbl"), 200);
    QCOMPARE(storedBytes(), sorted(m_server->messages(QString())));
}

// Killed at whatever moment, the command line's next run leaves the
// archive with every message once.
void TestImapArchive::killedCommandLineRunIsCompleted()
{
    deliverMany(QString(), 1500, 0);
    m_archive.dm->close();
    const QString cli = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    const QStringList arguments = commandLine(10);
    QProcess first;
    first.start(cli, arguments);
    QVERIFY(first.waitForStarted());
    // About half-way; a run that has ended already is not killed (and a
    // process id of 0 would name this test's own process group).
    QTest::qWait(700);
    const qint64 pid = first.processId();
    const bool killed = pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0;
    first.waitForFinished();
    if (!killed)
        qWarning("the first run ended before it could be killed");
    QProcess second;
    second.start(cli, arguments);
    QVERIFY(second.waitForFinished(120000));
    QVERIFY2(second.exitCode() == 0, second.readAllStandardError().constData());
    QVERIFY2(second.readAllStandardOutput().contains("127.0.0.1: "), "no summary");
    QVERIFY(m_archive.dm->open());
    QCOMPARE(m_archive.rows("Message_IdxTbl"), 1500);
    QCOMPARE(storedBytes(), sorted(m_server->messages(QString())));
}

QStringList TestImapArchive::commandLine(int commitEvery) const
{
    const QString passwordFile = m_archive.env->root() + QStringLiteral("/password");
    TestEnvironment::writeFile(passwordFile, DovecotTestServer::kPassword.toUtf8() + '\n');
    return {QStringLiteral("archive"),
            QStringLiteral("imap"),
            m_archive.archive,
            QStringLiteral("--server"),
            QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"),
            QString::number(m_server->plainPort()),
            QStringLiteral("--tls"),
            QStringLiteral("starttls"),
            QStringLiteral("--user"),
            DovecotTestServer::kUser,
            QStringLiteral("--password-file"),
            passwordFile,
            QStringLiteral("--ca-file"),
            m_server->caFile(),
            QStringLiteral("--commit-every"),
            QString::number(commitEvery)};
}

// The disk fills during a run: it stops without a crash, the folder's mark
// covers only messages stored, the archive verifies clean, and once there
// is room the next run stores the rest.
void TestImapArchive::fillingDiskMarksOnlyWhatWasStored()
{
    for (int n = 0; n < 300; ++n) {
        QByteArray filler;
        for (int i = 0; i < 300; ++i)
            filler += QByteArray::number((n * 7919 + i * 104729) % 1000003) + (i % 12 ? " " : "\r\n");
        m_server->deliver(QString(),
                          "Message-ID: <full" + QByteArray::number(n)
                              + "@imap.test>\r\nDate: Mon, 1 Jan 2024 09:00:00 +0900\r\n"
                                "From: a@example.jp\r\nSubject: full "
                              + QByteArray::number(n) + "\r\n\r\n" + filler + "\r\n");
    }
    const QString cli = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    // Where the limit falls among the engine's page allocations decides
    // whether a statement or a commit meets it: several limits are tried,
    // each on a fresh archive.
    for (const int kilobytes : {100, 197, 294, 779}) {
        m_archive.tearDown();
        QVERIFY(m_archive.setUp());
        m_archive.dm->close();
        const qint64 limit = QFileInfo(m_archive.archive).size() + kilobytes * 1024;
        QProcess full;
        limitFileSize(full, limit);
        full.start(cli, commandLine(4));
        QVERIFY(full.waitForFinished(120000));
        const QByteArray said = full.readAllStandardOutput() + full.readAllStandardError();
        QCOMPARE(full.exitStatus(), QProcess::NormalExit); // no crash
        QVERIFY2(full.exitCode() == 1, said.constData());
        QVERIFY(m_archive.dm->open());
        int mark = 0;
        {
            QSqlQuery q(m_archive.dm->database());
            QVERIFY(q.exec(QStringLiteral("select max(LAST_UID) from IMAP_FOLDER_STATE")) && q.next());
            mark = q.value(0).toInt();
        }
        const int stored = m_archive.rows("Message_IdxTbl");
        QVERIFY2(mark <= stored,
                 qPrintable(QStringLiteral("%1 KB: mark %2, stored %3").arg(kilobytes).arg(mark).arg(stored)));
        // It stops at the first failed write: what it names as not stored
        // is at most the batch open then and the message being written.
        static const QRegularExpression refusedCount(QStringLiteral("登録できず (\\d+) 通"));
        const QRegularExpressionMatch refused = refusedCount.match(QString::fromUtf8(said));
        QVERIFY2(refused.hasMatch() && refused.captured(1).toInt() <= 5, said.constData());
        QVERIFY(stored < 300);
        const auto report = ArchiveVerification::verify(*m_archive.dm);
        QVERIFY2(report.ok(), qPrintable(report.problems.value(0).describe()));
        m_archive.dm->close();
        QProcess roomy;
        roomy.start(cli, commandLine(4));
        QVERIFY(roomy.waitForFinished(120000));
        QVERIFY2(roomy.exitCode() == 0, roomy.readAllStandardError().constData());
        QVERIFY(m_archive.dm->open());
        QCOMPARE(m_archive.rows("Message_IdxTbl"), 300);
    }
    QCOMPARE(storedBytes(), sorted(m_server->messages(QString())));
}

// An account saved in the settings folder serves the command line; what
// the command line gives goes in place of the account's values.
void TestImapArchive::storedAccountOnTheCommandLine()
{
    deliverMany(QStringLiteral("アーカイブ/2025"), 5, 3000);
    deliverMany(QString(), 4, 0);
    m_archive.dm->close();
    const QString settings = m_archive.env->root() + QStringLiteral("/settings");
    QVERIFY(QDir().mkpath(settings));
    StoredImapAccount stored;
    stored.name = QStringLiteral("会社");
    stored.account = account(ImapAccount::Tls::StartTls);
    stored.folders = QStringList{QStringLiteral("アーカイブ/2025")};
    QVERIFY(ImapAccounts::save(settings, {stored}));
    const QString cli = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    const auto run = [&](const QStringList& more, QByteArray* out, QByteArray* err) {
        QProcess p;
        p.start(cli,
                QStringList{QStringLiteral("archive"), QStringLiteral("imap"), m_archive.archive,
                            QStringLiteral("--settings-dir"), settings}
                    + more);
        p.waitForFinished(60000);
        *out = p.readAllStandardOutput();
        *err = p.readAllStandardError();
        return p.exitCode();
    };
    QByteArray out;
    QByteArray err;
    QCOMPARE(run({QStringLiteral("--account"), QStringLiteral("会社")}, &out, &err), 0);
    QVERIFY2(QString::fromUtf8(out).contains(QStringLiteral("127.0.0.1: 登録 5 通")), out.constData());
    QCOMPARE(
        run({QStringLiteral("--account"), QStringLiteral("会社"), QStringLiteral("--folders"), QStringLiteral("INBOX")},
            &out, &err),
        0);
    QVERIFY2(QString::fromUtf8(out).contains(QStringLiteral("127.0.0.1: 登録 4 通")), out.constData());
    // The stored password is the account's; a wrong one given in its place is tried.
    const QString wrong = m_archive.env->root() + QStringLiteral("/wrong");
    TestEnvironment::writeFile(wrong, "not the password\n");
    QCOMPARE(run({QStringLiteral("--account"), QStringLiteral("会社"), QStringLiteral("--password-file"), wrong}, &out,
                 &err),
             1);
    QVERIFY2(err.contains("AUTHENTICATIONFAILED") || err.contains("Authentication failed"), err.constData());
    QCOMPARE(run({QStringLiteral("--account"), QStringLiteral("自宅")}, &out, &err), 2);
    QVERIFY2(QString::fromUtf8(err).contains(QStringLiteral("no IMAP account named \"自宅\"")), err.constData());
    QVERIFY(m_archive.dm->open());
    QCOMPARE(m_archive.rows("Message_IdxTbl"), 9);
}

QTEST_GUILESS_MAIN(TestImapArchive)
#include "tst_ImapArchive.moc"
