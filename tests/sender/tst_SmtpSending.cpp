/*
 * Drives SmtpSendRun and SmtpClient against SmtpTestServer, a Python aiosmtpd helper, on loopback
 * ports, with ListSendHost standing for the window. The host holds the entries, ticks and composed
 * message, records the questions and their queued answers, and collects status lines. Each test
 * resets the host in init, starts a server with its options (port, TLS mode, authentication,
 * rejected addresses), and runs a send. It then checks the server's envelopes, the messages
 * decoded by MimeMessage, the SendRunReport, and what the host was shown. Two tests use no helper:
 * one uses a raw QTcpServer that stops answering, and one runs the command-line binary over
 * settings files.
 */
#include "reading/MimeMessage.h"
#include "sender/PassCode.h"
#include "sender/SmtpClient.h"
#include "sender/SmtpSendRun.h"
#include "support/ListSendHost.h"
#include "support/RecordingPrompt.h"
#include "support/SmtpTestServer.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <curl/curl.h>
#include <unistd.h>

namespace {

// One received message, decoded for comparison. The subject, body and charset stay empty when the
// data cannot be parsed.
struct Delivered
{
    QString to;
    QString subject;
    QString body;
    QString charset;
    bool tls = false;
    QString user;
};

QList<Delivered> delivered(const SmtpTestServer& server)
{
    QList<Delivered> out;
    for (const SmtpTestServer::Received& r : server.received()) {
        Delivered d;
        // Envelope recipients are joined with commas, so one recipient compares as a plain
        // address.
        d.to = r.to.join(u',');
        d.tls = r.tls;
        d.user = r.user;
        const auto message = MimeMessage::parse(r.data);
        if (message) {
            d.subject = message->subject();
            d.body = message->bodyLines().join(u'\n');
            const QString type = message->header(QStringLiteral("Content-Type"));
            // Takes the text between `charset="` and the next quote: `text/plain; charset="UTF-8"`
            // gives UTF-8. An unquoted charset gives an empty string.
            d.charset = type.section(QStringLiteral("charset=\""), 1).section(u'"', 0, 0);
        }
        out << d;
    }
    return out;
}

} // namespace

// The direct-send run against a real SMTP server on a loopback address:
// TLS by port, authentication, rejections, the closing copy and charsets.
class TestSmtpSending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void plainOnAnotherPort();
    void unreachableServerIsNotReportedAsSent();
    void tlsByPort_data();
    void tlsByPort();
    void certificateIsChecked();
    void authentication_data();
    void authentication();
    void rejectedRecipientIsReported();
    void passwordNeverGoesPlain();
    void silentServerIsBoundedByTheTimeout();
    void closingCopy_data();
    void closingCopy();
    void charsetPerRecipient();
    void questionsStopTheRun();
    void cliSendsTheStoredList();

private:
    // Returns false without trying when the port is privileged and the process is not root, so
    // callers can skip those ports.
    bool start(SmtpTestServer& server, const SmtpTestServer::Options& options);
    // The CA file from m_certs lets TLS verification accept the test server's certificate.
    SmtpSettings settingsFor(const SmtpTestServer& server, int port) const;

    // Holds ca.pem and the server certificates made once in initTestCase. It lives for the whole
    // run because every server start reads from it.
    QTemporaryDir m_certs;
    ListSendHost m_host;
};

void TestSmtpSending::initTestCase()
{
    QVERIFY2(!SmtpTestServer::python().isEmpty(), "python3 with aiosmtpd is needed");
    QVERIFY(SmtpTestServer::makeCertificates(m_certs.path()));
}

void TestSmtpSending::init()
{
    m_host = ListSendHost();
    // Answers are used up by questions: a test that runs a second send queues its answer again.
    m_host.answers.answers = {Prompt::Answer::Yes};
    // The first entry's quoted name already ends in 様, so personalisation does not add a second
    // one.
    m_host.entries = {QStringLiteral("\"鈴木 花子様\" <hanako@example.com>"), QStringLiteral("ichiro@example.org")};
    m_host.ticks = {true, true};
    m_host.composed.connection.fromName = QStringLiteral("山田 太郎");
    m_host.composed.connection.myMailAddress = QStringLiteral("taro@example.jp");
    m_host.composed.connection.myMailSubject = QStringLiteral("ご案内");
    m_host.composed.body = QStringLiteral("[$ToName]様\nよろしくお願いします。");
}

