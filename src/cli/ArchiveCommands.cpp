#include "cli/ArchiveCommands.h"

#include "admin/BackupCopy.h"
#include "admin/BackupNaming.h"
#include "archive/ArchiveDeletion.h"
#include "archive/ArchiveExport.h"
#include "archive/ArchiveFetch.h"
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveTarget.h"
#include "archive/ArchiveTexts.h"
#include "archive/ArchiveVerification.h"
#include "archive/AttachmentIndex.h"
#include "archive/BodyIndex.h"
#include "archive/DefaultArchive.h"
#include "archive/FirebirdClient.h"
#include "archive/MailboxImport.h"
#include "archive/OwnConnection.h"
#include "archive/Registration.h"
#include "archive/RegistrationBatch.h"
#include "archive/TDm_Ldb.h"
#include "imap/ImapAccounts.h"
#include "imap/ImapArchive.h"
#include "platform/TerminationSignal.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageFileKind.h"
#include "reading/MessageSummary.h"
#include "reading/ReadingTexts.h"
#include "settings/SettingsFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>

#include <functional>
#include <map>

namespace {

const char* const kUsage = "usage: tallowin-cli archive create [--host HOST] PATH\n"
                           "       tallowin-cli archive check [--host HOST] PATH\n"
                           "       tallowin-cli archive register [--host HOST] [--commit-every N] DB FILE...\n"
                           "       tallowin-cli archive list [--host HOST] [--body] DB\n"
                           "       tallowin-cli archive fetch [--host HOST] DB ID DATE OUTDIR\n"
                           "       tallowin-cli archive search [--host HOST] DB [--from yyyy/mm/dd] [--to yyyy/mm/dd]\n"
                           "                    [--subject PATTERN] [--sender PATTERN] [--body LINE]... [--and]\n"
                           "                    [--attachments] [--has-attachment]\n"
                           "       tallowin-cli archive export [--host HOST] DB ID DATE OUTDIR [--pattern PATTERN]\n"
                           "       tallowin-cli archive delete [--host HOST] DB ID DATE\n"
                           "       tallowin-cli archive backup [--host HOST] DB DESTDIR [--label TEXT]\n"
                           "                    [--separator _|-|space|none] [--date yyyymmdd]\n"
                           "       tallowin-cli archive verify [--host HOST] DB\n"
                           "       tallowin-cli archive reindex [--host HOST] DB\n"
                           "       tallowin-cli archive import [--host HOST] [--commit-every N] DB MAILBOX...\n"
                           "       tallowin-cli archive imap [--host HOST] DB --server NAME [--port N]\n"
                           "                    [--tls implicit|starttls|none] --user USER --password-file FILE\n"
                           "                    [--ca-file PEM|noverify] [--folders A,B,...] [--commit-every N]\n"
                           "       tallowin-cli archive imap [--host HOST] DB --account NAME [--settings-dir DIR]\n"
                           "                    [the options above, in place of the account's]\n"
                           "       tallowin-cli archive init-default\n";

// What every archive sub-command shares: "--host HOST" (empty: the
// embedded engine), its flags, and its other arguments.
struct Invocation
{
    QString host;
    QStringList flags;
    QMap<QString, QStringList> options; // options with a value, such as --commit-every N, in the order given
    QStringList arguments;

