/*
 * Exercises MailerSendRun and ThunderbirdCompose::composeArgument against fakes instead of real
 * mail clients. FakeComposeWindows plays the compose windows and decides what each Ctrl+Enter
 * does. FakeOutlook, FakeApplication and FakeItem all append to one shared OutlookLog, so a test
 * can compare the full call order. Before each test, init rebuilds a ListSendHost with two ticked
 * recipients, a composed message and a single Yes answer. Each test then runs a MailerSendRun and
 * checks its SendRunReport, the host's status lines and the prompts recorded in m_host.answers.
 */
#include "platform/ComposeWindows.h"
#include "platform/OutlookAutomation.h"
#include "sender/MailerSendRun.h"
#include "sender/ThunderbirdCompose.h"
#include "support/ListSendHost.h"
#include "support/RecordingPrompt.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Thunderbird's windows played by the test: each start opens a compose
// window, and what Ctrl+Enter does to it is the test's choice.
class FakeComposeWindows final : public ComposeWindows
{
public:
    // Close drops the window as if sent. Ask raises a dialog. Ignore leaves the window unchanged.
    // FailAfterHiding hides the window for a few looks, then brings it back with a dialog.
    enum class OnSend { Close, Ask, Ignore, FailAfterHiding };
    bool present = true;
    bool mainShown = true;
    bool focusable = true;
    OnSend onSend = OnSend::Close;
    int presses = 0;
    QList<quint64> open;
    QList<quint64> withDialog;
    QHash<quint64, int> hiddenFor; // a window hidden while "sending", for so many more looks

    // Ids are pre-incremented, so the first window is m_next plus one and each later window is one
    // higher.
    void opened() { open << ++m_next; }
    // The reason is written only when windows are unavailable and the caller passed a pointer to
    // receive it.
    bool available(QString* reason) override
    {
        if (!present && reason)
            *reason = QStringLiteral("no display");
        return present;
    }
    // When not present, no windows are returned, even if some were opened.
    QList<quint64> composeWindows() override { return present ? open : QList<quint64>(); }
    bool mainWindowShown() override { return mainShown; }
    // With hiddenFor set to 3, the first two looks count down to 2 and 1 and return false. The
    // third look reaches 0, removes the entry, adds a dialog and returns whether the window is
    // still open, which it is.
    bool onScreen(quint64 window) override
    {
        if (hiddenFor.contains(window)) {
            if (--hiddenFor[window] > 0)
                return false;
            hiddenFor.remove(window);
            withDialog << window; // shown again, with the error
        }
        return open.contains(window);
    }
    bool hasDialog(quint64 window) override { return withDialog.contains(window); }
    // A window that cannot take focus returns false without counting a press. The run has to treat
    // that as a keystroke never delivered.
    bool sendCtrlEnter(quint64 window) override
    {
        if (!focusable)
            return false;
        ++presses;
        switch (onSend) {
        case OnSend::Close:
            open.removeAll(window);
            break;
        case OnSend::Ask:
            withDialog << window;
            break;
        case OnSend::Ignore:
            break;
        case OnSend::FailAfterHiding:
            // The window stays in open, so the run later sees it again with an error dialog rather
            // than closed.
            hiddenFor[window] = 3;
            break;
        }
        return true;
    }

private:
    quint64 m_next = 0x200000;
};

// Short waits: every look at the windows a few milliseconds apart.
SendRunWaits quickWaits()
{
    // All waits start at zero and are then set in milliseconds. The dialog and poll waits are much
    // shorter than the compose and sending waits, so several looks fit into each.
    SendRunWaits w{0, 0, 0, 0, 0};
    w.composeWindow = 200;
    w.sending = 400;
    w.dialog = 30;
    w.settle = 50;
    w.poll = 10;
    return w;
}

