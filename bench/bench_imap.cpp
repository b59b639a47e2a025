// Archives COUNT generated messages (10,000 by default) from Debian's
// Dovecot on loopback, as "archive imap" does, and imports the same
// messages from the server's Maildir, as "archive import" does, in the
// same run and the same batches; prints both rates and their ratio.
#include "BenchMessages.h"
#include "archive/ArchiveTarget.h"
#include "archive/FirebirdClient.h"
#include "archive/MailboxImport.h"
#include "archive/TDm_Ldb.h"
#include "imap/ImapArchive.h"
#include "imap/ImapSession.h"
#include "platform/ChildProcessRunner.h"
#include "support/DovecotTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// Both runs commit after this many messages, so the two rates are measured with the same commit
// pattern.
constexpr int kBatch = 100; // the command line's default for both

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The first argument, if given, sets how many messages are generated; QByteArray::toInt yields
    // 0 for text it cannot parse.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTextStream out(stdout);
    DovecotTestServer server;
    QString error;
    // Without the server neither run has a source, so the bench stops with exit code 1.
    if (!server.start(&error)) {
        out << "cannot start Dovecot: " << error << '\n';
        return 1;
    }
    // Messages are delivered under the empty folder name, the same name whose path the Maildir
    // import reads later, so both runs see the same messages.
    for (int i = 0; i < count; ++i)
        server.deliver(QString(), benchMessage(QStringLiteral("imap"), i, 100));
    QTemporaryDir dir;
    const QString imported = dir.filePath(QStringLiteral("imported.fdb"));
    const QString fetched = dir.filePath(QStringLiteral("fetched.fdb"));
    // Each run writes into its own fresh archive, so neither starts with the other's rows;
    // createArchive signals success with an empty error text.
    if (!createArchive(ArchiveTarget{QString(), imported}).isEmpty()
        || !createArchive(ArchiveTarget{QString(), fetched}).isEmpty()) {
        out << "cannot create archives\n";
        return 1;
    }
    bool terminated = false;
    // One runner serves both archive handles below.
    ChildProcessRunner runner(terminated);

    TDm_Ldb fromFiles(runner, QString());
    fromFiles.pointConnection(ArchiveTarget{QString(), imported});
    MailboxImport::Options importOptions;
    importOptions.commitEvery = kBatch;
    QElapsedTimer timer;
    // The clock covers only the import call, not the delivery or the archive creation above.
    timer.start();
    const MailboxImport::Summary files = MailboxImport::import(fromFiles, server.folderPath(QString()), importOptions);
    // The floor of 1 ms keeps the rate computation below from dividing by zero when a run finishes
    // within a millisecond.
    const qint64 importMs = qMax<qint64>(1, timer.elapsed());
    // The import's archive is closed before the IMAP run opens the other one.
    fromFiles.close();

    TDm_Ldb fromServer(runner, QString());
    fromServer.pointConnection(ArchiveTarget{QString(), fetched});
    if (!fromServer.open()) {
        out << "cannot open the archive\n";
        return 1;
    }
    ImapAccount account;
    account.host = QStringLiteral("127.0.0.1");
    account.port = server.implicitPort();
    account.user = DovecotTestServer::kUser;
    account.password = DovecotTestServer::kPassword;
    account.caFile = server.caFile();
    // A real server has indexed its folders long before: Dovecot indexes
    // the freshly written Maildir on its first EXAMINE, outside the clock.
    {
        // The warm-up session lives only in this block, so it is destroyed before the timer
        // restarts and the timed session opens its own connection.
        ImapSession warmUp;
        ImapSession::Examined examined;
        if (!warmUp.open(account, &error) || !warmUp.examine("INBOX", &examined, &error)) {
            out << "cannot examine INBOX: " << error << '\n';
            return 1;
        }
    }
    ImapSession session;
    // The restart comes before login, so logging in counts toward the IMAP time.
    timer.restart();
    if (!session.open(account, &error)) {
        out << "cannot log in: " << error << '\n';
        return 1;
    }
    ImapArchive::Options options;
    options.commitEvery = kBatch;
    const ImapArchive::Summary imap
        = ImapArchive::run(fromServer, session, ImapArchive::accountKey(account.user, account.host), options);
    // Elapsed time is read before logout, so logging out stays outside the clock.
    const qint64 imapMs = qMax<qint64>(1, timer.elapsed());
    session.logout();

    // Rates are messages per second: 10,000 registered in 8,000 ms gives 1,250 msg/s.
    const double importRate = files.registered * 1000.0 / importMs;
    const double imapRate = imap.messages.registered * 1000.0 / imapMs;
    out << "messages: " << count << " (" << files.registered << " imported, " << imap.messages.registered
        << " archived over IMAP" << (imap.ok() ? "" : ", with failures") << ")\n";
    out << QStringLiteral("archive import from the Maildir: %1 msg/s (%2 ms)\n")
               .arg(importRate, 0, 'f', 0)
               .arg(importMs);
    out << QStringLiteral("archive imap from Dovecot:       %1 msg/s (%2 ms)\n").arg(imapRate, 0, 'f', 0).arg(imapMs);
    // With 900 msg/s over IMAP and 1,250 msg/s from the Maildir the ratio is 0.72, which meets the
    // printed goal.
    out << QStringLiteral("ratio imap / import: %1 (goal: at least 0.7)\n").arg(imapRate / importRate, 0, 'f', 2);
    // The exit code is 0 only when both runs report ok.
    return imap.ok() && files.ok() ? 0 : 1;
}
