/*
 * Dispatches the tallowin-cli command line. runCli takes the first argument as a command name and
 * looks it up in a static table that pairs each name with a usage line and a handler. It then
 * passes the remaining arguments, together with the output and error streams, to that handler.
 * Handlers return the exit code: 0 on success, 1 when input cannot be read or processing fails,
 * and 2 for a usage error. Several handlers read the configuration the program would use through
 * parametersInUse, which locates the settings folders, loads the ini file and fills a parameter
 * table; archive and sender delegate to their own dispatchers.
 */
#include "cli/CliCommands.h"

#include "cli/ArchiveCommands.h"
#include "cli/SenderCommands.h"

#include "base/AppInfo.h"
#include "reading/MessageSummary.h"
#include "reading/MimeMessage.h"
#include "reading/pgp/GpgProgram.h"
#include "reading/pgp/PgpFileDecryption.h"
#include "reading/text/ChildDocumentReader.h"
#include "reading/tnef/TnefExtraction.h"
#include "settings/IniFile.h"
#include "settings/ParameterTable.h"
#include "settings/SettingsFolders.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>

namespace {

using Command = std::function<int(const QStringList&, CliStreams)>;

// One row of the command table: the text shown in the general usage and after -h, and the handler
// that receives the arguments after the command name.
struct CommandEntry
{
    QString usage;
    Command run;
};

// Ignores its arguments, so "version" and "--version" print the same line; runCli routes the
// latter here with an empty list.
int printVersion(const QStringList&, CliStreams s)
{
    s.out << AppInfo::Title << ' ' << AppInfo::versionLine() << '\n';
    return 0;
}

// Prints where the settings are read from, as the program would choose them.
int printSettingsFolders(const QStringList&, CliStreams s)
{
    const SettingsFolders folders = SettingsFolders::locate(programFolder());
    // The folder in use is chosen from the located candidates, and the "file" line is built from
    // that choice, so it is the same path parametersInUse loads.
    const QString inUse = folders.chooseAppDataFolder();
    s.out << "individual: " << folders.individual << '\n'
          << "common:     " << folders.common << '\n'
          << "initial:    " << folders.initial << '\n'
          << "in use:     " << inUse << '\n'
          << "file:       " << configFilePath(inUse, QStringLiteral("tallowin")) << '\n';
    return 0;
}

} // namespace

// Reads the configuration afresh on each call, from the same folder choice printSettingsFolders
// reports; nothing is kept between calls, so each caller sees the file as it is at that moment.
ParameterTable parametersInUse()
{
    const SettingsFolders folders = SettingsFolders::locate(programFolder());
    IniFile ini;
    ini.load(configFilePath(folders.chooseAppDataFolder(), QStringLiteral("tallowin")));
    ParameterTable table;
    table.read(ini);
    return table;
}

// Each call reloads the whole configuration through parametersInUse just to take its account rows;
// showMessage passes them to summariseFile.
QStringList accountRowsInUse()
{
    return parametersInUse().accountRows();
}