bool TestSmtpSending::start(SmtpTestServer& server, const SmtpTestServer::Options& options)
{
    // geteuid() != 0 means not root, and binding below 1024 would fail.
    if (options.port < 1024 && geteuid() != 0)
        return false;
    QString error;
    const bool ok = server.start(options, m_certs.path(), &error);
    if (!ok)
        qWarning() << "SMTP test server:" << error;
    return ok;
}

SmtpSettings TestSmtpSending::settingsFor(const SmtpTestServer& server, int port) const
{
    SmtpSettings s;
    s.host = server.host();
    s.port = QString::number(port);
    s.caFile = m_certs.filePath(QStringLiteral("ca.pem"));
    s.timeoutSeconds = 30;
    return s;
}

void TestSmtpSending::unreachableServerIsNotReportedAsSent()
{
    // Nothing listens on the port: every message fails, and the run says
    // so in Japanese, with libcurl's words after the reason.
    // A port just freed: nothing listens there.
    QTcpServer probe;
    // Port 0 lets the system pick a free port, and closing the server leaves that port unused.
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = QString::number(closedPort);
    settings.timeoutSeconds = 5;
    const SendRunReport report = SmtpSendRun(m_host, settings).run();
    QCOMPARE(report.sent, 0);
    QCOMPARE(report.failures.size(), 3); // two recipients and the closing copy
    for (const QString& failure : report.failures)
        QVERIFY2(failure.contains(QStringLiteral(": 接続できません（")), qPrintable(failure));
    // The final status line carries both counts, and the success line is never shown.
    QCOMPARE(m_host.statusLines.last(), QStringLiteral("メール送信終了（送信 0 件、失敗 3 件）"));
    QVERIFY(!m_host.statusLines.contains(QStringLiteral("メール送信完了")));
    QVERIFY(m_host.answers.informations.isEmpty());
    // All failures go into one error dialog, and no information dialog is shown.
    QCOMPARE(m_host.answers.errors.size(), 1);

    // The reasons the user reads for libcurl's other codes.
    QCOMPARE(SmtpClient::failureReason(CURLE_LOGIN_DENIED), QStringLiteral("認証に失敗しました"));
    QCOMPARE(SmtpClient::failureReason(CURLE_PEER_FAILED_VERIFICATION), QStringLiteral("証明書を確認できません"));
    QCOMPARE(SmtpClient::failureReason(CURLE_OPERATION_TIMEDOUT), QStringLiteral("時間切れ（サーバーが応答しません）"));
}

void TestSmtpSending::plainOnAnotherPort()
{
    SmtpTestServer server;
    QVERIFY(start(server, {}));
    // settingsFor must name the same port the default options listen on.
    SmtpSendRun run(m_host, settingsFor(server, 2525));
    const SendRunReport report = run.run();
    // Three is the two ticked recipients plus the closing copy.
    QCOMPARE(report.sent, 3);
    QVERIFY(report.failures.isEmpty());
    const QList<SmtpTestServer::Received> raw = server.received();
    QCOMPARE(raw.size(), 3);
    QCOMPARE(raw.at(0).from, QStringLiteral("taro@example.jp"));
    QCOMPARE(raw.at(0).to, QStringList{QStringLiteral("hanako@example.com")});
    QVERIFY(!raw.at(0).tls);
    const QList<Delivered> d = delivered(server);
    QCOMPARE(d.at(0).body, QStringLiteral("鈴木 花子様\nよろしくお願いします。"));
    QCOMPARE(d.at(0).subject, QStringLiteral("ご案内"));
    QCOMPARE(d.at(1).to, QStringLiteral("ichiro@example.org"));
    // An entry without a name puts its address in place of [$ToName], and 様 is kept.
    QCOMPARE(d.at(1).body, QStringLiteral("ichiro@example.org様\nよろしくお願いします。"));
    // The closing copy: the own address, with the sender's name.
    QCOMPARE(d.at(2).to, QStringLiteral("taro@example.jp"));
    QCOMPARE(d.at(2).body, QStringLiteral("山田 太郎様\nよろしくお願いします。"));
    QCOMPARE(
        m_host.statusLines,
        (QStringList{"メール送信中(1/2) TO:鈴木 花子様", "メール送信中(2/2) TO:ichiro@example.org", "メール送信完了"}));
    QCOMPARE(m_host.answers.informations, QStringList{QStringLiteral("送信完了しました")});
    // The question names how many will get mail.
    QCOMPARE(m_host.answers.questions.first(),
             QStringLiteral("[SMTP送信ボタン］がおされました\r\nこのまま処理を続けますか?\r\n（送信先 2 件）"));
    QCOMPARE(m_host.answers.defaults.first(), Prompt::Answer::No); // Enter sends nothing
    // The host's tick selection is cleared once, after the run.
    QCOMPARE(m_host.selectionCleared, 1);
}