    QString option(const QString& name, const QString& otherwise = QString()) const
    {
        const QStringList given = options.value(name);
        return given.isEmpty() ? otherwise : given.last();
    }
};

int create(const Invocation& call, CliStreams s)
{
    const ArchiveTarget target{call.host, call.arguments.first()};
    const QString error = createArchive(target);
    if (!error.isEmpty()) {
        s.err << error << '\n';
        return 1;
    }
    s.out << target.databaseName() << '\n';
    return 0;
}

// Opens and closes the archive, as the connection check of the window does.
int check(const Invocation& call, CliStreams s)
{
    OwnConnection connection(programFolder());
    QString error;
    if (!connection.dm.checkConnection(ArchiveTarget{call.host, call.arguments.first()}, &error)) {
        s.out << "Data Base 接続NG!!\n";
        s.err << error << '\n';
        return 1;
    }
    s.out << "Data Base 接続OK!!\n";
    return 0;
}

// A database module for one command, opened on the archive.
struct OpenArchive : OwnConnection
{
    OpenArchive()
        : OwnConnection(programFolder())
    { }
};

bool openArchive(OpenArchive& archive, const QString& host, const QString& path, CliStreams s)
{
    QString error;
    if (!archive.open(ArchiveTarget{host, path}, &error)) {
        s.err << error << '\n';
        return false;
    }
    return true;
}

// Registers each file as opening it and executing "DB更新" would. With
// --commit-every N the files are stored N to a transaction (each file
// still all or nothing), and a batch's lines are printed once it is
// committed: a run that is killed has reported only what it stored.
int registerFiles(const Invocation& call, CliStreams s)
{
    bool numeric = true;
    const int commitEvery = call.option(QStringLiteral("--commit-every"), QStringLiteral("1")).toInt(&numeric);
    if (!numeric || commitEvery < 1) {
        s.err << "tallowin-cli: --commit-every takes a number of messages, 1 or more\n";
        return 2;
    }
    QStringList arguments = call.arguments;
    OpenArchive archive;
    if (!openArchive(archive, call.host, arguments.takeFirst(), s))
        return 1;
    const QStringList accounts = accountRowsInUse();
    bool allRegistered = true;
    // The open batch's lines, printed once it is committed: a run that is
    // killed has reported only what it stored.
    QStringList pending;
    QHash<int, qsizetype> lineOf; // a registered file's line, by its tag
    RegistrationBatch batch(archive.dm, commitEvery);
    const auto flush = [&] {
        for (const QString& line : std::as_const(pending))
            s.out << line << '\n';
        s.out.flush();
        pending.clear();
        lineOf.clear();
    };
    batch.committed = [&](const QList<RegistrationBatch::Entry>&) { flush(); };
    batch.lost = [&](const QList<RegistrationBatch::Entry>& lost, const QString& reason) {
        // What the batch would have stored is not there; refusals stay as they were.
        for (const RegistrationBatch::Entry& entry : lost) {
            QString& line = pending[lineOf.value(entry.tag)];
            line = line.section(QStringLiteral(": "), 0, -2) + QStringLiteral(": not stored (") + reason + u')';
        }
        flush();
        allRegistered = false;
    };
    const auto say = [&](const QString& line) {
        pending << line;
        if (lineOf.isEmpty())
            flush(); // nothing waits for a commit
    };
    int tag = 0;
    for (const QString& file : arguments) {
        const QString name = QFileInfo(file).fileName();
        if (!QFileInfo(file).isFile()) {
            say(name + QStringLiteral(": cannot read ") + file);
            allRegistered = false;
            continue;
        }
        // The window's rule: only mail files (.eml and Outlook .msg) are registered.
        if (messageFileKind(file) == MessageFileKind::Other) {
            say(name + QStringLiteral(": ") + ReadingTexts::kNotMail);
            allRegistered = false;
            continue;
        }
        QString error;
        const std::unique_ptr<DisplayedMessage> shown = displayWithoutWindow(file, accounts, &error);
        if (!shown) {
            say(name + QStringLiteral(": ") + QString(error).replace(QLatin1String("\r\n"), QLatin1String(" ")));
            allRegistered = false;
            continue;
        }
        const Registration::Input input = Registration::inputFrom(*shown);
        if (Registration::storedState(archive.dm, input) == Registration::StoredState::Same) {
            say(name + QStringLiteral(": already archived"));
            continue;
        }
        const Registration::Result result = batch.add(input, false, ++tag);
        if (result.ok()) {
            lineOf.insert(tag, pending.size());
            QString line
                = name + (result.replacedOther ? QStringLiteral(": replaced") : QStringLiteral(": registered"));
            if (result.attachmentsSkipped > 0)
                line += QStringLiteral(" (%1 attachment(s) not read: damaged, encrypted or too large)")
                            .arg(result.attachmentsSkipped);
            say(line);
        } else {
            QString reason = result.message;
            if (result.status == Registration::Result::Status::EmptyId)
                reason += ArchiveTexts::kMissingIdReason;
            say(name + QStringLiteral(": ") + reason.replace(QLatin1String("\r\n"), QLatin1String(" ")));
            allRegistered = false;
        }
        if (batch.full())
            batch.commit();
        if (batch.failed())
            break; // the archive cannot be written: the files left are not tried
        if (TerminationSignal::isPending())
            break; // what is registered is committed whole below
    }
    batch.commit();
    flush();
    if (batch.failed())
        s.err << "tallowin-cli: stopped, the archive cannot be written: " << batch.error() << '\n';
    return allRegistered ? 0 : 1;
}

// The rows of the open list in its order, as JSON.
// matched: for a search that includes attachments, the attachment a row
// was found through (empty when its body matched), as MATCHED_ATTACHMENT.
// False, with nothing printed, when the archive could not be read.
bool printList(ArchiveListModel* list, bool withBody, CliStreams s, const std::function<QString(int)>& matched = {})
{
    QString error;
    if (!list->loadAllFileNames(&error)) {
        s.err << "tallowin-cli: cannot read the file names: " << error << '\n';
        return false;
    }
    QJsonArray rows;
    const QStringList& columns = ArchiveListModel::columnNames();
    for (int r = 0; r < list->rowCount(); ++r) {
        QJsonObject row;
        for (int c = 0; c < columns.size(); ++c) {
            if (c == ArchiveListModel::BodyColumn && !withBody)
                continue;
            row.insert(columns.at(c), list->data(list->index(r, c), ArchiveListModel::FullTextRole).toString());
        }
        if (matched) {
            const QString attachment = matched(r);
            if (!attachment.isEmpty())
                row.insert(QStringLiteral("MATCHED_ATTACHMENT"), attachment);
        }
        rows.append(row);
    }
    s.out << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented));
    return true;
}

