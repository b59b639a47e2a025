// Ctrl+C and SIGTERM during the command line's long archive commands: each
// stops within two seconds with exit status 130, the archive verifies
// sound, and the same command run again completes it.
#include "archive/ArchiveVerification.h"
#include "support/ArchiveFixture.h"
#include "support/ScriptedImapServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

#include <csignal>

namespace {

QByteArray mail(int n)
{
    return "Message-ID: <stop" + QByteArray::number(n) + "@example.jp>\nDate: Fri, 05 Jan 2024 09:03:07 +0000\n"
        + "From: a@example.jp\nSubject: message " + QByteArray::number(n) + "\n\nbody " + QByteArray::number(n) + "\n"
        + QByteArray(3000, 'x') + "\n";
}

} // namespace

class TestCliInterrupt : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init() { QVERIFY(m_fx.setUp()); }
    void cleanup()
    {
        m_imap.reset();
        m_fx.tearDown();
    }
    void longCommandsStopAtASafePoint_data();
    void longCommandsStopAtASafePoint();

private:
    QStringList commandFor(const QString& verb, int* total);

    ArchiveFixture m_fx;
    std::unique_ptr<ScriptedImapServer> m_imap;
};

QStringList TestCliInterrupt::commandFor(const QString& verb, int* total)
{
    if (verb == QLatin1String("register")) {
        *total = 2500;
        QStringList arguments{QStringLiteral("archive"), verb, QStringLiteral("--commit-every"), QStringLiteral("5"),
                              m_fx.archive};
        for (int n = 0; n < *total; ++n)
            arguments << m_fx.file(QStringLiteral("m%1.eml").arg(n), mail(n));
        return arguments;
    }
    if (verb == QLatin1String("import")) {
        *total = 4000;
        QByteArray box;
        for (int n = 0; n < *total; ++n)
            box += "From MAILER-DAEMON Fri Jan  5 09:03:07 2024\n" + mail(n) + "\n";
        return {QStringLiteral("archive"), verb,         QStringLiteral("--commit-every"),
                QStringLiteral("10"),      m_fx.archive, m_fx.file(QStringLiteral("Inbox"), box)};
    }
    // IMAP: a server that sends its messages slowly, so that the signal
    // comes while the command waits on it.
    *total = 40;
    QJsonObject messages;
    for (int n = 1; n <= *total; ++n)
        messages.insert(QString::number(n), QString::fromLatin1(mail(n)));
    QString error;
    m_imap = std::make_unique<ScriptedImapServer>();
    if (!m_imap->start(
            QJsonObject{
                {"drip", 0.0005},
                {"drip_connections", 1},
                {"folders", QJsonArray{QJsonObject{{"name", "INBOX"}, {"uidvalidity", 7}, {"messages", messages}}}}},
            &error))
        return {};
    const QString password = m_fx.file(QStringLiteral("password"), "secret\n");
    return {QStringLiteral("archive"),
            verb,
            m_fx.archive,
            QStringLiteral("--server"),
            QStringLiteral("127.0.0.1"),
            QStringLiteral("--port"),
            QString::number(m_imap->port()),
            QStringLiteral("--tls"),
            QStringLiteral("none"),
            QStringLiteral("--user"),
            QStringLiteral("user"),
            QStringLiteral("--password-file"),
            password,
            QStringLiteral("--commit-every"),
            QStringLiteral("5")};
}

void TestCliInterrupt::longCommandsStopAtASafePoint_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("register, Ctrl+C") << "register" << int(SIGINT);
    QTest::newRow("import, SIGTERM") << "import" << int(SIGTERM);
    QTest::newRow("imap, SIGTERM") << "imap" << int(SIGTERM);
    QTest::newRow("imap, Ctrl+C") << "imap" << int(SIGINT);
}

void TestCliInterrupt::longCommandsStopAtASafePoint()
{
    QFETCH(QString, verb);
    QFETCH(int, signalNumber);
    // Closed first: a server started while the archive is open would
    // inherit the engine's open file, and its lock with it.
    m_fx.dm->close();
    int total = 0;
    const QStringList arguments = commandFor(verb, &total);
    QVERIFY(!arguments.isEmpty());
    const QString cli = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    QProcess run;
    run.start(cli, arguments);
    QVERIFY(run.waitForStarted());
    // The work under way: the first batch committed (a register prints
    // its lines then), or a moment for the others.
    if (verb == QLatin1String("register"))
        QVERIFY(run.waitForReadyRead(30000));
    QTest::qWait(1500);
    QVERIFY2(run.state() == QProcess::Running, (run.readAllStandardOutput() + run.readAllStandardError()).constData());
    QElapsedTimer stopping;
    stopping.start();
    QVERIFY(::kill(pid_t(run.processId()), signalNumber) == 0);
    QVERIFY(run.waitForFinished(10000));
    // Meant to take a tenth of a second; the bound catches a command that
    // runs on (before: 14 s, or to the end) without failing on a busy machine.
    QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 130, run.readAllStandardError().constData());

    QVERIFY(m_fx.dm->open());
    const int stored = m_fx.rows("Message_IdxTbl");
    QVERIFY(stored < total);
    if (verb == QLatin1String("register"))
        QVERIFY(stored > 0); // what was committed before the signal stays
    const auto report = ArchiveVerification::verify(*m_fx.dm);
    QVERIFY2(report.ok(), qPrintable(report.problems.value(0).describe()));
    m_fx.dm->close();
    QProcess again;
    again.start(cli, arguments);
    QVERIFY(again.waitForFinished(120000));
    QVERIFY2(again.exitCode() == 0, again.readAllStandardError().constData());
    QVERIFY(m_fx.dm->open());
    QCOMPARE(m_fx.rows("Message_IdxTbl"), total);
}

QTEST_GUILESS_MAIN(TestCliInterrupt)
#include "tst_CliInterrupt.moc"