void TestSmtpSending::tlsByPort_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("tls");
    // TLS follows the port: 465 uses implicit TLS, while 587 and 25 upgrade with STARTTLS when it
    // is offered. Without STARTTLS, 587 goes plain but 25 refuses. Other ports stay plain even
    // when STARTTLS is offered.
    QTest::newRow("465 implicit TLS") << 465 << "implicit" << true << true;
    QTest::newRow("587 STARTTLS offered") << 587 << "starttls" << true << true;
    QTest::newRow("587 without STARTTLS goes plain") << 587 << "plain" << true << false;
    QTest::newRow("25 STARTTLS offered") << 25 << "starttls" << true << true;
    QTest::newRow("25 without STARTTLS is refused") << 25 << "plain" << false << false;
    QTest::newRow("other port stays plain though offered") << 2526 << "starttls" << true << false;
}

void TestSmtpSending::tlsByPort()
{
    QFETCH(int, port);
    QFETCH(QString, mode);
    QFETCH(bool, delivered);
    QFETCH(bool, tls);
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.port = port;
    options.mode = mode;
    if (!start(server, options))
        QSKIP("ports below 1024 need root");
    // Only the first entry is ticked, so a run makes two messages: hanako and the closing copy.
    m_host.ticks = {true, false};
    SmtpSendRun run(m_host, settingsFor(server, port));
    const SendRunReport report = run.run();
    const QList<SmtpTestServer::Received> raw = server.received();
    if (!delivered) {
        QCOMPARE(raw.size(), 0);
        QCOMPARE(report.sent, 0);
        // Both the recipient and the closing copy are refused, and the reason starts with the
        // address.
        QCOMPARE(report.failures.size(), 2);
        QVERIFY(report.failures.first().startsWith(QStringLiteral("hanako@example.com: ")));
        QVERIFY(m_host.answers.informations.isEmpty()); // never "送信完了しました"
        QVERIFY(m_host.answers.errors.first().contains(QStringLiteral("失敗 2 件")));
        return;
    }
    QCOMPARE(raw.size(), 2);
    QCOMPARE(raw.at(0).tls, tls);
    QCOMPARE(raw.at(1).tls, tls);
}

void TestSmtpSending::certificateIsChecked()
{
    // TLS is used on 25, 465 and 587 only, so the check needs root's ports.
    SmtpTestServer tlsServer;
    SmtpTestServer::Options options;
    options.mode = "implicit";
    options.port = 465;
    if (!start(tlsServer, options))
        QSKIP("ports below 1024 need root");
    m_host.ticks = {true, false};
    SmtpSettings settings = settingsFor(tlsServer, 465);
    settings.caFile.clear(); // the system's trust store does not know the test CA
    const SendRunReport refused = SmtpSendRun(m_host, settings).run();
    QCOMPARE(refused.sent, 0);
    QVERIFY2(refused.failures.first().contains(QStringLiteral("certificate"), Qt::CaseInsensitive),
             qPrintable(refused.failures.first()));
    // With verification off, the same certificate is accepted. The queued Yes is renewed because
    // the refused run used it.
    settings.verify = false;
    m_host.answers.answers = {Prompt::Answer::Yes};
    const SendRunReport unchecked = SmtpSendRun(m_host, settings).run();
    QCOMPARE(unchecked.sent, 2);
}

void TestSmtpSending::authentication_data()
{
    QTest::addColumn<QString>("auth");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("loggedIn");
    // A user is logged in only when one is set and the server offers LOGIN. In every other row the
    // mail still goes, unauthenticated.
    QTest::newRow("LOGIN offered and a user") << "login"
                                              << "taro"
                                              << "taro";
    QTest::newRow("LOGIN offered, no user") << "login"
                                            << ""
                                            << "";
    QTest::newRow("no AUTH offered") << "none"
                                     << "taro"
                                     << "";
    QTest::newRow("AUTH without LOGIN") << "plain-only"
                                        << "taro"
                                        << "";
}