// The rows of MAIL_VIEW in the list's initial order, as JSON.
int listArchive(const Invocation& call, CliStreams s)
{
    OpenArchive archive;
    if (!openArchive(archive, call.host, call.arguments.first(), s))
        return 1;
    QString error;
    if (!archive.dm.openList(&error)) {
        s.err << error << '\n';
        return 1;
    }
    return printList(archive.dm.FDTbl1(), call.flags.contains(QStringLiteral("--body")), s) ? 0 : 1;
}

// A date option of the search: absent is no bound; anything but yyyy/mm/dd is an error.
bool searchDate(const Invocation& call, const QString& option, QDate* date, CliStreams s)
{
    const QString text = call.option(option);
    if (text.isEmpty())
        return true;
    *date = QDate::fromString(text, QStringLiteral("yyyy/MM/dd"));
    if (!date->isValid()) {
        s.err << "tallowin-cli: " << option << " takes a date as yyyy/mm/dd: " << text << '\n';
        return false;
    }
    return true;
}

// The rows the search dialog would leave in the list, printed as "list" prints them.
int searchArchive(const Invocation& call, CliStreams s)
{
    ArchiveFilter filter;
    if (!searchDate(call, QStringLiteral("--from"), &filter.from, s)
        || !searchDate(call, QStringLiteral("--to"), &filter.to, s))
        return 2;
    if (filter.datesReversed()) {
        s.err << "tallowin-cli: --from is later than --to\n";
        return 2;
    }
    filter.subject = call.option(QStringLiteral("--subject"));
    filter.sender = call.option(QStringLiteral("--sender"));
    filter.bodyLines = call.options.value(QStringLiteral("--body"));
    filter.allBodyLines = call.flags.contains(QStringLiteral("--and"));
    filter.bodyInAttachments = call.flags.contains(QStringLiteral("--attachments"));
    filter.hasAttachment = call.flags.contains(QStringLiteral("--has-attachment"));
    OpenArchive archive;
    if (!openArchive(archive, call.host, call.arguments.first(), s))
        return 1;
    QString error;
    if (!archive.dm.filterList(filter, &error)) {
        s.err << error << '\n';
        return 1;
    }
    // A message found through an attachment names it.
    std::function<QString(int)> matched;
    if (filter.bodyInAttachments && filter.hasBodyLines())
        matched = [&](int row) {
            const ArchiveListModel* list = archive.dm.FDTbl1();
            return AttachmentIndex::matchedAttachment(archive.dm.database(), list->messageId(row),
                                                      list->messageDate(row), filter);
        };
    return printList(archive.dm.FDTbl1(), false, s, matched) ? 0 : 1;
}

// The message key of "fetch", "export" and "delete": ID and DATE.
bool messageDateArgument(const QString& text, QDateTime* date, CliStreams s)
{
    *date = MessageFields::parseMessageDate(text);
    if (!date->isValid())
        s.err << "tallowin-cli: not a message date (yyyy/MM/dd H:mm:ss): " << text << '\n';
    return date->isValid();
}

