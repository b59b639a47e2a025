#include "cli/SenderCommands.h"

#include "sender/BulkMessage.h"
#include "sender/SenderProfile.h"
#include "settings/SettingsFolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kBuildUsage = "usage: tallowin-cli sender build ENTRY [--settings-dir DIR] [--attach FILE]...\n";

// Prints the message one recipient entry would be sent, built from the
// settings, body file and own address the window would use.
int buildMessage(const QStringList& arguments, CliStreams s)
{
    QString settingsDir;
    QStringList attachments;
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--settings-dir") && i + 1 < arguments.size()) {
            settingsDir = arguments.at(++i);
        } else if (a == QLatin1String("--attach") && i + 1 < arguments.size()) {
            attachments << arguments.at(++i);
        } else if (a.startsWith(QLatin1String("--"))) {
            s.err << "tallowin-cli sender build: unknown option " << a << '\n' << kBuildUsage;
            return 2;
        } else {
            rest << a;
        }
    }
    if (rest.size() != 1) {
        s.err << kBuildUsage;
        return 2;
    }
    if (settingsDir.isEmpty())
        settingsDir = SettingsFolders::locate(programFolder()).chooseAppDataFolder();
    if (!QFileInfo(settingsDir).isDir()) {
        s.err << "tallowin-cli: no such folder " << settingsDir << '\n';
        return 1;
    }
    SenderProfile profile = SenderProfile::load(settingsDir, QStringLiteral("tallowin"));
    profile.attachmentPaths = attachments;
    const BuiltMessage built = BulkMessage::build(profile.inputFor(rest.first()));
    if (!built.ok) {
        s.err << built.error << '\n';
        return 1;
    }
    if (built.switchedToUtf8)
        s.err << BulkMessage::SentInUtf8 << '\n';
    s.out << QString::fromUtf8(built.bytes);
    return 0;
}

} // namespace

int runSenderCommand(const QStringList& arguments, CliStreams s)
{
    if (arguments.isEmpty() || arguments.first() != QLatin1String("build")) {
        s.err << kBuildUsage;
        return 2;
    }
    const QStringList rest = arguments.mid(1);
    if (rest.contains(QStringLiteral("-h")) || rest.contains(QStringLiteral("--help"))) {
        s.out << kBuildUsage;
        return 0;
    }
    return buildMessage(rest, s);
}