void TestSmtpSending::authentication()
{
    QFETCH(QString, auth);
    QFETCH(QString, user);
    QFETCH(QString, loggedIn);
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.port = 2527;
    options.auth = auth;
    options.user = QStringLiteral("taro");
    // The password contains a blank.
    options.password = QStringLiteral("pass word");
    QVERIFY(start(server, options));
    m_host.ticks = {true, false};
    SmtpSettings settings = settingsFor(server, 2527);
    settings.user = user;
    settings.password = QStringLiteral("pass word");
    const SendRunReport report = SmtpSendRun(m_host, settings).run();
    QVERIFY2(report.failures.isEmpty(), qPrintable(report.failures.join(u'\n')));
    const QList<SmtpTestServer::Received> raw = server.received();
    QCOMPARE(raw.size(), 2);
    QCOMPARE(raw.at(0).user, loggedIn);
}

void TestSmtpSending::passwordNeverGoesPlain()
{
    // Port 587 and a server that offers no STARTTLS: AUTH LOGIN would send
    // the password readable by anyone on the way.
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.port = 2529;
    options.auth = QStringLiteral("login");
    options.user = QStringLiteral("taro");
    options.password = QStringLiteral("secret");
    QVERIFY(start(server, options));
    m_host.ticks = {true, false};
    SmtpSettings settings = settingsFor(server, 2529);
    settings.user = QStringLiteral("taro");
    settings.password = QStringLiteral("secret");
    settings.loopbackIsSafe = false; // as a server elsewhere would be
    SendRunReport report = SmtpSendRun(m_host, settings).run();
    QCOMPARE(report.sent, 0);
    QCOMPARE(report.failures.size(), 2); // the recipient and the closing copy
    for (const QString& failure : report.failures)
        QVERIFY2(failure.contains(QStringLiteral("STARTTLS")), qPrintable(failure));
    QCOMPARE(server.received().size(), 0);
    // The row of its own allows it; so does a server on this machine.
    settings.setPlainPasswordSetting(QStringLiteral("allow"));
    m_host.answers.answers = {Prompt::Answer::Yes};
    report = SmtpSendRun(m_host, settings).run();
    QCOMPARE(report.sent, 2); // with the closing copy
    QCOMPARE(server.received().last().user, QStringLiteral("taro"));
    // Any 127.x address, a bracketed ::1 and localhost in any case count as loopback. A name that
    // only starts like one does not.
    QVERIFY(SmtpClient::isLoopbackHost(QStringLiteral("127.0.0.2")));
    QVERIFY(SmtpClient::isLoopbackHost(QStringLiteral("[::1]")));
    QVERIFY(SmtpClient::isLoopbackHost(QStringLiteral("LocalHost")));
    QVERIFY(!SmtpClient::isLoopbackHost(QStringLiteral("127.0.0.1.example.com")));
    QVERIFY(!SmtpClient::isLoopbackHost(QStringLiteral("smtp.example.jp")));
}

void TestSmtpSending::silentServerIsBoundedByTheTimeout()
{
    // A server that takes the message and never answers its end (nor QUIT).
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> clients;
    // The server greets, answers 250 to each command until DATA, then 354, and after that never
    // answers.
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* c = silent.nextPendingConnection();
        clients << c;
        c->write("220 silent ESMTP\r\n");
        connect(c, &QTcpSocket::readyRead, c, [c] {
            while (c->canReadLine()) {
                const QByteArray line = c->readLine().trimmed().toUpper();
                if (c->property("data").toBool())
                    continue; // the message, its end and QUIT: no answer
                if (line.startsWith("DATA")) {
                    c->setProperty("data", true);
                    c->write("354 go on\r\n");
                } else {
                    c->write("250 ok\r\n");
                }
            }
        });
    });
    SmtpSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = QString::number(silent.serverPort());
    // Three seconds of timeout against a 10-second limit leaves room for connecting and slow
    // machines.
    settings.timeoutSeconds = 3;
    QElapsedTimer clock;
    clock.start();
    // The callback runs while send waits. processEvents lets this thread's QTcpServer accept and
    // answer, which would otherwise never happen.
    const SmtpOutcome outcome = SmtpClient::send(settings, "a@example.jp", "b@example.jp", "Subject: x\r\n\r\nbody\r\n",
                                                 [] { QCoreApplication::processEvents(); });
    QVERIFY(!outcome.ok);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // The accepted sockets are deleted before the server goes out of scope.
    qDeleteAll(clients);
}