// The verbs on one archived message: DB ID DATE [OUTDIR]. Checks the
// date (and the folder), opens the archive, then runs the verb on it.
int onMessage(const Invocation& call, CliStreams s, bool withFolder,
              const std::function<int(TDm_Ldb&, const QString& id, const QDateTime& date)>& verb)
{
    const QStringList& arguments = call.arguments;
    QDateTime date;
    if (!messageDateArgument(arguments.at(2), &date, s))
        return 2;
    if (withFolder && !QFileInfo(arguments.at(3)).isDir()) {
        s.err << "tallowin-cli: no such folder " << arguments.at(3) << '\n';
        return 1;
    }
    OpenArchive archive;
    if (!openArchive(archive, call.host, arguments.at(0), s))
        return 1;
    return verb(archive.dm, arguments.at(1), date);
}

// Writes one stored message under the export name pattern and prints its path.
int exportMessage(const Invocation& call, CliStreams s)
{
    return onMessage(call, s, true, [&](TDm_Ldb& dm, const QString& id, const QDateTime& date) {
        const ArchiveExport::Result result = ArchiveExport::exportMessage(
            dm, id, date, call.option(QStringLiteral("--pattern")), call.arguments.at(3));
        if (!result.ok) {
            s.err << result.error << '\n';
            return 1;
        }
        s.out << result.path << '\n';
        return 0;
    });
}

// Deletes one message, both of its rows or neither.
int deleteMessage(const Invocation& call, CliStreams s)
{
    return onMessage(call, s, false, [&](TDm_Ldb& dm, const QString& id, const QDateTime& date) {
        const ArchiveDeletion::Result result = ArchiveDeletion::DeleteMsgDat(dm, id, date);
        if (result.notFound) {
            s.err << ArchiveTexts::kNoSuchMessage << '\n';
            return 1;
        }
        if (!result.ok) {
            s.err << result.error << '\n' << ArchiveTexts::kNotDeleted << '\n';
            return 1;
        }
        s.out << ArchiveTexts::kDeleted << '\n';
        return 0;
    });
}

// Writes one stored message file into a folder and prints its path.
int fetchMessage(const Invocation& call, CliStreams s)
{
    return onMessage(call, s, true, [&](TDm_Ldb& dm, const QString& id, const QDateTime& date) {
        const ArchiveFetch::Result result
            = ArchiveFetch::FetchMsgDat(dm, id, date, call.arguments.at(3), ArchiveFetch::Existing::Keep);
        if (!result.ok) {
            s.err << QString(result.error).replace(QLatin1String("\r\n"), QLatin1String("\n")) << '\n';
            return 1;
        }
        s.out << result.path << '\n';
        return 0;
    });
}

// Copies the archive file into a folder under the backup's decorated name,
// consistently while the archive is open, and prints the path written.
int backupArchive(const Invocation& call, CliStreams s)
{
    const QString source = call.arguments.at(0);
    const QString folder = call.arguments.at(1);
    if (!QFileInfo(folder).isDir()) {
        s.err << "tallowin-cli: no such folder " << folder << '\n';
        return 1;
    }
    BackupNaming::Options options;
    options.label = call.option(QStringLiteral("--label")).trimmed();
    options.header = !options.label.isEmpty();
    static const QMap<QString, int> separators{
        {QStringLiteral("_"), 0}, {QStringLiteral("-"), 1}, {QStringLiteral("space"), 2}, {QStringLiteral("none"), 3}};
    const QString separator = call.option(QStringLiteral("--separator"), QStringLiteral("_"));
    if (!separators.contains(separator)) {
        s.err << "tallowin-cli: --separator takes _, -, space or none\n";
        return 2;
    }
    options.separator = BackupNaming::separator(separators.value(separator));
    const QString date = call.option(QStringLiteral("--date"));
    if (!date.isEmpty()) {
        options.footer = true;
        options.date = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
        if (!options.date.isValid()) {
            s.err << "tallowin-cli: --date takes a date as yyyymmdd: " << date << '\n';
            return 2;
        }
    }
    const QString target = QDir(folder).filePath(BackupNaming::backupName(QFileInfo(source).fileName(), options));
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath()) {
        s.err << "tallowin-cli: the copy would replace the archive itself; choose another folder, a label or a date\n";
        return 1;
    }
    if (QFileInfo::exists(target)) {
        s.err << "tallowin-cli: " << target << " exists; nothing was copied\n";
        return 1;
    }
    // Ctrl+C, a hang-up or a kill waits while the archive is in its backup
    // state: the copy stops at its next block and the state is ended.
    OpenArchive archive;
    if (!openArchive(archive, call.host, source, s))
        return 1;
    const BackupCopy::Result result
        = BackupCopy::copy(source, target, false, &archive.dm, {}, [] { return TerminationSignal::isPending(); });
    if (!result.ok) {
        s.err << result.error << '\n';
        return result.interrupted ? 130 : 1;
    }
    s.out << target << '\n';
    return 0;
}

