#include "platform/ComposeWindows.h"
#include "platform/DetachedStart.h"
#include "sender/MailerSendRun.h"
#include "sender/Personalization.h"
#include "support/ListSendHost.h"
#include "support/PrivateXServer.h"
#include "support/SmtpTestServer.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads a received message with Python's email package, as a mail reader
// would: the To mailbox, the subject, the body text and the attachments.
// Thunderbird's editor may end a one-line body with a line break of its
// own; that one is not counted as a change.
const char* kReader = R"(
import base64, email, json, sys
from email import policy
m = email.message_from_bytes(base64.b64decode(sys.stdin.read()), policy=policy.default)
to = m['To'].addresses[0]
body = m.get_body(('plain',)).get_content().replace('\r\n', '\n')
if body.endswith('\n') and body.count('\n') == 1:
    body = body[:-1]
files = [[p.get_filename(), p.get_content().decode('utf-8') if isinstance(p.get_content(), bytes) else p.get_content()]
         for p in m.iter_attachments()]
print(json.dumps({'name': to.display_name, 'address': to.addr_spec, 'subject': str(m['Subject']),
                  'body': body, 'files': files}))
)";

QJsonObject readWithPython(const QByteArray& message)
{
    QProcess python;
    python.start(SmtpTestServer::python(), {QStringLiteral("-c"), QString::fromLatin1(kReader)});
    python.write(message.toBase64());
    python.closeWriteChannel();
    python.waitForFinished(20000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A private D-Bus session bus: a running Thunderbird takes a second
// start's request through it.
struct SessionBus
{
    qint64 pid = 0;
    QByteArray address;

    bool start()
    {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--print-pid=1")});
        if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
            return false;
        const QList<QByteArray> lines = daemon.readAllStandardOutput().trimmed().split('\n');
        if (lines.size() < 2)
            return false;
        address = lines.at(0).trimmed();
        pid = lines.at(1).trimmed().toLongLong();
        return !address.isEmpty() && pid > 0;
    }
    ~SessionBus()
    {
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }
};

} // namespace

// The mailer route against Debian's real Thunderbird: a throw-away profile
// whose outgoing server is a loopback SMTP server, under this test's own X
// server and session bus. Three personalised messages must arrive whole,
// in the list's order; with the send confirmation on, the run must say so
// instead of claiming success.
class TestThunderbirdSending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void sendsEveryMessageWhole();
    void confirmationSettingEndsWithAnHonestSummary();
    void commandLineSendsTheStoredList();

private:
    bool startThunderbird(bool warnOnSend);
    void stopThunderbird();
    void writeProfile(bool warnOnSend);
    MailerSendRun makeRun(ListSendHost& host);

    QString m_thunderbird;
    QTemporaryDir m_home;
    SessionBus m_bus;
    SmtpTestServer m_smtp;
    int m_port = 0;
    std::unique_ptr<QProcess> m_running;
    X11ComposeWindows m_windows;
};

void TestThunderbirdSending::initTestCase()
{
    m_thunderbird = QStandardPaths::findExecutable(QStringLiteral("thunderbird"));
    if (m_thunderbird.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("Thunderbird or dbus-daemon is not installed (scripts/install-deps.sh installs them)");
    QVERIFY(m_home.isValid());
    QVERIFY(m_bus.start());
    m_port = 26000 + int(QCoreApplication::applicationPid() % 1000);
    SmtpTestServer::Options options;
    options.port = m_port;
    QString error;
    QVERIFY2(m_smtp.start(options, QString(), &error), qPrintable(error));
    // Everything Thunderbird reads is this test's own.
    const QString home = m_home.path();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.address);
    // The profile profiles.ini names, not one made per installation.
    qputenv("MOZ_LEGACY_PROFILES", "1");
    QString reason;
    QVERIFY2(m_windows.available(&reason), qPrintable(reason));
}

void TestThunderbirdSending::cleanupTestCase()
{
    stopThunderbird();
}