void TestSmtpSending::rejectedRecipientIsReported()
{
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.port = 2528;
    options.reject = {QStringLiteral("hanako@example.com")};
    QVERIFY(start(server, options));
    const SendRunReport report = SmtpSendRun(m_host, settingsFor(server, 2528)).run();
    // Two messages are sent: ichiro and the closing copy. Only hanako is refused.
    QCOMPARE(report.sent, 2);
    QCOMPARE(report.failures.size(), 1);
    QVERIFY(report.failures.first().startsWith(QStringLiteral("hanako@example.com: ")));
    // The server's own words for the refusal, not its goodbye.
    QVERIFY2(
        report.failures.first().contains(QStringLiteral("550 5.1.1 <hanako@example.com>: Recipient address rejected")),
        qPrintable(report.failures.first()));
    QVERIFY2(report.failures.first().startsWith(QStringLiteral("hanako@example.com: サーバーに拒否されました（")),
             qPrintable(report.failures.first()));
    QCOMPARE(server.received().size(), 2);
    QVERIFY(m_host.answers.informations.isEmpty());
    QCOMPARE(m_host.answers.errors.size(), 1);
    // The error summary starts with both counts and then names the failed address.
    QVERIFY(m_host.answers.errors.first().startsWith(
        QStringLiteral("送信できなかったメールがあります（送信 2 件、失敗 1 件）")));
    QVERIFY(m_host.answers.errors.first().contains(QStringLiteral("hanako@example.com")));
}

void TestSmtpSending::closingCopy_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<bool>>("ticks");
    QTest::addColumn<QStringList>("recipients");
    // The own address, ticked or inside another entry, gets one message, not a second copy.
    QTest::newRow("own address ticked") << QStringList{"a@example.com", "taro@example.jp"} << QList<bool>{true, true}
                                        << QStringList{"a@example.com", "taro@example.jp"};
    QTest::newRow("own address inside another entry")
        << QStringList{"a@example.com", "\"Me\" <taro@example.jp>"} << QList<bool>{true, true}
        << QStringList{"a@example.com", "taro@example.jp"};
    // An unticked own address still gets the closing copy at the end.
    QTest::newRow("own address not ticked")
        << QStringList{"a@example.com", "taro@example.jp"} << QList<bool>{true, false}
        << QStringList{"a@example.com", "taro@example.jp"};
    // When entries exist but none is ticked, only the closing copy goes out.
    QTest::newRow("nothing ticked") << QStringList{"a@example.com"} << QList<bool>{false}
                                    << QStringList{"taro@example.jp"};
}

void TestSmtpSending::closingCopy()
{
    QFETCH(QStringList, entries);
    QFETCH(QList<bool>, ticks);
    QFETCH(QStringList, recipients);
    SmtpTestServer server;
    SmtpTestServer::Options options;
    // Each data row starts its own server on this port. The previous one is destroyed when the
    // row's function returns.
    options.port = 2529;
    QVERIFY(start(server, options));
    m_host.entries = entries;
    m_host.ticks = ticks;
    SmtpSendRun(m_host, settingsFor(server, 2529)).run();
    QStringList got;
    for (const Delivered& d : delivered(server))
        got << d.to;
    QCOMPARE(got, recipients);
    QCOMPARE(m_host.answers.informations.last(), QStringLiteral("送信完了しました"));
}