// Checks the archive through and reports each problem with its key.
int verifyArchive(const Invocation& call, CliStreams s)
{
    OpenArchive archive;
    archive.dm.pointConnection(ArchiveTarget{call.host, call.arguments.first()});
    const ArchiveVerification::Report report = ArchiveVerification::verify(archive.dm);
    for (const ArchiveVerification::Problem& problem : report.problems) {
        s.out << QString(problem.describe()).replace(QLatin1String("\r\n"), QLatin1String(" ")) << '\n';
        s.out.flush();
    }
    s.out << (report.ok() ? ArchiveTexts::kVerifyOk.arg(report.messagesChecked)
                          : ArchiveTexts::kVerifyFoundProblems.arg(report.problems.size()).arg(report.messagesChecked))
          << '\n';
    return report.ok() ? 0 : 1;
}

// Adds the body index and the attachments' words to an archive, or reads
// every body and attachment into them again (an archive another program
// wrote to). The attachments first: the body index reads their words too.
int reindexArchive(const Invocation& call, CliStreams s)
{
    OpenArchive archive;
    if (!openArchive(archive, call.host, call.arguments.first(), s))
        return 1;
    const AttachmentIndex::RebuildResult attachments = AttachmentIndex::rebuild(archive.dm.database());
    if (!attachments.ok) {
        s.err << "tallowin-cli: attachment words not read: " << attachments.error << '\n';
        return 1;
    }
    s.out << "attachments: " << attachments.attachments << " in " << attachments.messages << " messages, "
          << attachments.skipped << " documents skipped (damaged, encrypted or too large)\n";
    s.out.flush();
    const BodyIndex::RebuildResult result = BodyIndex::rebuild(archive.dm.database());
    archive.dm.forgetBodyIndexState();
    if (!result.ok) {
        s.err << "tallowin-cli: body index not rebuilt: " << result.error << '\n';
        return 1;
    }
    s.out << "body index: " << result.documents << " messages in " << result.segments << " segments\n";
    return 0;
}

// Registers every message of mbox files and Maildir folders; one line per
// message that was not registered, then a summary per mailbox.
int importMailboxes(const Invocation& call, CliStreams s)
{
    QStringList arguments = call.arguments;
    bool numeric = true;
    const int commitEvery = call.option(QStringLiteral("--commit-every"), QStringLiteral("1")).toInt(&numeric);
    if (!numeric || commitEvery < 1) {
        s.err << "tallowin-cli: --commit-every takes a number of messages, 1 or more\n";
        return 2;
    }
    OpenArchive archive;
    if (!openArchive(archive, call.host, arguments.takeFirst(), s))
        return 1;
    MailboxImport::Options options;
    options.accountRows = accountRowsInUse();
    options.commitEvery = commitEvery;
    options.refused = [&s](const MailboxImport::Refusal& r) {
        s.out << r.mailbox << " #" << r.position << ": " << r.reason << '\n';
        s.out.flush();
    };
    options.progress = [](const MailboxImport::Summary&) { return !TerminationSignal::isPending(); };
    bool allImported = true;
    for (const QString& mailbox : arguments) {
        if (TerminationSignal::isPending())
            break;
        const MailboxImport::Summary summary = MailboxImport::import(archive.dm, mailbox, options);
        s.out << mailbox << ": " << summary.describe() << '\n';
        if (!summary.error.isEmpty())
            s.err << QString(summary.error).replace(QLatin1String("\r\n"), QLatin1String(" ")) << '\n';
        s.out.flush();
        allImported = allImported && summary.ok();
    }
    return allImported ? 0 : 1;
}