namespace {

// Parses and derives a message as the display does; prints one JSON object.
int showMessage(const QStringList& arguments, CliStreams s)
{
    // Exactly one argument, the message file; anything else is a usage error with exit 2.
    if (arguments.size() != 1) {
        s.err << "usage: tallowin-cli show FILE\n";
        return 2;
    }
    // Checked before parsing, so a missing file or a folder gives a plain read error rather than a
    // parse error.
    if (!QFileInfo(arguments.first()).isFile()) {
        s.err << "tallowin-cli: cannot read " << arguments.first() << '\n';
        return 1;
    }
    // A failed parse is reported with the summary's own error text on stderr and exit 1; only a
    // parsed summary is printed, as indented JSON.
    const MessageSummary summary = summariseFile(arguments.first(), accountRowsInUse());
    if (!summary.parsed) {
        s.err << summary.error << '\n';
        return 1;
    }
    s.out << QString::fromUtf8(QJsonDocument(summary.toJson()).toJson(QJsonDocument::Indented));
    return 0;
}

// Unpacks a TNEF stream, or the TNEF attachments of a message, into a folder.
int unpackTnef(const QStringList& arguments, CliStreams s)
{
    // Two arguments: the input file and an existing output folder, both checked before anything is
    // read.
    if (arguments.size() != 2) {
        s.err << "usage: tallowin-cli tnef FILE OUTDIR\n";
        return 2;
    }
    QFile file(arguments.at(0));
    if (!file.open(QIODevice::ReadOnly)) {
        s.err << "tallowin-cli: cannot read " << arguments.at(0) << '\n';
        return 1;
    }
    if (!QFileInfo(arguments.at(1)).isDir()) {
        s.err << "tallowin-cli: no such folder " << arguments.at(1) << '\n';
        return 1;
    }
    // Two input shapes are accepted. A file that itself looks like TNEF is unpacked whole;
    // otherwise it is parsed as MIME and each part recognised as TNEF adds its attachment content,
    // so one message can yield several streams. A file that is neither yields none.
    const QByteArray bytes = file.readAll();
    QList<QByteArray> streams;
    if (TnefExtraction::looksLikeTnef(bytes)) {
        streams << bytes;
    } else if (const auto message = MimeMessage::parse(bytes)) {
        for (const MimePart& part : message->parts()) {
            if (TnefExtraction::isTnefPart(part))
                streams << message->attachmentContent(part);
        }
    }
    if (streams.isEmpty()) {
        s.err << "tallowin-cli: no TNEF stream in " << arguments.first() << '\n';
        return 1;
    }
    // Kept across the loop, so the record that add() consults spans every stream of the run, not
    // just the current one.
    TnefExtraction::UnpackedNames listed;
    for (const QByteArray& stream : streams) {
        QStringList names;
        QString error;
        int skipped = 0;
        // unpack writes into the output folder and reports the written names, an error text and a
        // count of skipped entries through its out-parameters.
        const bool ok = TnefExtraction::unpack(stream, arguments.at(1), &names, &error, &skipped);
        // Names are printed before the failure check, so whatever a failing stream still reports
        // is listed before its error.
        for (const QString& name : listed.add(names))
            s.out << name << '\n';
        if (!ok) {
            // stdout is flushed before writing to stderr, so the listed names come out ahead of
            // the message when both streams go to one terminal.
            s.out.flush();
            s.err << error << '\n';
            return 1;
        }
        // Skipped entries are only reported; the loop goes on to the next stream and the run can
        // still exit 0.
        if (skipped > 0) {
            s.out.flush();
            s.err << TnefExtraction::skippedText(skipped) << '\n';
        }
    }
    return 0;
}

// Decrypts an OpenPGP mail as the window does; prints the result as JSON.
int decryptMessage(const QStringList& arguments, CliStreams s)
{
    // "--gpg PATH" may stand anywhere and is removed as a pair, leaving FILE and OUTDIR as the two
    // positional words; only its first occurrence is taken, so a second --gpg leaves four words
    // and fails the count check.
    QStringList rest = arguments;
    QString gpg;
    const qsizetype at = rest.indexOf(QStringLiteral("--gpg"));
    if (at >= 0) {
        // "--gpg" as the last word has no path, which is a usage error.
        if (at + 1 >= rest.size()) {
            s.err << "usage: tallowin-cli decrypt FILE OUTDIR [--gpg PATH]\n";
            return 2;
        }
        gpg = rest.at(at + 1);
        rest.remove(at, 2);
    }
    if (rest.size() != 2) {
        s.err << "usage: tallowin-cli decrypt FILE OUTDIR [--gpg PATH]\n";
        return 2;
    }
    if (!QFileInfo(rest.at(0)).isFile()) {
        s.err << "tallowin-cli: cannot read " << rest.at(0) << '\n';
        return 1;
    }
    if (!QFileInfo(rest.at(1)).isDir()) {
        s.err << "tallowin-cli: no such folder " << rest.at(1) << '\n';
        return 1;
    }
    // The settings' GnuPG, else the one installed.
    const ParameterTable parameters = parametersInUse();
    // Order of preference: the --gpg path, then the settings' path if usable, then the installed
    // one; gpg can still be empty after all three and is passed to decrypt as it is.
    if (gpg.isEmpty())
        gpg = GpgProgram::usablePath(parameters);
    if (gpg.isEmpty())
        gpg = GpgProgram::installedPath();
    // The DLMTDStr1 parameter gives the delimiter, with the literal default when the setting is
    // absent.
    const QString delimiter = parameters.valueOr(QStringLiteral("DLMTDStr1"), QStringLiteral("--=-="));
    const PgpFileDecryption::Result result = PgpFileDecryption::decrypt(rest.at(0), gpg, rest.at(1), delimiter);
    if (!result.ok) {
        // The error text is converted to LF line ends for the terminal; the copy leaves
        // result.error unchanged.
        s.err << QString(result.error).replace(QLatin1String("\r\n"), QLatin1String("\n")) << '\n';
        return 1;
    }
    // The five fields appear in every successful output; "attachment" is added only when the
    // result carries a non-empty one.
    QJsonObject json{{QStringLiteral("shape"), result.shape},
                     {QStringLiteral("text"), result.text},
                     {QStringLiteral("html"), result.html},
                     {QStringLiteral("list2"), QJsonArray::fromStringList(result.list2)},
                     {QStringLiteral("written"), result.written}};
    if (!result.attachment.isEmpty())
        json.insert(QStringLiteral("attachment"), result.attachment);
    s.out << QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented));
    return 0;
}