void TestSmtpSending::charsetPerRecipient()
{
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.port = 2530;
    QVERIFY(start(server, options));
    m_host.entries = {QStringLiteral("a@example.com"), QStringLiteral("b@example.com>U"),
                      QStringLiteral("\"張 偉\" <c@example.com>")};
    m_host.ticks = {true, true, true};
    // With mailEncode 0, an entry without an option gets ISO-2022-JP, as the first message shows.
    m_host.composed.connection.mailEncode = 0;
    SmtpSendRun(m_host, settingsFor(server, 2530)).run();
    const QList<Delivered> d = delivered(server);
    // Four is the three entries plus the closing copy.
    QCOMPARE(d.size(), 4);
    QCOMPARE(d.at(0).charset, QStringLiteral("ISO-2022-JP"));
    // The ">U" option gives UTF-8 for that recipient only.
    QCOMPARE(d.at(1).charset, QStringLiteral("UTF-8"));
    // 偉 is JIS, 張 too: the name stays in ISO-2022-JP.
    QCOMPARE(d.at(2).charset, QStringLiteral("ISO-2022-JP"));
    QCOMPARE(d.at(2).body, QStringLiteral("張 偉様\nよろしくお願いします。"));
    // The closing copy keeps what the last entry left: no option, so the
    // Encoding choice.
    QCOMPARE(d.at(3).charset, QStringLiteral("ISO-2022-JP"));

    // The last ticked entry's option carries over to the closing copy.
    SmtpTestServer again;
    options.port = 2531;
    QVERIFY(start(again, options));
    m_host.entries = {QStringLiteral("a@example.com>U")};
    m_host.ticks = {true};
    // The earlier run used the queued Yes, so a new one is needed.
    m_host.answers.answers = {Prompt::Answer::Yes};
    SmtpSendRun(m_host, settingsFor(again, 2531)).run();
    const QList<Delivered> second = delivered(again);
    QCOMPARE(second.size(), 2);
    QCOMPARE(second.at(1).to, QStringLiteral("taro@example.jp"));
    QCOMPARE(second.at(1).charset, QStringLiteral("UTF-8"));

    // Text ISO-2022-JP lacks: each message that went in UTF-8 instead is
    // named in the closing summary, not only in a narrow status panel.
    SmtpTestServer third;
    options.port = 2536;
    QVERIFY(start(third, options));
    m_host.entries = {QStringLiteral("d@example.com")};
    m_host.ticks = {true};
    // 🍣 cannot be written in ISO-2022-JP, so this recipient and the closing copy both fall back to
    // UTF-8.
    m_host.composed.body = QStringLiteral("[$ToName]様\n寿司🍣");
    // A fresh recorder makes the last information come from this run alone.
    m_host.answers = RecordingPrompt();
    m_host.answers.answers = {Prompt::Answer::Yes};
    const SendRunReport report = SmtpSendRun(m_host, settingsFor(third, 2536)).run();
    QCOMPARE(report.sentInUtf8, (QStringList{"d@example.com", "taro@example.jp"}));
    QCOMPARE(m_host.answers.informations.last(),
             QStringLiteral("送信完了しました\r\nISO-2022-JP にない文字のため UTF-8 で送信したメール: "
                            "d@example.com, taro@example.jp"));
}

void TestSmtpSending::questionsStopTheRun()
{
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.port = 2532;
    QVERIFY(start(server, options));
    // Answering No to the confirmation stops the run before anything is sent.
    m_host.answers.answers = {Prompt::Answer::No};
    QVERIFY(!SmtpSendRun(m_host, settingsFor(server, 2532)).run().started);
    // An empty subject is asked about.
    m_host.composed.connection.myMailSubject = QStringLiteral("  ");
    // Yes answers the confirmation, and No answers the question about the blank subject.
    m_host.answers.answers = {Prompt::Answer::Yes, Prompt::Answer::No};
    QVERIFY(!SmtpSendRun(m_host, settingsFor(server, 2532)).run().started);
    QCOMPARE(m_host.answers.questions.last(), QStringLiteral("Subject が空白です\r\nこのまま送信しますか?"));
    // An empty list is said.
    m_host.composed.connection.myMailSubject = QStringLiteral("件名");
    m_host.entries.clear();
    m_host.ticks.clear();
    m_host.answers.answers = {Prompt::Answer::Yes};
    QVERIFY(!SmtpSendRun(m_host, settingsFor(server, 2532)).run().started);
    QCOMPARE(m_host.answers.informations.last(), QStringLiteral("送信先アドレスが選択されていません"));
    // No own address, or an empty body: nothing, silently.
    m_host.entries = {QStringLiteral("a@example.com")};
    m_host.ticks = {true};
    // With no own address, the run ends unstarted and shows nothing.
    m_host.composed.connection.myMailAddress.clear();
    m_host.answers.answers = {Prompt::Answer::Yes};
    QVERIFY(!SmtpSendRun(m_host, settingsFor(server, 2532)).run().started);
    // None of the stopped runs delivered anything.
    QCOMPARE(server.received().size(), 0);
}