// The account a call names: a stored one (--account NAME, from the
// settings folder in use or --settings-dir), with what the command line
// gives in place of its values. 0, or the exit code of a refusal.
int imapAccountOfCall(const Invocation& call, CliStreams s, StoredImapAccount* stored)
{
    const QString accountName = call.option(QStringLiteral("--account"));
    if (!accountName.isEmpty()) {
        const QString settingsDir = call.option(QStringLiteral("--settings-dir"),
                                                SettingsFolders::locate(programFolder()).chooseAppDataFolder());
        QString error;
        const std::optional<StoredImapAccount> found
            = ImapAccounts::find(ImapAccounts::load(settingsDir, &error), accountName);
        if (!found) {
            s.err << (error.isEmpty() ? QStringLiteral("tallowin-cli: no IMAP account named \"%1\" in %2")
                                            .arg(accountName, ImapAccounts::filePath(settingsDir))
                                      : error)
                  << '\n';
            return 2;
        }
        *stored = *found;
    }
    ImapAccount& account = stored->account;
    account.host = call.option(QStringLiteral("--server"), account.host);
    if (call.options.contains(QStringLiteral("--tls"))) {
        const std::optional<ImapAccount::Tls> tls = ImapAccounts::tlsFromName(call.option(QStringLiteral("--tls")));
        if (!tls) {
            s.err << "tallowin-cli: --tls takes implicit, starttls or none\n";
            return 2;
        }
        if (accountName.isEmpty() || *tls != account.tls)
            account.port = ImapAccounts::defaultPort(*tls);
        account.tls = *tls;
    }
    bool numeric = true;
    const int port = call.option(QStringLiteral("--port"), QString::number(account.port)).toInt(&numeric);
    if (!numeric || port < 1 || port > 65535 || account.host.isEmpty()) {
        s.err << "tallowin-cli: archive imap needs --server NAME (or --account NAME) and a --port from 1 to 65535\n";
        return 2;
    }
    account.port = quint16(port);
    account.user = call.option(QStringLiteral("--user"), account.user);
    if (call.options.contains(QStringLiteral("--password-file"))) {
        QFile passwordFile(call.option(QStringLiteral("--password-file")));
        if (!passwordFile.open(QIODevice::ReadOnly)) {
            s.err << "tallowin-cli: cannot read the password file " << passwordFile.fileName() << '\n';
            return 2;
        }
        // The first line, as an editor leaves it.
        account.password = QString::fromUtf8(passwordFile.readLine()).remove(u'\n').remove(u'\r');
    } else if (accountName.isEmpty()) {
        s.err << "tallowin-cli: archive imap needs --password-file FILE (or --account NAME)\n";
        return 2;
    }
    if (call.options.contains(QStringLiteral("--ca-file")))
        ImapAccounts::setCertificateText(&account, call.option(QStringLiteral("--ca-file")));
    const QString folders = call.option(QStringLiteral("--folders"));
    if (!folders.isEmpty())
        stored->folders = folders.split(u',', Qt::SkipEmptyParts);
    return 0;
}

// Archives the chosen folders of an IMAP account, read-only: one line per
// message not stored, a line per folder that failed, then a summary.
int archiveImap(const Invocation& call, CliStreams s)
{
    StoredImapAccount stored;
    stored.account.port = ImapAccounts::defaultPort(stored.account.tls);
    if (const int refused = imapAccountOfCall(call, s, &stored))
        return refused;
    const ImapAccount& account = stored.account;
    bool numeric = true;
    const int commitEvery = call.option(QStringLiteral("--commit-every"), QStringLiteral("100")).toInt(&numeric);
    if (!numeric || commitEvery < 1) {
        s.err << "tallowin-cli: --commit-every takes a number of messages, 1 or more\n";
        return 2;
    }
    OpenArchive archive;
    if (!openArchive(archive, call.host, call.arguments.first(), s))
        return 1;
    ImapArchive::Options options;
    options.folders = stored.folders;
    options.commitEvery = commitEvery;
    options.accountRows = accountRowsInUse();
    options.refused = [&s](const MailboxImport::Refusal& r) {
        s.out << r.mailbox << " #" << r.position << ": " << r.reason << '\n';
        s.out.flush();
    };
    options.progress = [](const QString&, int, int) { return !TerminationSignal::isPending(); };
    options.cancelled = [] { return TerminationSignal::isPending(); };
    const ImapArchive::Summary summary = ImapArchive::run(archive.dm, account, options);
    for (const QString& failure : summary.failures)
        s.err << QString(failure).replace(QLatin1String("\r\n"), QLatin1String(" ")) << '\n';
    for (const QString& note : summary.notes)
        s.out << note << '\n';
    s.out << account.host << ": " << summary.messages.describe() << '\n';
    return summary.ok() ? 0 : 1;
}