// The values of a "-compose" argument as Thunderbird reads them back:
// split at commas, each value percent-decoded.
QMap<QString, QString> readBack(const QString& argument)
{
    QMap<QString, QString> values;
    // Splitting at every comma works only because composeArgument percent-encodes commas inside
    // values. composeArgument checks that count separately.
    for (const QString& pair : argument.split(u',')) {
        const qsizetype equals = pair.indexOf(u'=');
        // A percent-encoded value is plain ASCII, so toLatin1 loses nothing. fromPercentEncoding
        // then decodes the bytes as UTF-8, which restores the Japanese text.
        values.insert(pair.left(equals), QUrl::fromPercentEncoding(pair.mid(equals + 1).toLatin1()));
    }
    return values;
}

// Outlook played by the test: every call is written down in order.
struct OutlookLog
{
    // Every fake holds a reference to this list, so application, item and source calls interleave
    // in their real order.
    QStringList calls;
    bool running = true;
    bool creatable = true;
    bool itemFails = false;
    QString sendError;
};

// Every setter records its call and returns true, so only createItem and send can fail here.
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
    // The call is recorded before the result is decided, so a refused send still shows up in the
    // log.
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
    // A reference, so the OutlookLog owned by FakeOutlook must outlive every item and application
    // made from it.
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
        // The type is recorded before itemFails is checked, so a failed creation is still visible
        // in the log.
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
        // Returning null when not running lets the run fall through to createObject with the same
        // identifier.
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
    // Qt Test calls init before each test function, so no state leaks from one test into the next.
    void init();
    void composeArgument_data();
    void composeArgument();
    void thunderbirdRun();
    void thunderbirdOutcomes_data();
    void thunderbirdOutcomes();
    void thunderbirdPathAndDisplay();
    void initialClient_data();
    void initialClient();
    void outlookCallsInOrder();
    void outlookMissingOrFailing();

private:
    ListSendHost m_host;
    // m_dir is created once for the whole object, so files written by earlier tests stay in it.
    QTemporaryDir m_dir;
    QString m_standIn; // a file where Thunderbird's path points
};