void TestSmtpSending::cliSendsTheStoredList()
{
    SmtpTestServer server;
    SmtpTestServer::Options options;
    options.port = 2533;
    options.auth = "login";
    options.user = "taro";
    options.password = QStringLiteral("秘密pass");
    options.reject = {QStringLiteral("bad@example.com")};
    QVERIFY(start(server, options));
    TestEnvironment env;
    // The CLI reads the ini file, list, body and password file from this folder.
    const QString folder = env.root() + QStringLiteral("/settings");
    TestEnvironment::writeFile(folder + QStringLiteral("/tallowin.ini"),
                               QStringLiteral("[Connection]\r\nFromName=山田 太郎\r\nMyMailAddress=taro@example.jp\r\n"
                                              "MyMailSubject=ご案内\r\nSMTP_Host=%1\r\nSMTP_Port=2533\r\n"
                                              "SMTP_User=taro\r\n[ADCondition]\r\nADRS0=1\r\nADRS1=0\r\nADRS2=1\r\n")
                                   .arg(server.host())
                                   .toUtf8());
    TestEnvironment::writeFile(folder + QStringLiteral("/$MailAddressList.txt"),
                               "\xEF\xBB\xBF\"\xE9\x88\xB4\xE6\x9C\xA8\" <a@example.com>\r\nb@example.com\r\n"
                               "bad@example.com\r\n");
    // The RTF body is read with code page 932, so the list's name fills [$ToName] followed by the
    // escaped character.
    TestEnvironment::writeFile(folder + QStringLiteral("/$MailBody.rtf"),
                               "{\\rtf1\\ansicpg932 [$ToName] \\'97\\'6c\\par}");
    // The password comes only from this file, which Encrypt_PassCode made. The ini file names the
    // user but no password.
    TestEnvironment::writeFile(folder + QStringLiteral("/$SMTPPass_Code"),
                               PassCode::Encrypt_PassCode(QStringLiteral("秘密pass")));
    const auto runCli = [&](const QStringList& extra, QByteArray* out) {
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TALLOWIN_TEST_NO_WAITS"), QStringLiteral("1"));
        cli.setProcessEnvironment(environment);
        cli.start(
            qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
            QStringList{QStringLiteral("sender"), QStringLiteral("send"), QStringLiteral("--settings-dir"), folder}
                + extra);
        // Closed standard input means any question gets no answer.
        cli.closeWriteChannel(); // no one at the terminal, as under cron
        cli.waitForFinished(60000);
        *out = cli.readAllStandardOutput() + cli.readAllStandardError();
        // Both output streams are kept so the checks can find the progress and summary lines
        // wherever they were printed.
        return cli.exitCode();
    };
    QByteArray output;
    // Without --yes nobody answers the question: nothing is sent.
    QCOMPARE(runCli({}, &output), 1);
    QCOMPARE(server.received().size(), 0);
    QCOMPARE(runCli({QStringLiteral("--yes")}, &output), 1);
    const QString text = QString::fromUtf8(output);
    QVERIFY2(text.contains(QStringLiteral("メール送信中(1/3) TO:鈴木")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("メール送信中(3/3) TO:bad@example.com")));
    QVERIFY(text.contains(QStringLiteral("bad@example.com: ")));
    QVERIFY(text.contains(QStringLiteral("sent 2, failed 1")));
    const QList<SmtpTestServer::Received> raw = server.received();
    QCOMPARE(raw.size(), 2); // a@example.com and the closing copy
    QCOMPARE(raw.at(0).to, QStringList{QStringLiteral("a@example.com")});
    QCOMPARE(raw.at(0).user, QStringLiteral("taro"));
    QCOMPARE(raw.at(1).to, QStringList{QStringLiteral("taro@example.jp")});
    const auto first = MimeMessage::parse(raw.at(0).data);
    // The RTF body's escape and blank survive personalisation as plain text.
    QCOMPARE(first->bodyLines().join(u'\n'), QStringLiteral("鈴木 様"));
}

QTEST_GUILESS_MAIN(TestSmtpSending)
#include "tst_SmtpSending.moc"