int initDefault(const Invocation&, CliStreams s)
{
    const DefaultArchiveSetup setup
        = ensureDefaultArchive(SettingsFolders::locate(programFolder()), QStringLiteral("tallowin"));
    if (!setup.error.isEmpty()) {
        s.err << setup.error << '\n';
        return 1;
    }
    if (setup.createdArchive)
        s.out << "created archive: " << setup.archivePath << '\n';
    if (setup.createdConfig)
        s.out << "created settings: " << setup.configPath << '\n';
    if (!setup.createdArchive && !setup.createdConfig)
        s.out << "settings in use: " << setup.configPath << '\n';
    return 0;
}

struct Verb
{
    const char* usage;
    int minArguments;
    int maxArguments; // -1: any number
    bool takesHost;
    QStringList flags; // switches without a value
    int (*run)(const Invocation&, CliStreams);
    QStringList valueOptions = {}; // options followed by a value
    // What Ctrl+C or SIGTERM does to it.
    enum class OnSignal {
        Finish,    // a short write: it finishes and reports what it did
        Stop,      // it stops at its next safe point (exit 130)
        EndAtOnce, // it only reads (exit 130)
    };
    OnSignal onSignal = OnSignal::Finish;
};

const std::map<QString, Verb>& verbs()
{
    static const std::map<QString, Verb> table{
        {QStringLiteral("create"), {"archive create [--host HOST] PATH", 1, 1, true, {}, create}},
        {QStringLiteral("check"), {"archive check [--host HOST] PATH", 1, 1, true, {}, check}},
        {QStringLiteral("register"),
         {"archive register [--host HOST] [--commit-every N] DB FILE...",
          2,
          -1,
          true,
          {},
          registerFiles,
          {QStringLiteral("--commit-every")},
          Verb::OnSignal::Stop}},
        {QStringLiteral("list"),
         {"archive list [--host HOST] [--body] DB",
          1,
          1,
          true,
          {QStringLiteral("--body")},
          listArchive,
          {},
          Verb::OnSignal::EndAtOnce}},
        {QStringLiteral("fetch"),
         {"archive fetch [--host HOST] DB ID DATE OUTDIR",
          4,
          4,
          true,
          {},
          fetchMessage,
          {},
          Verb::OnSignal::EndAtOnce}},
        {QStringLiteral("search"),
         {"archive search [--host HOST] DB [--from yyyy/mm/dd] [--to yyyy/mm/dd] [--subject PATTERN] "
          "[--sender PATTERN] [--body LINE]... [--and] [--attachments] [--has-attachment]",
          1,
          1,
          true,
          {QStringLiteral("--and"), QStringLiteral("--attachments"), QStringLiteral("--has-attachment")},
          searchArchive,
          {QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--subject"), QStringLiteral("--sender"),
           QStringLiteral("--body")},
          Verb::OnSignal::EndAtOnce}},
        {QStringLiteral("export"),
         {"archive export [--host HOST] DB ID DATE OUTDIR [--pattern PATTERN]",
          4,
          4,
          true,
          {},
          exportMessage,
          {QStringLiteral("--pattern")},
          Verb::OnSignal::EndAtOnce}},
        {QStringLiteral("delete"), {"archive delete [--host HOST] DB ID DATE", 3, 3, true, {}, deleteMessage}},
        {QStringLiteral("backup"),
         {"archive backup [--host HOST] DB DESTDIR [--label TEXT] [--separator _|-|space|none] [--date yyyymmdd]",
          2,
          2,
          true,
          {},
          backupArchive,
          {QStringLiteral("--label"), QStringLiteral("--separator"), QStringLiteral("--date")},
          Verb::OnSignal::Stop}},
        {QStringLiteral("verify"),
         {"archive verify [--host HOST] DB", 1, 1, true, {}, verifyArchive, {}, Verb::OnSignal::EndAtOnce}},
        {QStringLiteral("reindex"), {"archive reindex [--host HOST] DB", 1, 1, true, {}, reindexArchive}},
        {QStringLiteral("import"),
         {"archive import [--host HOST] [--commit-every N] DB MAILBOX...",
          2,
          -1,
          true,
          {},
          importMailboxes,
          {QStringLiteral("--commit-every")},
          Verb::OnSignal::Stop}},
        {QStringLiteral("imap"),
         {"archive imap [--host HOST] DB (--account NAME [--settings-dir DIR] | --server NAME [--port N] "
          "[--tls implicit|starttls|none] --user USER --password-file FILE) [--ca-file PEM|noverify] "
          "[--folders A,B,...] [--commit-every N]",
          1,
          1,
          true,
          {},
          archiveImap,
          {QStringLiteral("--server"), QStringLiteral("--port"), QStringLiteral("--tls"), QStringLiteral("--user"),
           QStringLiteral("--password-file"), QStringLiteral("--ca-file"), QStringLiteral("--folders"),
           QStringLiteral("--commit-every"), QStringLiteral("--account"), QStringLiteral("--settings-dir")},
          Verb::OnSignal::Stop}},
        {QStringLiteral("init-default"), {"archive init-default", 0, 0, false, {}, initDefault}},
    };
    return table;
}

