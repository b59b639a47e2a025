/*
 * Implements the sender command's two verbs. build prints the message one recipient entry would
 * receive; send runs a bulk send over SMTP or through Thunderbird, using the stored recipient list
 * and ticks. Both verbs parse their words with parseOptions, which supplies the settings folder
 * when none is given, and then build a SenderProfile from that folder. Send runs are driven
 * through StoredSendHost, which hands them entries, ticks and profile, prints progress and answers
 * questions through ConsolePrompt. Exit codes: 0 for success, 1 for failed or incomplete sending,
 * 2 for usage errors.
 */
#include "cli/SenderCommands.h"

#include "base/Delay.h"
#include "base/Prompt.h"
#include "platform/ComposeWindows.h"
#include "platform/DetachedStart.h"
#include "sender/BulkMessage.h"
#include "sender/MailerSendRun.h"
#include "sender/PassCode.h"
#include "sender/SenderProfile.h"
#include "sender/SmtpSendRun.h"
#include "settings/Configuration.h"
#include "settings/SettingsFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// The usage of a single verb, printed after its -h or a bad call of it; kUsage joins both for a
// missing or unknown verb.
const char* const kBuildUsage = "usage: tallowin-cli sender build ENTRY [--settings-dir DIR] [--attach FILE]...\n";
const char* const kSendUsage = "usage: tallowin-cli sender send [--mailer smtp|thunderbird] [--thunderbird PATH]\n"
                               "                               [--settings-dir DIR] [--yes] [--attach FILE]...\n";
const char* const kUsage = "usage: tallowin-cli sender build ENTRY [--settings-dir DIR] [--attach FILE]...\n"
                           "       tallowin-cli sender send [--mailer smtp|thunderbird] [--thunderbird PATH]\n"
                           "                                [--settings-dir DIR] [--yes] [--attach FILE]...\n";

// The options both verbs share; the rest are positional.
struct SenderOptions
{
    // Never empty after parseOptions: the program's chosen app-data folder is filled in when
    // --settings-dir is not given.
    QString settingsDir;
    QStringList attachments;
    // Stays smtp unless --mailer names another value; sendMessages rejects anything other than
    // smtp and thunderbird.
    QString mailer = QStringLiteral("smtp");
    QString thunderbird;
    bool yes = false;
    QStringList positional;
    // Only the first unrecognised "--" word is kept; any later ones fall through to positional.
    QString unknown;
};

// allowYes gates all three send-only options, not just --yes; with it false, build treats --mailer
// as unknown and its value becomes positional. An option lacking its value, such as a final
// "--attach", is also recorded as unknown.
SenderOptions parseOptions(const QStringList& arguments, bool allowYes)
{
    SenderOptions o;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--settings-dir") && i + 1 < arguments.size())
            o.settingsDir = arguments.at(++i);
        else if (a == QLatin1String("--attach") && i + 1 < arguments.size())
            o.attachments << arguments.at(++i);
        else if (allowYes && a == QLatin1String("--mailer") && i + 1 < arguments.size())
            o.mailer = arguments.at(++i);
        else if (allowYes && a == QLatin1String("--thunderbird") && i + 1 < arguments.size())
            o.thunderbird = arguments.at(++i);
        else if (allowYes && a == QLatin1String("--yes"))
            o.yes = true;
        else if (a.startsWith(QLatin1String("--")) && o.unknown.isEmpty())
            o.unknown = a;
        else
            o.positional << a;
    }
    // Resolved after the loop, so an explicit --settings-dir always takes precedence.
    if (o.settingsDir.isEmpty())
        o.settingsDir = SettingsFolders::locate(programFolder()).chooseAppDataFolder();
    return o;
}

// Questions on the terminal: --yes answers them, else a line of input does
// ("y", "yes" or "はい"); without input (cron) the answer is No.
class ConsolePrompt final : public Prompt
{
public:
    ConsolePrompt(CliStreams s, bool yes)
        : m_s(s)
        , m_yes(yes)
    { }
    // With --yes the prompt is echoed together with the answer, so a log shows "[y] y", and the
    // default-answer argument is ignored. Otherwise one line is read from stdin; at end of input
    // readLine yields an empty string, which counts as No.
    Answer question(const QString& text, Answer) override
    {
        m_s.out << plain(text) << (m_yes ? " [y] y\n" : " [y/N] ") << Qt::flush;
        if (m_yes)
            return Answer::Yes;
        QTextStream in(stdin);
        const QString answer = in.readLine().trimmed();
        return answer.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0
                || answer.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 || answer == QStringLiteral("はい")
            ? Answer::Yes
            : Answer::No;
    }
    void information(const QString& text) override { m_s.out << plain(text) << '\n' << Qt::flush; }
    void error(const QString& text) override { m_s.err << plain(text) << '\n' << Qt::flush; }
    // The file and folder pickers have no terminal form; each one returns an empty result.
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&) override { return {}; }
    QStringList openFileNames(const QString&, const QString&, int*) override { return {}; }
    QString mailboxPath(const QString&) override { return {}; }
    QString folderPath(const QString&, const QString&) override { return {}; }