// The words of one document read from standard input, as the archive keeps
// them; the program runs itself so, under limits, for each PDF or Office
// document it registers. Prints the status line and the text.
int documentText(const QStringList& arguments, CliStreams s)
{
    QStringList rest = arguments;
    DocumentText::Limits limits;
    // Options may override the character and time limits; the byte limit stays at its default.
    limits.inChildProcess = false;
    QString contentType;
    // Options are read in pairs after NAME at index 0: i steps over odd indexes while a value
    // follows, so a trailing option without a value is left to the count check below. An unknown
    // option or a non-numeric value is a usage error; for example, "a.pdf --max-chars ten" fails
    // toLongLong.
    for (qsizetype i = 1; i + 1 < rest.size(); i += 2) {
        const QString& option = rest.at(i);
        bool numeric = true;
        if (option == QLatin1String("--type"))
            contentType = rest.at(i + 1);
        else if (option == QLatin1String("--max-chars"))
            limits.maxChars = rest.at(i + 1).toLongLong(&numeric);
        else if (option == QLatin1String("--max-milliseconds"))
            limits.maxMilliseconds = rest.at(i + 1).toInt(&numeric);
        else
            numeric = false;
        if (!numeric) {
            s.err << "usage: tallowin-cli document-text NAME [--type TYPE] [--max-chars N] [--max-milliseconds N]\n";
            return 2;
        }
    }
    // A valid list is NAME plus whole pairs, so its size is odd: "a.pdf --type x" has 3 words and
    // passes, while "a.pdf --type" has 2 and is rejected.
    if (rest.isEmpty() || rest.size() % 2 == 0) {
        s.err << "usage: tallowin-cli document-text NAME [--type TYPE] [--max-chars N] [--max-milliseconds N]\n";
        return 2;
    }
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        s.err << "tallowin-cli: cannot read standard input\n";
        return 1;
    }
    // At most maxInputBytes + 1 bytes are read, so input longer than the limit still arrives
    // longer than the limit and the reader can see it.
    const QByteArray bytes = input.read(limits.maxInputBytes + 1);
    // A NAME of "-" means no name, so an empty QString is passed instead.
    const QString name = rest.first() == QLatin1String("-") ? QString() : rest.first();
    const DocumentText::Result result = DocumentText::read(bytes, name, contentType, limits);
    // The text stream is flushed before a raw QFile on stdout writes the encoded result
    // unconverted, so the two never interleave; a failed open or write exits 1 with no message.
    s.out.flush();
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly) || output.write(ChildDocumentReader::encode(result)) < 0)
        return 1;
    output.flush();
    return 0;
}