// Takes "--host HOST" and the verb's flags out of the arguments; false when
// what is left does not fit the verb.
bool parse(const Verb& verb, QStringList arguments, Invocation* call)
{
    const qsizetype at = verb.takesHost ? arguments.indexOf(QStringLiteral("--host")) : -1;
    if (at >= 0) {
        if (at + 1 >= arguments.size())
            return false;
        call->host = arguments.at(at + 1);
        arguments.remove(at, 2);
    }
    // Options with a value; one may be given more than once (--body).
    for (qsizetype i = 0; i < arguments.size();) {
        if (!verb.valueOptions.contains(arguments.at(i))) {
            ++i;
            continue;
        }
        if (i + 1 >= arguments.size())
            return false;
        call->options[arguments.at(i)] << arguments.at(i + 1);
        arguments.remove(i, 2);
    }
    for (const QString& flag : verb.flags) {
        if (arguments.removeAll(flag) > 0)
            call->flags << flag;
    }
    call->arguments = arguments;
    const int n = int(arguments.size());
    return n >= verb.minArguments && (verb.maxArguments < 0 || n <= verb.maxArguments);
}

// "-h" or "--help" where an option's value cannot stand: "--subject -h"
// searches for "-h".
bool asksForHelp(const Verb& verb, const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help"))
            return true;
        if (verb.valueOptions.contains(argument) || (verb.takesHost && argument == QLatin1String("--host")))
            ++i;
    }
    return false;
}

} // namespace

QString archiveVerbNames()
{
    QStringList names;
    for (const auto& [name, verb] : verbs())
        names << name;
    return names.join(u'|');
}

int runArchiveCommand(const QStringList& arguments, CliStreams streams)
{
    const QString first = arguments.value(0);
    if (first == QLatin1String("-h") || first == QLatin1String("--help")) {
        streams.out << kUsage;
        return 0;
    }
    const auto it = verbs().find(first);
    if (it == verbs().end()) {
        streams.err << kUsage;
        return 2;
    }
    const Verb& verb = it->second;
    const QStringList rest = arguments.mid(1);
    if (asksForHelp(verb, rest)) {
        streams.out << "usage: tallowin-cli " << verb.usage << '\n';
        return 0;
    }
    Invocation call;
    if (!parse(verb, rest, &call)) {
        streams.err << "usage: tallowin-cli " << verb.usage << '\n';
        return 2;
    }
    // Ctrl+C, a hang-up or a kill: the signals are blocked before the
    // archive's engine starts its threads (its own handler would shut the
    // engine down under a command that goes on), and taken by a thread of
    // ours. A command that writes stops at its next safe point, or ends what
    // it does; one that only reads ends at once.
    TerminationSignal::blockInAllThreads();
    TerminationSignal::watchOnThread(verb.onSignal == Verb::OnSignal::EndAtOnce
                                         ? TerminationSignal::Reaction::EndAtOnce
                                         : TerminationSignal::Reaction::StopAtSafePoint);
    const int status = verb.run(call, streams);
    if (verb.onSignal == Verb::OnSignal::Stop && TerminationSignal::isPending()) {
        streams.err << "tallowin-cli: interrupted\n";
        return TerminationSignal::kInterruptedStatus;
    }
    return status;
}