private:
    // Converts CRLF to LF for terminal output.
    static QString plain(const QString& text)
    {
        return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    CliStreams m_s;
    bool m_yes;
};

// The run's view of the stored list, ticks and composition; progress goes
// out one line per recipient.
class StoredSendHost final : public SendRunHost
{
public:
    StoredSendHost(CliStreams s, bool yes, QStringList entries, QList<bool> ticks, SenderProfile profile)
        : m_prompt(s, yes)
        , m_s(s)
        , m_entries(std::move(entries))
        , m_ticks(std::move(ticks))
        , m_profile(std::move(profile))
    { }
    Prompt& prompt() override { return m_prompt; }
    int entryCount() override { return int(m_entries.size()); }
    // value() returns an empty entry or false for an out-of-range index, so entries beyond the
    // length of the ticks list count as unticked.
    QString entry(int index) override { return m_entries.value(index); }
    bool ticked(int index) override { return m_ticks.value(index); }
    SenderProfile profile() override { return m_profile; }
    void progress(const QString& text) override { m_s.out << text << '\n' << Qt::flush; }
    void note(const QString& text) override { m_s.out << text << '\n' << Qt::flush; }
    // The run's pauses between steps happen here; the test variable zeroes them before the run
    // starts.
    void wait(int milliseconds) override { Delay(milliseconds); }

private:
    ConsolePrompt m_prompt;
    CliStreams m_s;
    QStringList m_entries;
    QList<bool> m_ticks;
    SenderProfile m_profile;
};

// Prints the message one recipient entry would be sent, built from the
// settings, body file and own address the window would use.
int buildMessage(const QStringList& arguments, CliStreams s)
{
    // build accepts only --settings-dir and --attach, and exactly one positional word, the
    // recipient entry, must remain.
    const SenderOptions o = parseOptions(arguments, false);
    if (!o.unknown.isEmpty() || o.positional.size() != 1) {
        if (!o.unknown.isEmpty())
            s.err << "tallowin-cli sender build: unknown option " << o.unknown << '\n';
        s.err << kBuildUsage;
        return 2;
    }
    // The folder is checked before loading, so a mistyped path is reported rather than loaded.
    if (!QFileInfo(o.settingsDir).isDir()) {
        s.err << "tallowin-cli: no such folder " << o.settingsDir << '\n';
        return 1;
    }
    SenderProfile profile = SenderProfile::load(o.settingsDir, QStringLiteral("tallowin"));
    // The --attach files replace any attachment paths the loaded profile had; with none given, the
    // list becomes empty.
    profile.attachmentPaths = o.attachments;
    const BuiltMessage built = BulkMessage::build(profile.inputFor(o.positional.first()));
    if (!built.ok) {
        s.err << built.error << '\n';
        return 1;
    }
    // The UTF-8 notice goes to stderr, so stdout holds only the message bytes.
    if (built.switchedToUtf8)
        s.err << BulkMessage::SentInUtf8 << '\n';
    s.out << QString::fromUtf8(built.bytes);
    return 0;
}

// "メーラーから送信 " through Thunderbird with the stored list, ticks, body
// and identity: a line per recipient, then the counts.
int sendThroughThunderbird(const SenderOptions& o, const Configuration& config, const SenderProfile& profile,
                           CliStreams s)
{
    // The host is given copies of the stored recipients and ticks, so the run sees the
    // configuration as it was loaded.
    StoredSendHost host(s, o.yes, config.lists.recipients, config.settings.recipientTicks, profile);
    SendRunWaits waits;
    // Only the per-recipient Thunderbird wait is cleared for tests here, whereas the SMTP route
    // zeroes every wait.
    if (qEnvironmentVariableIsSet("TALLOWIN_TEST_NO_WAITS"))
        waits.thunderbirdRecipient = 0;
    MailerSendRun run(host, MailerSendRun::Client::Thunderbird, waits);
    // --thunderbird overrides the ThdrPath parameter.
    run.thunderbirdPath
        = o.thunderbird.isEmpty() ? config.settings.parameters.value(QStringLiteral("ThdrPath")) : o.thunderbird;
    X11ComposeWindows windows;
    // run.windows points at a local object, which is valid only while run.run() executes inside
    // this function.
    run.windows = &windows;
    run.start = [](const QString& program, const QStringList& arguments) { return startDetached(program, arguments); };
    const SendRunReport report = run.run();
    // started is false when nothing went out; otherwise each recipient line is printed after the
    // run, followed by the counts.
    if (!report.started) {
        s.err << "tallowin-cli sender send: nothing was sent\n";
        return 1;
    }
    for (const QString& line : report.recipients)
        s.out << line << '\n';
    s.out << "sent " << report.sent << ", not confirmed " << report.unconfirmed.size() << ", failed "
          << report.failures.size() << '\n';
    // Exit 1 if any recipient failed or was not confirmed.
    return report.failures.isEmpty() && report.unconfirmed.isEmpty() ? 0 : 1;
}

