// This program next to the local mail indexers Linux users run, notmuch
// and mu (Debian's notmuch and maildir-utils; each runs only when
// installed: scripts/install-bench-peers.sh), on one generated Maildir in
// one run: COUNT messages (20,000 by default), half Japanese and half
// English, bodies of 2-10 KB, one in ten with an attachment of 20-100 KB.
//
// Prints the wall time of "archive import --commit-every 100", "notmuch
// new" and "mu index" (each program's durability as it comes), then, for
// each planted word, every program's answer time (median of three runs of
// the whole command, process start included) and its recall: planted
// messages found / planted. Each program is asked as its user would ask:
// `archive search --body` (or --subject), `notmuch search --output=messages`,
// `mu find --fields=i`.
//
//   bench_peers [COUNT]
#include "BenchProse.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

#include <algorithm>
#include <functional>

namespace {

// Three runs a query; after sorting, times.at(kRuns / 2) is index 1, the middle of the three, so
// the median is one measured time and never an average.
constexpr int kRuns = 3;

// A word planted in some messages' bodies (or subjects), never in others.
struct Planted
{
    // Label printed at the head of the word's row in the query table.
    const char* name;
    QString word;
    // True plants the word in the Subject header, and the archive is then asked with --subject and
    // the others with "subject:".
    bool subject = false;
    int every = 0; // planted in one message of `every` of its language
    // Language of the messages that get the word: English for the odd-numbered messages, Japanese
    // for the even ones.
    bool english = false;
    // Starts at zero and is raised by messageBytes for each message that gets the word, so it is
    // the denominator of the recall printed for every program.
    int count = 0; // how many the Maildir holds
};

// Each entry leaves count at zero. With the default 20,000 messages there are 10,000 of each
// language, so 見積 (one in 50) lands in 200 Japanese bodies and marmalade (one in 1,000) in 10
// English ones.
QList<Planted> plantedWords()
{
    return {
        {"Japanese, two characters", QStringLiteral("見積"), false, 50, false},
        {"Japanese, three characters", QStringLiteral("議事録"), false, 200, false},
        {"Japanese subject word", QStringLiteral("棚卸"), true, 100, false},
        {"English body word", QStringLiteral("marmalade"), false, 1000, true},
        {"English word, common", QStringLiteral("invoice"), false, 50, true},
    };
}

// Puts the whole text into a single MIME encoded word, UTF-8 in base64, however long the text is.
QByteArray encodedWord(const QString& text)
{
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Message i is English when odd and Japanese when even. Every call raises the counts in planted,
// so each message must be generated exactly once. The random generator is shared across calls, so
// the sequence of calls decides every message's content.
QByteArray messageBytes(int i, QList<Planted>& planted, QRandomGenerator& random)
{
    // Built on the first call and reused for every later message.
    static const EnglishWords english;
    const bool isEnglish = i % 2 == 1;
    const int language = i / 2; // the message's number among its language's
    QString subject = isEnglish ? QStringLiteral("Report %1").arg(i) : QStringLiteral("件名 %1 のご案内").arg(i);
    // Target size in bytes, from 2,048 up to 10,239.
    const int bytes = 2048 + int(random.bounded(8192));
    // Most kana and kanji take three bytes each in UTF-8, so a third of the byte target is asked
    // for in characters.
    QString body = isEnglish ? english.body(bytes, random) : japaneseBody(bytes / 3, random);
    for (Planted& p : planted) {
        // A word goes only into messages of its language whose language number leaves every / 2 as
        // remainder. Example: invoice (every 50) goes to English message i = 51, whose language
        // number is 25, and then to i = 151, 251, and so on.
        if (p.english != isEnglish || language % p.every != p.every / 2)
            continue;
        ++p.count;
        if (p.subject) {
            subject += u' ' + p.word;
        } else {
            // Starts at a random point and moves to just past the next space. When no space
            // follows, indexOf gives -1 and the word lands at position 0. English words get a
            // trailing space so they stand as separate tokens.
            const int at = int(body.indexOf(u' ', int(random.bounded(int(body.size()))))) + 1;
            body.insert(at, p.word + (isEnglish ? QStringLiteral(" ") : QString()));
        }
    }
    // Message-IDs are unique per i. Dates cycle over 1,500 days from 2020-01-01 at UTC+9, and
    // senders over 300 addresses. The Subject, with any planted word, is sent as one encoded word.
    QByteArray head = "Message-ID: <peer" + QByteArray::number(i) + "@example.jp>\n" + "Date: "
        + QDateTime(QDate(2020, 1, 1).addDays(i % 1500), QTime(i % 24, i % 60), QTimeZone(9 * 3600))
              .toString(Qt::RFC2822Date)
              .toLatin1()
        + "\nFrom: " + (isEnglish ? QByteArray("Sender ") : encodedWord(QStringLiteral("送信者"))) + " <sender"
        + QByteArray::number(i % 300) + "@example.jp>\nTo: me@example.jp\nSubject: " + encodedWord(subject)
        + "\nMIME-Version: 1.0\n";
    // The body goes out in base64, wrapped at 76 characters a line as MIME limits base64 lines.
    const QByteArray text = body.toUtf8().toBase64();
    QByteArray wrapped;
    for (qsizetype at = 0; at < text.size(); at += 76)
        wrapped += text.mid(at, 76) + '\n';
    // Only messages with i % 10 == 5, one in ten, take the multipart branch with an attachment.
    if (i % 10 != 5)
        return head + "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: base64\n\n" + wrapped;
    // From 20 KB up to just under 100 KB of random bytes, filled in byte by byte below.
    QByteArray blob(20 * 1024 + int(random.bounded(80 * 1024)), Qt::Uninitialized);
    for (char& c : blob)
        c = char(random.bounded(256));
    QByteArray attached;
    const QByteArray encoded = blob.toBase64();
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        attached += encoded.mid(at, 76) + '\n';
    // A two-part message with the boundary "b": the wrapped text part, then the attachment as
    // data.bin.
    return head
        + "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain; charset=UTF-8\n"
          "Content-Transfer-Encoding: base64\n\n"
        + wrapped
        + "--b\nContent-Type: application/octet-stream; name=\"data.bin\"\nContent-Disposition: attachment; "
          "filename=\"data.bin\"\nContent-Transfer-Encoding: base64\n\n"
        + attached + "--b--\n";
}

// The fixed seed makes the Maildir the same on every run for a given count. Files go straight into
// cur with the seen flag in the ":2,S" suffix. The first failed open or short write returns false
// and leaves the messages written so far. The caller must zero *bytes.
bool writeMaildir(const QString& root, int count, QList<Planted>& planted, qint64* bytes)
{
    QRandomGenerator random(7);
    for (const char* sub : {"cur", "new", "tmp"})
        QDir().mkpath(root + u'/' + QLatin1String(sub));
    for (int i = 0; i < count; ++i) {
        QFile file(root + QStringLiteral("/cur/%1.peer%2.bench:2,S").arg(1600000000 + i).arg(i));
        const QByteArray message = messageBytes(i, planted, random);
        if (!file.open(QIODevice::WriteOnly) || file.write(message) != message.size())
            return false;
        *bytes += message.size();
    }
    return true;
}

// Outcome of one child command: ok, wall milliseconds from start to exit, its standard output, and
// on failure the start of its standard error.
struct Run
{
    bool ok = false;
    qint64 ms = 0;
    QByteArray out;
    QString failure;
};

// The clock covers the process start as well as the work. Each command may take up to one hour.
Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    // waitForFinished also returns false when the program could not be started, so that case is
    // reported as "did not finish" too.
    if (!process.waitForFinished(3600 * 1000))
        return {false, 0, {}, QStringLiteral("did not finish")};
    Run result{process.exitStatus() == QProcess::NormalExit, timer.elapsed(), process.readAllStandardOutput(), {}};
    // mu find says "no matches" with exit code 4 (2 in older versions).
    const int code = process.exitCode();
    // tool() returns absolute paths, so endsWith("/mu") picks out mu. For mu, exit codes 2 and 4
    // count as success, and its output then has no lines, which counts as zero found.
    if (code != 0 && !(program.endsWith(QLatin1String("/mu")) && (code == 2 || code == 4)))
        result.ok = false;
    // Only the first 300 characters of standard error are kept, enough for the one-line failure
    // message.
    if (!result.ok)
        result.failure = QString::fromUtf8(process.readAllStandardError()).trimmed().left(300);
    return result;
}

// One program under comparison: how it indexes the Maildir and how it
// counts the messages a query finds.
struct Indexer
{
    QString name;
    // Builds the program's index from the Maildir; its Run's ms is the indexing time printed.
    std::function<Run()> index;
    // Runs one query for a planted word, the way that program's user would ask it.
    std::function<Run(const Planted&)> find;
    // Turns the query's standard output into the number of messages found.
    std::function<int(const QByteArray&)> countFound;
};

// notmuch and mu print one message ID a line, so the count of newlines is the count of messages.
int lines(const QByteArray& out)
{
    return int(out.count('\n'));
}

// Absolute path of the executable found on PATH, or an empty string when it is not installed.
QString tool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A count that is not a number parses as 0, which yields an empty Maildir.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    QTextStream out(stdout);
    if (EnglishWords().isEmpty()) {
        out << "no English texts in /usr/share/common-licenses\n";
        return 1;
    }
    QTemporaryDir dir;
    // A non-empty BENCH_KEEP keeps the Maildir, the archive and the indexes after the run.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
    const QString maildir = dir.filePath(QStringLiteral("Mail"));
    QList<Planted> planted = plantedWords();
    qint64 bytes = 0;
    // Must run before any query, since it fills the planted counts used as recall denominators.
    if (!writeMaildir(maildir, count, planted, &bytes)) {
        out << "cannot write the Maildir\n";
        return 1;
    }
    out << QString::asprintf("%d messages, %.0f MB in one Maildir\n", count, bytes / 1e6);
    out.flush();

