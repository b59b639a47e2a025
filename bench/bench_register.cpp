// "tallowin-cli archive register" of COUNT generated .eml files (10,000 by
// default), wall clock, one transaction a message and with
// --commit-every 100, next to bare inserts of the same rows through the
// driver, one transaction a message, into an archive with the body index
// (its trigger queues each row) and into one without. The four take turns
// of 2,000 files (runInTurns); each turn of the command line is one run of
// it.
//
//   bench_register [COUNT]
#include "BenchArchive.h"
#include "BenchBareInsert.h"
#include "BenchMessages.h"
#include "BenchTurns.h"
#include "platform/ChildProcessRunner.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageSummary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <optional>

namespace {

constexpr int kTurn = 2000;

QByteArray message(int i)
{
    return benchMessage(QStringLiteral("register"), i, 200 + i % 400);
}

// One run of the command line over the files; the time taken, or nullopt
// when a file was not registered.
std::optional<qint64> registerByCommand(const QString& archive, const QStringList& files, int commitEvery)
{
    QStringList arguments{QStringLiteral("archive"), QStringLiteral("register")};
    if (commitEvery > 1)
        arguments << QStringLiteral("--commit-every") << QString::number(commitEvery);
    arguments << archive << files;
    QProcess cli;
    QElapsedTimer timer;
    timer.start();
    cli.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tallowin-cli"), arguments);
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0) {
        QTextStream(stderr) << cli.readAllStandardError() << cli.readAllStandardOutput().right(2000);
        return std::nullopt;
    }
    return timer.elapsed();
}

double rate(int count, qint64 ms)
{
    return count * 1000.0 / qMax<qint64>(1, ms);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTextStream out(stdout);
    QTemporaryDir dir;
    QStringList files;
    QList<Registration::Input> inputs;
    for (int i = 0; i < count; ++i) {
        const QString file = dir.filePath(QStringLiteral("m%1.eml").arg(i));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(message(i));
        f.close();
        files << file;
        // The rows registration would write, derived once, outside the clock.
        QString error;
        const std::unique_ptr<DisplayedMessage> shown = displayWithoutWindow(file, {}, &error);
        if (!shown) {
            out << "cannot read a generated message: " << error << '\n';
            return 1;
        }
        inputs << Registration::inputFrom(*shown);
    }
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    // The command line's archives, closed here while it runs.
    const QString oneByOne = dir.filePath(QStringLiteral("one-by-one.fdb"));
    const QString batched = dir.filePath(QStringLiteral("batched.fdb"));
    const std::unique_ptr<TDm_Ldb> bareDm = createBenchArchive(runner, dir.filePath(QStringLiteral("bare.fdb")));
    const std::unique_ptr<TDm_Ldb> withoutDm
        = createBenchArchive(runner, dir.filePath(QStringLiteral("bare-without-index.fdb")), BodyIndexKept::No);
    if (!createArchive(ArchiveTarget{QString(), oneByOne}).isEmpty()
        || !createArchive(ArchiveTarget{QString(), batched}).isEmpty() || !bareDm || !withoutDm) {
        out << "cannot create archives\n";
        return 1;
    }

    const auto commandRun = [&](const QString& archive, int commitEvery) -> TimedRun {
        return [&, archive, commitEvery](int first, int n) {
            return registerByCommand(archive, files.mid(first, n), commitEvery);
        };
    };
    const auto bareRun = [&](TDm_Ldb& into) -> TimedRun {
        return [&](int first, int n) {
            return std::optional<qint64>(bareInsertRows(into.database(), inputs.mid(first, n)));
        };
    };
    const std::optional<QList<qint64>> ms = runInTurns(
        {commandRun(oneByOne, 1), commandRun(batched, 100), bareRun(*bareDm), bareRun(*withoutDm)}, count, kTurn);
    if (!ms) {
        out << "registration failed\n";
        return 1;
    }
    const qint64 oneMs = ms->at(0);
    const qint64 batchMs = ms->at(1);
    const qint64 bareMs = ms->at(2);
    const qint64 withoutMs = ms->at(3);
    const double without = rate(count, withoutMs);
    out << QString::asprintf("%d files: archive register %.1f msg/s one by one (ratio %.2f to bare inserts without "
                             "the body index), %.1f msg/s with --commit-every 100; bare inserts %.1f msg/s with the "
                             "body index, %.1f msg/s without\n",
                             count, rate(count, oneMs), rate(count, oneMs) / without, rate(count, batchMs),
                             rate(count, bareMs), without);
    return 0;
}