// The direct-send run of "SMTP 送信" with the stored settings, list, ticks,
// body and password, or the mailer route through Thunderbird.
int sendMessages(const QStringList& arguments, CliStreams s)
{
    const SenderOptions o = parseOptions(arguments, true);
    // The mailer is checked first, so a bad --mailer value is reported even when other errors are
    // present.
    if (o.mailer != QLatin1String("smtp") && o.mailer != QLatin1String("thunderbird")) {
        s.err << "tallowin-cli sender send: unknown mailer " << o.mailer << '\n' << kSendUsage;
        return 2;
    }
    // send takes no positional words.
    if (!o.unknown.isEmpty() || !o.positional.isEmpty()) {
        if (!o.unknown.isEmpty())
            s.err << "tallowin-cli sender send: unknown option " << o.unknown << '\n';
        s.err << kSendUsage;
        return 2;
    }
    if (!QFileInfo(o.settingsDir).isDir()) {
        s.err << "tallowin-cli: no such folder " << o.settingsDir << '\n';
        return 1;
    }
    const QString ini = configFilePath(o.settingsDir, QStringLiteral("tallowin"));
    // The configuration comes from the ini file inside the chosen settings folder.
    const Configuration config = Configuration::load(ini, o.settingsDir, false);
    SenderProfile profile = SenderProfile::fromConfiguration(config);
    profile.attachmentPaths = o.attachments;
    if (o.mailer == QLatin1String("thunderbird"))
        return sendThroughThunderbird(o, config, profile, s);
    SmtpSettings smtp;
    smtp.host = config.settings.connection.smtpHost;
    smtp.port = config.settings.connection.smtpPort;
    // The user name is trimmed; the password is read through PassCode from the settings folder
    // rather than from the ini.
    smtp.user = config.settings.connection.smtpUser.trimmed();
    smtp.password = PassCode::readPasswordFile(o.settingsDir);
    // Both optional settings fall back to an empty string when their key is absent.
    smtp.setCertificateSetting(config.settings.parameters.valueOr(SmtpSettings::CertificateKey, QString()));
    smtp.setPlainPasswordSetting(config.settings.parameters.valueOr(SmtpSettings::PlainPasswordKey, QString()));
    StoredSendHost host(s, o.yes, config.lists.recipients, config.settings.recipientTicks, profile);
    SendRunWaits waits;
    // Tests only: the Part's waits (5 s per recipient) would make them slow.
    if (qEnvironmentVariableIsSet("TALLOWIN_TEST_NO_WAITS"))
        waits = SendRunWaits{0, 0, 0, 0, 0};
    // The SmtpSendRun is a temporary; only its report is kept.
    const SendRunReport report = SmtpSendRun(host, smtp, waits).run();
    if (!report.started) {
        s.err << "tallowin-cli sender send: nothing was sent\n";
        return 1;
    }
    // Unlike the Thunderbird route, there is no "not confirmed" count here; exit 1 if any
    // recipient failed.
    s.out << "sent " << report.sent << ", failed " << report.failures.size() << '\n';
    return report.failures.isEmpty() ? 0 : 1;
}

} // namespace

int runSenderCommand(const QStringList& arguments, CliStreams s)
{
    // value(0) yields an empty verb when no arguments are given, which falls into the usage branch
    // with exit 2.
    const QString verb = arguments.value(0);
    if (verb != QLatin1String("build") && verb != QLatin1String("send")) {
        s.err << kUsage;
        return 2;
    }
    const bool build = verb == QLatin1String("build");
    const QStringList rest = arguments.mid(1);
    // -h or --help anywhere after the verb prints only that verb's usage to stdout, even when it
    // stands as an option's value, as in "--attach -h".
    if (rest.contains(QStringLiteral("-h")) || rest.contains(QStringLiteral("--help"))) {
        s.out << (build ? kBuildUsage : kSendUsage);
        return 0;
    }
    return build ? buildMessage(rest, s) : sendMessages(rest, s);
}