    // Every program gets a private home: nothing of the user's is read.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));

    QList<Indexer> indexers;
    // tallowin-cli is expected next to this benchmark's own executable.
    const QString cli = QCoreApplication::applicationDirPath() + QStringLiteral("/tallowin-cli");
    const QString archive = dir.filePath(QStringLiteral("archive.fdb"));
    // Only the import's time is returned. The time of archive create is dropped, whereas mu's init
    // time is added to its index time.
    indexers.append(Indexer{
        QStringLiteral("tallowin"),
        [=] {
            const Run created = run(cli, {QStringLiteral("archive"), QStringLiteral("create"), archive}, environment);
            if (!created.ok)
                return created;
            return run(cli,
                       {QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--commit-every"),
                        QStringLiteral("100"), archive, maildir},
                       environment);
        },
        [=](const Planted& p) {
            // Subject words are wrapped in asterisks as a pattern; body words are passed as they
            // are.
            return run(cli,
                       {QStringLiteral("archive"), QStringLiteral("search"), archive,
                        p.subject ? QStringLiteral("--subject") : QStringLiteral("--body"),
                        p.subject ? u'*' + p.word + u'*' : p.word},
                       environment);
        },
        [](const QByteArray& found) { return int(QJsonDocument::fromJson(found).array().size()); }});
    if (const QString notmuch = tool(QStringLiteral("notmuch")); !notmuch.isEmpty()) {
        const QString config = dir.filePath(QStringLiteral("notmuch-config"));
        QDir().mkpath(dir.filePath(QStringLiteral("notmuch")));
        QFile file(config);
        // The database lives outside the Maildir. An empty exclude_tags keeps any tag from hiding
        // messages from searches. Flag synchronisation is off, so notmuch does not rename the
        // files under cur.
        if (file.open(QIODevice::WriteOnly))
            file.write("[database]\npath=" + dir.filePath(QStringLiteral("notmuch")).toUtf8()
                       + "\nmail_root=" + maildir.toUtf8()
                       + "\n[user]\nname=Bench\nprimary_email=me@example.jp\n[new]\ntags=inbox\n"
                         "[search]\nexclude_tags=\n[maildir]\nsynchronize_flags=false\n");
        file.close();
        QProcessEnvironment own = environment;
        // Only notmuch's commands get NOTMUCH_CONFIG, through their own copy of the environment.
        own.insert(QStringLiteral("NOTMUCH_CONFIG"), config);
        indexers.append(Indexer{QStringLiteral("notmuch"),
                                [=] {
                                    return run(notmuch, {QStringLiteral("new"), QStringLiteral("--quiet")}, own);
                                },
                                [=](const Planted& p) {
                                    return run(notmuch,
                                               {QStringLiteral("search"), QStringLiteral("--output=messages"),
                                                p.subject ? QStringLiteral("subject:") + p.word : p.word},
                                               own);
                                },
                                lines});
    } else {
        out << "notmuch is not installed: left out\n";
    }
    if (const QString mu = tool(QStringLiteral("mu")); !mu.isEmpty()) {
        // Passed to every mu command, so mu keeps its store under the temporary directory.
        const QString muHome = QStringLiteral("--muhome=") + dir.filePath(QStringLiteral("mu"));
        indexers.append(Indexer{
            QStringLiteral("mu"),
            [=] {
                const Run init
                    = run(mu, {QStringLiteral("init"), muHome, QStringLiteral("--maildir=") + maildir}, environment);
                if (!init.ok)
                    return init;
                Run indexed = run(mu, {QStringLiteral("index"), muHome, QStringLiteral("--quiet")}, environment);
                indexed.ms += init.ms;
                return indexed;
            },
            [=](const Planted& p) {
                return run(mu,
                           {QStringLiteral("find"), muHome, QStringLiteral("--fields=i"),
                            p.subject ? QStringLiteral("subject:") + p.word : p.word},
                           environment);
            },
            lines});
    } else {
        out << "mu (maildir-utils) is not installed: left out\n";
    }