void TestThunderbirdSending::writeProfile(bool warnOnSend)
{
    const QString root = m_home.path() + QStringLiteral("/.thunderbird");
    QDir().mkpath(root + QStringLiteral("/test"));
    TestEnvironment::writeFile(root + QStringLiteral("/profiles.ini"),
                               "[Profile0]\nName=test\nIsRelative=1\nPath=test\nDefault=1\n\n"
                               "[General]\nStartWithLastProfile=1\nVersion=2\n");
    QStringList prefs{
        // Nothing that would ask, look for updates or reach out at start.
        "\"mail.provider.enabled\", false", "\"mail.shell.checkDefaultClient\", false",
        "\"mailnews.start_page.enabled\", false", "\"mail.rights.override\", true",
        "\"datareporting.policy.dataSubmissionEnabled\", false", "\"app.update.enabled\", false",
        QStringLiteral("\"mail.warn_on_send_accel_key\", %1").arg(warnOnSend ? "true" : "false"),
        // One account with an identity (a POP3 server never asked), Local
        // Folders, and the loopback SMTP server.
        "\"mail.accountmanager.accounts\", \"account1,account2\"",
        "\"mail.accountmanager.defaultaccount\", \"account1\"",
        "\"mail.accountmanager.localfoldersserver\", \"server2\"", "\"mail.account.account1.identities\", \"id1\"",
        "\"mail.account.account1.server\", \"server1\"", "\"mail.account.account2.server\", \"server2\"",
        "\"mail.identity.id1.fullName\", \"差出人\"", "\"mail.identity.id1.useremail\", \"me@example.jp\"",
        "\"mail.identity.id1.smtpServer\", \"smtp1\"", "\"mail.identity.id1.valid\", true",
        "\"mail.server.server1.type\", \"pop3\"", "\"mail.server.server1.hostname\", \"127.0.0.1\"",
        "\"mail.server.server1.port\", 1", "\"mail.server.server1.userName\", \"me\"",
        "\"mail.server.server1.login_at_startup\", false", "\"mail.server.server1.check_new_mail\", false",
        "\"mail.server.server2.type\", \"none\"", "\"mail.server.server2.hostname\", \"Local Folders\"",
        "\"mail.server.server2.userName\", \"nobody\"", "\"mail.smtpservers\", \"smtp1\"",
        "\"mail.smtp.defaultserver\", \"smtp1\"",
        QStringLiteral("\"mail.smtpserver.smtp1.hostname\", \"%1\"").arg(m_smtp.host()),
        QStringLiteral("\"mail.smtpserver.smtp1.port\", %1").arg(m_port), "\"mail.smtpserver.smtp1.authMethod\", 1",
        "\"mail.smtpserver.smtp1.try_ssl\", 0"};
    QByteArray userJs;
    for (const QString& pref : prefs)
        userJs += "user_pref(" + pref.toUtf8() + ");\n";
    TestEnvironment::writeFile(root + QStringLiteral("/test/user.js"), userJs);
}

bool TestThunderbirdSending::startThunderbird(bool warnOnSend)
{
    stopThunderbird();
    writeProfile(warnOnSend);
    m_running = std::make_unique<QProcess>();
    m_running->setStandardOutputFile(QProcess::nullDevice());
    m_running->setStandardErrorFile(QProcess::nullDevice());
    m_running->start(m_thunderbird, {});
    // Its main window, then a moment for the account to load.
    for (int i = 0; i < 600 && !m_windows.mainWindowShown(); ++i)
        QTest::qWait(100);
    QTest::qWait(2000);
    return m_windows.mainWindowShown();
}

void TestThunderbirdSending::stopThunderbird()
{
    if (!m_running)
        return;
    m_running->terminate();
    if (!m_running->waitForFinished(20000)) {
        m_running->kill();
        m_running->waitForFinished(5000);
    }
    m_running.reset();
    for (int i = 0; i < 100 && m_windows.mainWindowShown(); ++i)
        QTest::qWait(100);
}

MailerSendRun TestThunderbirdSending::makeRun(ListSendHost& host)
{
    SendRunWaits waits;
    waits.thunderbirdRecipient = 0;
    MailerSendRun run(host, MailerSendRun::Client::Thunderbird, waits);
    run.thunderbirdPath = m_thunderbird;
    run.windows = &m_windows;
    run.start = [](const QString& program, const QStringList& arguments) { return startDetached(program, arguments); };
    run.sessionBus = true;
    return run;
}

void TestThunderbirdSending::sendsEveryMessageWhole()
{
    QVERIFY(startThunderbird(false));
    const QString attachment = m_home.filePath(QStringLiteral("見積, 第1版.txt"));
    TestEnvironment::writeFile(attachment, "a,b=c 100%\n");
    ListSendHost host;
    host.realWaits = true;
    host.answers.answers = {Prompt::Answer::Yes};
    host.entries = {QStringLiteral("\"山田, 太郎\" <taro@example.com>"),
                    QStringLiteral("\"鈴木 花子\" <hanako@example.com>"), QStringLiteral("ichiro@example.org")};
    host.ticks = {true, true, true};
    host.composed.connection.fromName = QStringLiteral("差出人");
    host.composed.connection.myMailAddress = QStringLiteral("me@example.jp");
    host.composed.connection.myMailSubject = QStringLiteral("ご案内, 第1回 \"春\"");
    host.composed.body = QStringLiteral("\n[$ToName] 様\n値段は 100% 確定, a=b です。\n'引用', \"二重\"\n以上");
    host.composed.attachmentPaths = {attachment};
    MailerSendRun run = makeRun(host);
    const SendRunReport report = run.run();
    QCOMPARE(report.sent, 3);
    QVERIFY2(report.unconfirmed.isEmpty() && report.failures.isEmpty(), qPrintable(report.summary()));
    QCOMPARE(host.answers.informations.last(), QStringLiteral("送信完了しました"));

    QList<SmtpTestServer::Received> received;
    for (int i = 0; i < 100 && (received = m_smtp.received()).size() < 3; ++i)
        QTest::qWait(100);
    QCOMPARE(received.size(), 3);
    const QStringList names{QStringLiteral("山田, 太郎"), QStringLiteral("鈴木 花子"), QString()};
    const QStringList addresses{QStringLiteral("taro@example.com"), QStringLiteral("hanako@example.com"),
                                QStringLiteral("ichiro@example.org")};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject m = readWithPython(received.at(i).data);
        QCOMPARE(m.value(QStringLiteral("address")).toString(), addresses.at(i));
        QCOMPARE(m.value(QStringLiteral("name")).toString(), names.at(i));
        QCOMPARE(m.value(QStringLiteral("subject")).toString(), host.composed.connection.myMailSubject);
        const QString body = PersonalizeBody(host.composed.body, names.at(i), addresses.at(i),
                                             host.composed.connection.fromName, QStringLiteral("me@example.jp"))
                                 .value_or(QString());
        QCOMPARE(m.value(QStringLiteral("body")).toString(), body);
        const QJsonArray files = m.value(QStringLiteral("files")).toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).toArray().at(0).toString(), QStringLiteral("見積, 第1版.txt"));
        QCOMPARE(files.at(0).toArray().at(1).toString(), QStringLiteral("a,b=c 100%\n"));
    }
}

