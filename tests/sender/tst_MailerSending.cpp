#include "base/Delay.h"
#include "platform/ChildProcessRunner.h"
#include "platform/Keystrokes.h"
#include "platform/OutlookAutomation.h"
#include "sender/MailerSendRun.h"
#include "sender/ThunderbirdCompose.h"
#include "support/ListSendHost.h"
#include "support/RecordingPrompt.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class RecordingKeystrokes final : public Keystrokes
{
public:
    bool present = true;
    int sent = 0;
    bool available(QString* reason) override
    {
        if (!present && reason)
            *reason = QStringLiteral("no display");
        return present;
    }
    bool sendCtrlEnter() override
    {
        ++sent;
        return true;
    }
};

// Outlook played by the test: every call is written down in order.
struct OutlookLog
{
    QStringList calls;
    bool running = true;
    bool creatable = true;
    bool itemFails = false;
    QString sendError;
};

class FakeItem final : public Outlook::OutgoingMailItem
{
public:
    explicit FakeItem(OutlookLog& log)
        : m_log(log)
    { }
    bool RecipientsAdd(const QString& a, QString*) override { return note("recipients.add " + a); }
    bool setSubject(const QString& s, QString*) override { return note("subject " + s); }
    bool setBody(const QString& b, QString*) override { return note("body " + b); }
    bool setSendUsingAccount(const QString& a, QString*) override { return note("sendUsingAccount " + a); }
    bool AttachmentsAdd(const QString& p, QString*) override { return note("Attachments.Add " + p); }
    bool send(QString* error) override
    {
        note("send");
        if (!m_log.sendError.isEmpty())
            *error = m_log.sendError;
        return m_log.sendError.isEmpty();
    }

private:
    bool note(const QString& call)
    {
        m_log.calls << call;
        return true;
    }
    OutlookLog& m_log;
};

class FakeApplication final : public Outlook::SendingApplication
{
public:
    explicit FakeApplication(OutlookLog& log)
        : m_log(log)
    { }
    std::shared_ptr<Outlook::OutgoingMailItem> createItem(int type, QString*) override
    {
        m_log.calls << QStringLiteral("createItem %1").arg(type);
        return m_log.itemFails ? nullptr : std::make_shared<FakeItem>(m_log);
    }

private:
    OutlookLog& m_log;
};

class FakeOutlook final : public Outlook::ApplicationSource
{
public:
    OutlookLog log;
    std::shared_ptr<Outlook::SendingApplication> getActiveObject(const QString& id) override
    {
        log.calls << "GetActiveObject " + id;
        return log.running ? std::make_shared<FakeApplication>(log) : nullptr;
    }
    std::shared_ptr<Outlook::SendingApplication> createObject(const QString& id) override
    {
        log.calls << "CreateObject " + id;
        return log.creatable ? std::make_shared<FakeApplication>(log) : nullptr;
    }
};

} // namespace

// Sending through Thunderbird and Outlook: the "-compose" argument, the
// stand-in program that records it, the keystroke and the automation calls.
class TestMailerSending : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void composeArgument_data();
    void composeArgument();
    void thunderbirdRun();
    void thunderbirdPathAndDisplay();
    void outlookCallsInOrder();
    void outlookMissingOrFailing();

private:
    QStringList recordedArguments() const;

    ListSendHost m_host;
    QTemporaryDir m_dir;
    QString m_standIn;
    QString m_record;
};

void TestMailerSending::init()
{
    m_host = ListSendHost();
    m_host.answers.answers = {Prompt::Answer::Yes};
    m_host.entries = {QStringLiteral("\"鈴木 花子様\" <hanako@example.com>"), QStringLiteral("ichiro@example.org")};
    m_host.ticks = {true, true};
    m_host.composed.connection.fromName = QStringLiteral("山田 太郎");
    m_host.composed.connection.myMailAddress = QStringLiteral("taro@example.jp");
    m_host.composed.connection.myMailSubject = QStringLiteral("ご案内～");
    m_host.composed.body = QStringLiteral("[$ToName]様\n\"引用\", 以上");
    // A stand-in for Thunderbird that writes its arguments down, separated by NUL,
    // each run ended by a record separator.
    m_standIn = m_dir.filePath(QStringLiteral("thunderbird"));
    m_record = m_dir.filePath(QStringLiteral("arguments"));
    TestEnvironment::writeFile(
        m_standIn,
        QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" >> '%1'\nprintf '\\036' >> '%1'\n").arg(m_record).toUtf8());
    QFile::setPermissions(m_standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(m_record);
}

QStringList TestMailerSending::recordedArguments() const
{
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QByteArray& run : file.readAll().split('\x1E'))
        if (!run.isEmpty())
            out << QString::fromUtf8(run).split(QChar(u'\0'), Qt::SkipEmptyParts).join(u'|');
    return out;
}