void TestMailerSending::init()
{
    // The host is replaced wholesale, which clears status lines and recorded answers left by an
    // earlier test.
    m_host = ListSendHost();
    // One Yes, used for the confirmation asked before sending begins.
    m_host.answers.answers = {Prompt::Answer::Yes};
    // The first entry carries a quoted display name and the second is a bare address. This covers
    // both forms of the recipient field.
    m_host.entries = {QStringLiteral("\"鈴木 花子様\" <hanako@example.com>"), QStringLiteral("ichiro@example.org")};
    m_host.ticks = {true, true};
    m_host.composed.connection.fromName = QStringLiteral("山田 太郎");
    m_host.composed.connection.myMailAddress = QStringLiteral("taro@example.jp");
    // The last character of this subject differs from the one expected in the sent subject, both
    // in thunderbirdRun and in outlookCallsInOrder. The run therefore converts it before sending.
    m_host.composed.connection.myMailSubject = QStringLiteral("ご案内～");
    // [$ToName] is replaced by the recipient's display name. thunderbirdRun expects the body to
    // start with 鈴木 花子様. The quotes and comma test the argument encoding.
    m_host.composed.body = QStringLiteral("[$ToName]様\n\"引用\", 以上");
    // Thunderbird's path must name a file; the test's start never runs it.
    m_standIn = m_dir.filePath(QStringLiteral("thunderbird"));
    TestEnvironment::writeFile(m_standIn, "#!/bin/sh\n");
    // Owner-only read, write and execute, so the path passes as an existing program file.
    QFile::setPermissions(m_standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestMailerSending::composeArgument_data()
{
    // The comma and space in this file name must survive inside a file URL inside a
    // comma-separated argument.
    const QString kept = m_dir.filePath(QStringLiteral("kept, 1.pdf"));
    const QString other = m_dir.filePath(QStringLiteral("資料.xlsx"));
    TestEnvironment::writeFile(kept, "x");
    TestEnvironment::writeFile(other, "y");
    // Never written, so it stands for an attachment deleted after composing.
    const QString gone = m_dir.filePath(QStringLiteral("gone.pdf"));
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("attachments");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("attachment");
    QTest::newRow("no display name: the address alone") << "a@example.com"
                                                        << "本文" << QStringList{} << "a@example.com" << QString();
    QTest::newRow("commas, quotes, percent, equals, lines") << "花子"
                                                            << "\n先頭は空行, a \"b\" 'c',\r\n100% a=b\n"
                                                            << QStringList{} << "花子 <a@example.com>" << QString();
    QTest::newRow("a comma in the name is quoted")
        << "山田, \"花子\""
        << "本文" << QStringList{} << "\"山田, \\\"花子\\\"\" <a@example.com>" << QString();
    // The expected value joins the two file URLs with one literal comma, and the comma in kept's
    // URL is encoded as %2C. After readBack undoes the outer encoding, that is what remains. The
    // missing gone.pdf does not appear.
    QTest::newRow("attachments as file URLs, a deleted one left out")
        << "花子"
        << "本文" << QStringList{kept, gone, other} << "花子 <a@example.com>"
        << QString::fromLatin1(QUrl::fromLocalFile(kept).toEncoded()).replace(u',', QStringLiteral("%2C")) + u','
            + QString::fromLatin1(QUrl::fromLocalFile(other).toEncoded());
    QTest::newRow("only deleted attachments") << "花子"
                                              << "本文" << QStringList{gone} << "花子 <a@example.com>" << QString();
}

void TestMailerSending::composeArgument()
{
    QFETCH(QString, name);
    QFETCH(QString, body);
    QFETCH(QStringList, attachments);
    QFETCH(QString, to);
    QFETCH(QString, attachment);
    // The arguments are sender name, sender address, recipient address, recipient name, subject,
    // body and attachment paths.
    const QString argument = ThunderbirdCompose::composeArgument(
        QStringLiteral("山田"), QStringLiteral("me@example.jp"), QStringLiteral("a@example.com"), name,
        QStringLiteral("件名, 第1回"), body, attachments);
    // Nothing but the separating commas is left unencoded.
    QCOMPARE(argument.count(u','), attachment.isEmpty() ? 4 : 5);
    const QMap<QString, QString> values = readBack(argument);
    QCOMPARE(values.value(QStringLiteral("from")), QStringLiteral("山田 <me@example.jp>"));
    QCOMPARE(values.value(QStringLiteral("to")), to);
    QCOMPARE(values.value(QStringLiteral("subject")), QStringLiteral("件名, 第1回"));
    QCOMPARE(values.value(QStringLiteral("body")), body);
    QCOMPARE(values.value(QStringLiteral("attachment")), attachment);
    QCOMPARE(values.value(QStringLiteral("format")), QStringLiteral("text"));
}

void TestMailerSending::thunderbirdRun()
{
    FakeComposeWindows windows;
    QStringList started;
    MailerSendRun run(m_host, MailerSendRun::Client::Thunderbird, quickWaits());
    // Spaces pad the configured path, and the started program is expected without them, so the run
    // trims the path.
    run.thunderbirdPath = QStringLiteral("  ") + m_standIn + QStringLiteral(" ");
    run.windows = &windows;
    run.sessionBus = true;
    // Each start opens exactly one compose window, so the run finds a new window per message. Each
    // start is recorded as program and arguments joined by pipes.
    run.start = [&](const QString& program, const QStringList& arguments) {
        started << program + u'|' + arguments.join(u'|');
        windows.opened();
        return true;
    };
    const SendRunReport report = run.run();
    QCOMPARE(report.sent, 2);
    // Two presses for two sent messages: one Ctrl+Enter per compose window.
    QCOMPARE(windows.presses, 2);
    QCOMPARE(started.size(), 2);
    QVERIFY(started.first().startsWith(m_standIn + QStringLiteral("|-compose|from=")));
    // Field 2 onward is the -compose value, after the program and the -compose flag.
    const QMap<QString, QString> first = readBack(started.first().section(u'|', 2));
    QCOMPARE(first.value(QStringLiteral("to")), QStringLiteral("\"鈴木 花子様\" <hanako@example.com>"));
    QCOMPARE(first.value(QStringLiteral("body")), QStringLiteral("鈴木 花子様\n\"引用\", 以上"));
    QCOMPARE(first.value(QStringLiteral("subject")), QStringLiteral("ご案内〜"));
    QCOMPARE(readBack(started.last().section(u'|', 2)).value(QStringLiteral("to")),
             QStringLiteral("ichiro@example.org"));
    QCOMPARE(m_host.statusLines,
             (QStringList{"メール送信中(1/2) TO:鈴木 花子様", "送信中 To:鈴木 花子様",
                          "メール送信中(2/2) TO:ichiro@example.org", "送信中 To:", "メール送信完了"}));
    QCOMPARE(m_host.answers.questions.first(),
             QStringLiteral("[メーラーから送信ボタン］がおされました\r\nこのまま処理を続けますか?\r\n（送信先 2 件）"));
    // The confirmation defaults to No, so an Enter press left over from elsewhere cannot start a
    // run.
    QCOMPARE(m_host.answers.defaults.first(), Prompt::Answer::No); // Enter sends nothing
    QCOMPARE(m_host.answers.informations, QStringList{QStringLiteral("送信完了しました")});
}

void TestMailerSending::thunderbirdOutcomes_data()
{
    // Stored as an int and cast back to OnSend, so the column needs no registered enum type.
    QTest::addColumn<int>("onSend");
    QTest::addColumn<bool>("focusable");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("sent");
    QTest::addColumn<int>("unconfirmed");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("reason");
    using F = FakeComposeWindows::OnSend;
    // Ask, Ignore and no focus all leave delivery unknown, so both messages are unconfirmed. A
    // window that never opens, or a failed send, counts as a failure.
    QTest::newRow("asks first") << int(F::Ask) << true << true << 0 << 2 << 0
                                << "Thunderbird が送信の確認を求めています";
    QTest::newRow("keystroke not taken") << int(F::Ignore) << true << true << 0 << 2 << 0
                                         << "作成ウィンドウが閉じませんでした";
    QTest::newRow("no focus") << int(F::Close) << false << true << 0 << 2 << 0 << "フォーカスを移せませんでした";
    QTest::newRow("no compose window") << int(F::Close) << true << false << 0 << 0 << 2
                                       << "作成ウィンドウが開きませんでした";
    QTest::newRow("sending fails") << int(F::FailAfterHiding) << true << true << 0 << 0 << 2
                                   << "Thunderbird が送信できませんでした";
}

// What is never counted as sent, and how the run ends then.
void TestMailerSending::thunderbirdOutcomes()
{
    QFETCH(int, onSend);
    QFETCH(bool, focusable);
    QFETCH(bool, opens);
    QFETCH(int, sent);
    QFETCH(int, unconfirmed);
    QFETCH(int, failed);
    QFETCH(QString, reason);
    FakeComposeWindows windows;
    windows.onSend = FakeComposeWindows::OnSend(onSend);
    windows.focusable = focusable;
    MailerSendRun run(m_host, MailerSendRun::Client::Thunderbird, quickWaits());
    run.thunderbirdPath = m_standIn;
    run.windows = &windows;
    run.sessionBus = true;
    run.start = [&](const QString&, const QStringList&) {
        if (opens)
            windows.opened();
        return true;
    };
    const SendRunReport report = run.run();
    QCOMPARE(report.sent, sent);
    QCOMPARE(report.unconfirmed.size(), unconfirmed);
    QCOMPARE(report.failures.size(), failed);
    // Every row fills exactly one of the two lists, so the non-empty one is the one checked.
    const QStringList lines = unconfirmed ? report.unconfirmed : report.failures;
    // Each report line starts with the recipient's address and a colon. Here the first line is
    // always the first entry's.
    QVERIFY2(lines.first().startsWith(QStringLiteral("hanako@example.com: ")), qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    const QStringList said = m_host.answers.informations;
    QVERIFY(!said.contains(QStringLiteral("送信完了しました")));
    // The final information is the report's summary, and it names the address that was not sent.
    QCOMPARE(said.last(), report.summary());
    QVERIFY2(said.last().contains(QStringLiteral("hanako@example.com")), qPrintable(said.last()));
    // The setting that sends without asking is named once, not per message.
    const bool asks = windows.onSend == FakeComposeWindows::OnSend::Ask;
    // Asks is true only for the Ask row, so the setting is expected in exactly one information
    // there and in none elsewhere.
    QCOMPARE(said.filter(QStringLiteral("mail.warn_on_send_accel_key")).size(), asks ? 1 : 0);
}

// A choice the user made stands; only a never-made one follows what the
// system offers.
void TestMailerSending::initialClient_data()
{
    // -1 means never chosen, 0 means Outlook and 1 means Thunderbird. Any other stored value, such
    // as 7, falls back to Outlook.
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("outlook");
    QTest::addColumn<bool>("thunderbird");
    QTest::addColumn<MailerSendRun::Client>("offered");
    using C = MailerSendRun::Client;
    QTest::newRow("never chosen, only Thunderbird") << -1 << false << true << C::Thunderbird;
    QTest::newRow("never chosen, neither") << -1 << false << false << C::Outlook;
    QTest::newRow("never chosen, Outlook there") << -1 << true << true << C::Outlook;
    QTest::newRow("chose Outlook, only Thunderbird") << 0 << false << true << C::Outlook;
    QTest::newRow("chose Thunderbird, not found") << 1 << true << false << C::Thunderbird;
    QTest::newRow("stored index out of range") << 7 << false << true << C::Outlook;
}

void TestMailerSending::initialClient()
{
    QFETCH(int, stored);
    QFETCH(bool, outlook);
    QFETCH(bool, thunderbird);
    QFETCH(MailerSendRun::Client, offered);
    QCOMPARE(MailerSendRun::initialClient(stored, outlook, thunderbird), offered);
}

void TestMailerSending::thunderbirdPathAndDisplay()
{
    // ThdrPath unset: the installed Thunderbird, and without one the message.
    QCOMPARE(MailerSendRun::thunderbirdProgram(QStringLiteral("Dummy Data"), m_standIn), m_standIn);
    QCOMPARE(MailerSendRun::thunderbirdProgram(m_standIn, QString()), m_standIn);
    // A configured path that names no file, with nothing installed, yields an empty program.
    QCOMPARE(MailerSendRun::thunderbirdProgram(m_dir.filePath(QStringLiteral("none")), QString()), QString());
    MailerSendRun missing(m_host, MailerSendRun::Client::Thunderbird);
    missing.thunderbirdPath = QStringLiteral("Dummy Data");
    // With no fallback left, the run asks for the path and reports that it never started.
    missing.installedThunderbird.clear();
    QVERIFY(!missing.run().started);
    QCOMPARE(m_host.answers.informations.last(), QStringLiteral("Thunderbird.exeのパス設定をしてください"));

    // Without an X11 display the user is told once, and nothing counts as sent.
    FakeComposeWindows windows;
    windows.present = false;
    int starts = 0;
    m_host.answers = RecordingPrompt();
    m_host.answers.answers = {Prompt::Answer::Yes};
    MailerSendRun run(m_host, MailerSendRun::Client::Thunderbird, quickWaits());
    run.thunderbirdPath = m_standIn;
    run.windows = &windows;
    // Every start succeeds, but no window is opened.
    run.start = [&](const QString&, const QStringList&) { return ++starts > 0; };
    const SendRunReport blind = run.run();
    QCOMPARE(windows.presses, 0);
    // Both messages are still started, although no keystroke can reach them. Both end up
    // unconfirmed, not failed.
    QCOMPARE(starts, 2);
    QCOMPARE(blind.sent, 0);
    QCOMPARE(blind.unconfirmed.size(), 2);
    const QStringList said = m_host.answers.informations;
    // Exactly one such information for the two messages.
    QCOMPARE(said.count(QStringLiteral("送信のキー操作（Ctrl+Enter）を送れません: no display\r\nThunderbird "
                                       "の作成ウィンドウで送信してください")),
             1);

    // A running Thunderbird without a session bus cannot be reached: said
    // once, nothing started.
    FakeComposeWindows running;
    starts = 0;
    m_host.answers = RecordingPrompt();
    m_host.answers.answers = {Prompt::Answer::Yes};
    MailerSendRun unreachable(m_host, MailerSendRun::Client::Thunderbird, quickWaits());
    unreachable.thunderbirdPath = m_standIn;
    unreachable.windows = &running;
    // The fake's defaults report the main window as shown. With sessionBus false, the run starts
    // nothing and fails both messages.
    unreachable.sessionBus = false;
    unreachable.start = [&](const QString&, const QStringList&) { return ++starts > 0; };
    QCOMPARE(unreachable.run().failures.size(), 2);
    QCOMPARE(starts, 0);
    QVERIFY(m_host.answers.informations.first().contains(QStringLiteral("D-Bus")));

    // A program that cannot start: "ERROR", and the run goes on.
    m_host.answers = RecordingPrompt();
    m_host.answers.answers = {Prompt::Answer::Yes};
    MailerSendRun broken(m_host, MailerSendRun::Client::Thunderbird, quickWaits());
    broken.thunderbirdPath = m_standIn;
    broken.sessionBus = true;
    broken.start = [](const QString&, const QStringList&) { return false; };
    const SendRunReport report = broken.run();
    QCOMPARE(report.failures.size(), 2);
    // One ERROR per message that could not start. The loop continues to the second message instead
    // of stopping.
    QCOMPARE(m_host.answers.informations.mid(0, 2), (QStringList{"ERROR", "ERROR"}));
    QCOMPARE(m_host.answers.informations.last(), report.summary());
    // The summary opens with the counts: 0 sent and 2 failed.
    QVERIFY(report.summary().startsWith(QStringLiteral("送信できなかったメールがあります（送信 0 件、失敗 2 件）")));
}

void TestMailerSending::outlookCallsInOrder()
{
    const QString attachment = m_dir.filePath(QStringLiteral("a.pdf"));
    TestEnvironment::writeFile(attachment, "x");
    // The second path was never written, so the expected calls contain a single Attachments.Add.
    m_host.composed.attachmentPaths = {attachment, m_dir.filePath(QStringLiteral("deleted.pdf"))};
    m_host.entries = {QStringLiteral("\"鈴木 花子様\" <hanako@example.com>")};
    m_host.ticks = {true};
    FakeOutlook outlook;
    MailerSendRun run(m_host, MailerSendRun::Client::Outlook, SendRunWaits{0, 0, 0, 0, 0});
    run.outlook = &outlook;
    run.exchangerAccount = QStringLiteral("taro@outlook.com");
    QCOMPARE(run.run().sent, 1);
    // Only the bare address reaches the recipients call. The display name and the placeholder
    // appear only in the body. The account is set before attachments, and send comes last.
    QCOMPARE(outlook.log.calls,
             (QStringList{"GetActiveObject Outlook.Application", "createItem 0", "recipients.add hanako@example.com",
                          "subject ご案内〜", "body 鈴木 花子様\n\"引用\", 以上", "sendUsingAccount taro@outlook.com",
                          "Attachments.Add " + attachment, "send"}));
}

void TestMailerSending::outlookMissingOrFailing()
{
    // The second entry is unticked, so one message goes out and sent is 1.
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
    const SendRunReport nothing = withoutOutlook.run();
    // Said once, nothing sent, and the summary says so.
    QCOMPARE(nothing.sent, 0);
    // Only the ticked entry is listed, with the reason after its address.
    QCOMPARE(nothing.failures, QStringList{"hanako@example.com: Outlook を使えないため送信していません"});
    QCOMPARE(m_host.answers.informations,
             (QStringList{"このシステムでは Outlook を使えません。送信メーラーに Thunderbird を選んでください",
                          nothing.summary()}));

    FakeOutlook noItem;
    // A null item makes the run show a message with "(2)" in it as its first information.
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
    const SendRunReport report = refused.run();
    // The send error text reaches the error prompt unchanged. The failure entry is the bare
    // address, with no reason added.
    QCOMPARE(m_host.answers.errors, QStringList{QStringLiteral("The operation failed.")});
    // A refused message is never reported as sent.
    QCOMPARE(report.failures, QStringList{"hanako@example.com"});
    QCOMPARE(m_host.answers.informations.last(), report.summary());
}

// QTEST_GUILESS_MAIN builds a QCoreApplication, so these tests need no GUI application object.
QTEST_GUILESS_MAIN(TestMailerSending)
#include "tst_MailerSending.moc"