// Built once, on the first call. std::map keeps the names sorted, so printUsage lists commands
// alphabetically; the archive usage line takes in the verb names at that moment.
const std::map<QString, CommandEntry>& commands()
{
    static const std::map<QString, CommandEntry> table{
        {QStringLiteral("version"), {QStringLiteral("version"), printVersion}},
        {QStringLiteral("settings-folders"), {QStringLiteral("settings-folders"), printSettingsFolders}},
        {QStringLiteral("show"), {QStringLiteral("show FILE"), showMessage}},
        {QStringLiteral("tnef"), {QStringLiteral("tnef FILE OUTDIR"), unpackTnef}},
        {QStringLiteral("decrypt"), {QStringLiteral("decrypt FILE OUTDIR [--gpg PATH]"), decryptMessage}},
        {QStringLiteral("document-text"),
         {QStringLiteral("document-text NAME [--type TYPE] [--max-chars N] [--max-milliseconds N] < FILE"),
          documentText}},
        {QStringLiteral("archive"),
         {QStringLiteral("archive %1 ... (tallowin-cli archive for details)").arg(archiveVerbNames()),
          runArchiveCommand}},
        {QStringLiteral("sender"),
         {QStringLiteral("sender build|send ... (tallowin-cli sender for details)"), runSenderCommand}},
    };
    return table;
}

// Returns 2 so callers can return it directly as a usage-error exit code; for explicit help,
// runCli discards the value and exits 0.
int printUsage(QTextStream& stream)
{
    stream << "usage: tallowin-cli COMMAND [ARGUMENTS]\ncommands:\n";
    for (const auto& [name, entry] : commands())
        stream << "  " << entry.usage << '\n';
    return 2;
}

} // namespace

int runCli(const QStringList& arguments, CliStreams streams)
{
    // With no arguments, the usage goes to stderr and the exit code is 2.
    if (arguments.isEmpty())
        return printUsage(streams.err);
    const QString name = arguments.first();
    // What a killed run left behind goes first (not in the reader of one
    // document that a registration starts for each PDF).
    if (name != QLatin1String("document-text"))
        TnefExtraction::removeAbandonedScratchFolders();
    // help, --help and -h count only as the first word; they print the usage to stdout and exit 0.
    if (name == QLatin1String("help") || name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printUsage(streams.out);
        return 0;
    }
    if (name == QLatin1String("--version"))
        return printVersion({}, streams);
    const auto it = commands().find(name);
    // An unknown name prints its message and then the general usage, both on stderr, and exits 2.
    if (it == commands().end()) {
        streams.err << "tallowin-cli: unknown command: " << name << '\n';
        return printUsage(streams.err);
    }
    // -h / --help after a command prints its usage (archive has its own per verb).
    const QStringList rest = arguments.mid(1);
    // (document-text's NAME is an attachment's, which may well be "-h".)
    if (name != QLatin1String("archive") && name != QLatin1String("sender") && name != QLatin1String("document-text")
        && (rest.contains(QStringLiteral("-h")) || rest.contains(QStringLiteral("--help")))) {
        // Any -h or --help among the later words wins over the command: "show -h" prints "usage:
        // tallowin-cli show FILE" and exits 0 without running it.
        streams.out << "usage: tallowin-cli " << it->second.usage << '\n';
        return 0;
    }
    // The handler gets the arguments without the command name.
    return it->second.run(rest, streams);
}