void TestMailerSending::composeArgument_data()
{
    const QString kept = m_dir.filePath(QStringLiteral("kept.pdf"));
    const QString other = m_dir.filePath(QStringLiteral("資料.xlsx"));
    TestEnvironment::writeFile(kept, "x");
    TestEnvironment::writeFile(other, "y");
    const QString gone = m_dir.filePath(QStringLiteral("gone.pdf"));
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("attachments");
    QTest::addColumn<QString>("argument");
    QTest::newRow("no display name: the address twice")
        << "a@example.com"
        << "本文" << QStringList{}
        << "from=山田 <me@example.jp>,to=a@example.com <a@example.com>,subject=件名,body=本文";
    QTest::newRow("commas and quotes pass unchanged")
        << "花子"
        << "a, \"b\", 'c'" << QStringList{}
        << "from=山田 <me@example.jp>,to=花子 <a@example.com>,subject=件名,body=a, \"b\", 'c'";
    QTest::newRow("attachments, a deleted one left out")
        << "花子"
        << "本文" << QStringList{kept, gone, other}
        << "from=山田 <me@example.jp>,to=花子 <a@example.com>,subject=件名,body=本文,attachment='" + kept + "," + other
            + "'";
    QTest::newRow("only deleted attachments")
        << "花子"
        << "本文" << QStringList{gone} << "from=山田 <me@example.jp>,to=花子 <a@example.com>,subject=件名,body=本文";
}

void TestMailerSending::composeArgument()
{
    QFETCH(QString, name);
    QFETCH(QString, body);
    QFETCH(QStringList, attachments);
    QFETCH(QString, argument);
    QCOMPARE(ThunderbirdCompose::composeArgument(QStringLiteral("山田"), QStringLiteral("me@example.jp"),
                                                 QStringLiteral("a@example.com"), name, QStringLiteral("件名"), body,
                                                 attachments),
             argument);
}

void TestMailerSending::thunderbirdRun()
{
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    RecordingKeystrokes keys;
    MailerSendRun run(m_host, MailerSendRun::Client::Thunderbird, SendRunWaits{0, 0, 0, 0, 0});
    run.thunderbirdPath = QStringLiteral("  ") + m_standIn + QStringLiteral(" ");
    run.keystrokes = &keys;
    run.process.start = [&](const QString& program, const QStringList& arguments) {
        terminated = false;
        return runner.start(program, arguments);
    };
    run.process.waitForEnd = [&] {
        while (!terminated)
            Delay(10);
    };
    const SendRunReport report = run.run();
    QCOMPARE(report.sent, 2);
    QCOMPARE(keys.sent, 2);
    QCOMPARE(
        recordedArguments(),
        (QStringList{"-compose|from=山田 太郎 <taro@example.jp>,to=鈴木 花子様 <hanako@example.com>,subject=ご案内〜,"
                     "body=鈴木 花子様\n\"引用\", 以上",
                     "-compose|from=山田 太郎 <taro@example.jp>,to=ichiro@example.org <ichiro@example.org>,"
                     "subject=ご案内〜,body=ichiro@example.org様\n\"引用\", 以上"}));
    QCOMPARE(m_host.statusLines,
             (QStringList{"メール送信中(1/2) TO:鈴木 花子様", "送信中 To:鈴木 花子様",
                          "メール送信中(2/2) TO:ichiro@example.org", "送信中 To:", "メール送信完了"}));
    QCOMPARE(m_host.answers.questions.first(),
             QStringLiteral("[メーラーから送信ボタン］がおされました\r\nこのまま処理を続けますか?"));
    QCOMPARE(m_host.answers.informations, QStringList{QStringLiteral("送信完了しました")});
}