    // Each program indexes in turn; the first failure ends the run with exit code 1.
    QHash<QString, qint64> indexMs;
    for (const Indexer& indexer : indexers) {
        const Run indexed = indexer.index();
        if (!indexed.ok) {
            out << indexer.name << ": indexing failed: " << indexed.failure << '\n';
            return 1;
        }
        indexMs.insert(indexer.name, indexed.ms);
    }
    out << "\nindexing the Maildir (wall time, messages a second, ratio of this program's rate to each)\n";
    const qint64 ours = indexMs.value(QStringLiteral("tallowin"));
    for (const Indexer& indexer : indexers) {
        const qint64 ms = indexMs.value(indexer.name);
        // The last figure is ms / ours, this program's time over tallowin's. Example: tallowin 10
        // s and notmuch 20 s prints 2.00, tallowin twice as fast. qMax keeps a zero time from
        // dividing by zero.
        out << QString::asprintf("  %-9s %7.1f s %7.0f msg/s   tallowin's rate / this: %.2f\n",
                                 qPrintable(indexer.name), ms / 1000.0, count * 1000.0 / qMax<qint64>(1, ms),
                                 double(ms) / double(qMax<qint64>(1, ours)));
    }

    out << "\nqueries (median of " << kRuns << " runs of the whole command; found / planted)\n";
    for (const Planted& p : planted) {
        out << QString::asprintf("  %-28s %-10s", p.name, qPrintable(p.word));
        for (const Indexer& indexer : indexers) {
            QList<qint64> times;
            int found = 0;
            for (int r = 0; r < kRuns; ++r) {
                const Run asked = indexer.find(p);
                if (!asked.ok) {
                    out << '\n' << indexer.name << ": query failed: " << asked.failure << '\n';
                    return 1;
                }
                times << asked.ms;
                // Recall is taken from the last of the three runs.
                found = indexer.countFound(asked.out);
            }
            std::sort(times.begin(), times.end());
            out << QString::asprintf("  %s %5lld ms %4d/%-4d", qPrintable(indexer.name),
                                     static_cast<long long>(times.at(kRuns / 2)), found, p.count);
        }
        out << '\n';
        out.flush();
    }
    // The part of every search that is not the query: start, attach, list.
    QList<qint64> empty;
    // No message is dated in 2099, since the latest date is 1,499 days after 2020-01-01. This
    // search returns nothing, so its time is the process start, the archive opening and the
    // listing alone. These runs' ok is not checked.
    for (int r = 0; r < kRuns; ++r)
        empty << run(cli,
                     {QStringLiteral("archive"), QStringLiteral("search"), archive, QStringLiteral("--from"),
                      QStringLiteral("2099/01/01")},
                     environment)
                     .ms;
    std::sort(empty.begin(), empty.end());
    out << QString::asprintf("\ntallowin-cli archive search finding nothing (its fixed cost): %lld ms\n",
                             static_cast<long long>(empty.at(kRuns / 2)));
    return 0;
}