void TestThunderbirdSending::confirmationSettingEndsWithAnHonestSummary()
{
    QVERIFY(startThunderbird(true));
    const int before = int(m_smtp.received().size());
    ListSendHost host;
    host.realWaits = true;
    host.answers.answers = {Prompt::Answer::Yes};
    host.entries = {QStringLiteral("taro@example.com")};
    host.ticks = {true};
    host.composed.connection.myMailAddress = QStringLiteral("me@example.jp");
    host.composed.connection.myMailSubject = QStringLiteral("確認");
    host.composed.body = QStringLiteral("本文");
    MailerSendRun run = makeRun(host);
    const SendRunReport report = run.run();
    QCOMPARE(report.sent, 0);
    QCOMPARE(report.unconfirmed.size(), 1);
    const QStringList said = host.answers.informations;
    QCOMPARE(said.filter(QStringLiteral("mail.warn_on_send_accel_key")).size(), 1);
    QCOMPARE(said.last(), report.summary());
    QVERIFY(report.summary().contains(QStringLiteral("未確認 1 件")));
    QCOMPARE(int(m_smtp.received().size()), before);
}

// The command line's route: the stored list, ticks, body and identity, a
// line per recipient, the counts, and exit 0 only when all were sent.
void TestThunderbirdSending::commandLineSendsTheStoredList()
{
    QVERIFY(startThunderbird(false));
    const int before = int(m_smtp.received().size());
    const QString folder = m_home.filePath(QStringLiteral("settings"));
    TestEnvironment::writeFile(folder + QStringLiteral("/tallowin.ini"),
                               "[Connection]\r\nFromName=差出人\r\nMyMailAddress=me@example.jp\r\n"
                               "MyMailSubject=一斉, 送信\r\n[ADCondition]\r\nADRS0=1\r\nADRS1=0\r\nADRS2=1\r\n");
    TestEnvironment::writeFile(folder + QStringLiteral("/$MailAddressList.txt"),
                               "\xEF\xBB\xBF\"\xE9\x88\xB4\xE6\x9C\xA8\" <a@example.com>\r\nb@example.com\r\n"
                               "c@example.com\r\n");
    TestEnvironment::writeFile(folder + QStringLiteral("/$MailBody.rtf"), "{\\rtf1 [$ToName], 100% a=b}");
    QProcess cli;
    cli.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
              {QStringLiteral("sender"), QStringLiteral("send"), QStringLiteral("--mailer"),
               QStringLiteral("thunderbird"), QStringLiteral("--thunderbird"), m_thunderbird,
               QStringLiteral("--settings-dir"), folder, QStringLiteral("--yes")});
    cli.closeWriteChannel();
    QVERIFY(cli.waitForFinished(120000));
    const QString output = QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), 0);
    QVERIFY2(output.contains(QStringLiteral("sent a@example.com\nsent c@example.com\n")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("sent 2, not confirmed 0, failed 0")), qPrintable(output));
    QList<SmtpTestServer::Received> received;
    for (int i = 0; i < 100 && (received = m_smtp.received()).size() < before + 2; ++i)
        QTest::qWait(100);
    QCOMPARE(int(received.size()), before + 2);
    const QJsonObject first = readWithPython(received.at(before).data);
    QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("鈴木"));
    QCOMPARE(first.value(QStringLiteral("subject")).toString(), QStringLiteral("一斉, 送信"));
    QCOMPARE(first.value(QStringLiteral("body")).toString(), QStringLiteral("鈴木, 100% a=b"));
}

int main(int argc, char** argv)
{
    PrivateXServer server;
    if (!server.start("1366x768x24")) {
        fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    qputenv("DISPLAY", server.display);
    QCoreApplication app(argc, argv);
    TestThunderbirdSending test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ThunderbirdSending.moc"