void TestMailerSending::thunderbirdPathAndDisplay()
{
    MailerSendRun missing(m_host, MailerSendRun::Client::Thunderbird);
    missing.thunderbirdPath = QStringLiteral("Dummy Data");
    QVERIFY(!missing.run().started);
    QCOMPARE(m_host.answers.informations.last(), QStringLiteral("Thunderbird.exeのパス設定をしてください"));

    // Without an X11 display the user is told once, not left with nothing.
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    RecordingKeystrokes keys;
    keys.present = false;
    m_host.answers.answers = {Prompt::Answer::Yes};
    MailerSendRun run(m_host, MailerSendRun::Client::Thunderbird, SendRunWaits{0, 0, 0, 0, 0});
    run.thunderbirdPath = m_standIn;
    run.keystrokes = &keys;
    run.process.start = [&](const QString& program, const QStringList& arguments) {
        terminated = false;
        return runner.start(program, arguments);
    };
    run.process.waitForEnd = [&] {
        while (!terminated)
            Delay(10);
    };
    run.run();
    QCOMPARE(keys.sent, 0);
    const QStringList said = m_host.answers.informations;
    QCOMPARE(said.count(QStringLiteral("送信のキー操作（Ctrl+Enter）を送れません: no display\r\nThunderbird "
                                       "の作成ウィンドウで送信してください")),
             1);
    QCOMPARE(recordedArguments().size(), 2);

    // A program that cannot start: "ERROR", and the run goes on.
    m_host.answers = RecordingPrompt();
    m_host.answers.answers = {Prompt::Answer::Yes};
    MailerSendRun broken(m_host, MailerSendRun::Client::Thunderbird, SendRunWaits{0, 0, 0, 0, 0});
    broken.thunderbirdPath = m_standIn;
    broken.process.start = [](const QString&, const QStringList&) { return false; };
    const SendRunReport report = broken.run();
    QCOMPARE(report.failures.size(), 2);
    QCOMPARE(m_host.answers.informations, (QStringList{"ERROR", "ERROR", "送信完了しました"}));
}

void TestMailerSending::outlookCallsInOrder()
{
    const QString attachment = m_dir.filePath(QStringLiteral("a.pdf"));
    TestEnvironment::writeFile(attachment, "x");
    m_host.composed.attachmentPaths = {attachment, m_dir.filePath(QStringLiteral("deleted.pdf"))};
    m_host.entries = {QStringLiteral("\"鈴木 花子様\" <hanako@example.com>")};
    m_host.ticks = {true};
    FakeOutlook outlook;
    MailerSendRun run(m_host, MailerSendRun::Client::Outlook, SendRunWaits{0, 0, 0, 0, 0});
    run.outlook = &outlook;
    run.exchangerAccount = QStringLiteral("taro@outlook.com");
    QCOMPARE(run.run().sent, 1);
    QCOMPARE(outlook.log.calls,
             (QStringList{"GetActiveObject Outlook.Application", "createItem 0", "recipients.add hanako@example.com",
                          "subject ご案内〜", "body 鈴木 花子様\n\"引用\", 以上", "sendUsingAccount taro@outlook.com",
                          "Attachments.Add " + attachment, "send"}));
}

void TestMailerSending::outlookMissingOrFailing()
{
    m_host.ticks = {true, false};
    FakeOutlook outlook;
    outlook.log.running = false;
    MailerSendRun started(m_host, MailerSendRun::Client::Outlook, SendRunWaits{0, 0, 0, 0, 0});
    started.outlook = &outlook;
    QCOMPARE(started.run().sent, 1); // not running: created through the same identifier
    QCOMPARE(outlook.log.calls.mid(0, 3),
             (QStringList{"GetActiveObject Outlook.Application", "CreateObject Outlook.Application", "createItem 0"}));

    // Linux: no Outlook at all.
    Outlook::NoOutlook none;
    m_host.answers = RecordingPrompt();
    m_host.answers.answers = {Prompt::Answer::Yes};
    MailerSendRun withoutOutlook(m_host, MailerSendRun::Client::Outlook, SendRunWaits{0, 0, 0, 0, 0});
    withoutOutlook.outlook = &none;
    withoutOutlook.run();
    QCOMPARE(m_host.answers.informations,
             (QStringList{"Outlookの動作環境が不安定です\r\nPCを再起動後、プログラムを実行してください",
                          "送信完了しました"}));

    FakeOutlook noItem;
    noItem.log.itemFails = true;
    m_host.answers = RecordingPrompt();
    m_host.answers.answers = {Prompt::Answer::Yes};
    MailerSendRun failing(m_host, MailerSendRun::Client::Outlook, SendRunWaits{0, 0, 0, 0, 0});
    failing.outlook = &noItem;
    failing.run();
    QCOMPARE(m_host.answers.informations.first(),
             QStringLiteral("このメッセージが何度も表示する場合は\r\nOutlook起動後、再度実行してください(2)\r\n"
                            "Outlookはタスクトレイアイコンの状態でOKです"));

    FakeOutlook refusing;
    refusing.log.sendError = QStringLiteral("The operation failed.");
    m_host.answers = RecordingPrompt();
    m_host.answers.answers = {Prompt::Answer::Yes};
    MailerSendRun refused(m_host, MailerSendRun::Client::Outlook, SendRunWaits{0, 0, 0, 0, 0});
    refused.outlook = &refusing;
    refused.run();
    QCOMPARE(m_host.answers.errors, QStringList{QStringLiteral("The operation failed.")});
    QCOMPARE(m_host.answers.informations.last(), QStringLiteral("送信完了しました"));
}

QTEST_GUILESS_MAIN(TestMailerSending)
#include "tst_MailerSending.moc"
