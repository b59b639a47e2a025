// The search at scale: for generated archives of the given sizes, with
// Japanese bodies of 2-10 KB, the time of a subject pattern search, a
// one-keyword body search, a two-keyword "and" body search and a Latin
// keyword (folded to upper case), each through the list's filter next to a
// bare SELECT COUNT(*) of the same condition through the driver: first
// reading every body, then through the body index after its rebuild.
// With --english the bodies are English prose of 2-10 KB instead, and the
// keywords Latin: "marmalade" (in 1 of 1,000), whose letter pairs nearly
// every body holds, "invoice" and a digit string (1 of 50 and 1 of 500).
//
//   bench_search [--english] [SIZE...]   (default 10000 100000)
#include "BenchArchive.h"
#include "BenchArguments.h"
#include "BenchProse.h"
#include "BenchSearch.h"
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/BodyIndex.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// A body of 2-10 KB (in UTF-8) of business Japanese; some bodies carry the
// searched words: 見積 in 1 of 20, 依頼 in 1 of 10 (with 見積 in 1 of 40),
// "Invoice" in 1 of 50.
QString bodyFor(int i, QRandomGenerator& random)
{
    const int targetBytes = 2048 + int(random.bounded(8192));
    QString body = japaneseBody((targetBytes + 2) / 3, random);
    const auto insert = [&](const QString& word) { body.insert(int(random.bounded(int(body.size()))), word); };
    if (i % 20 == 3)
        insert(QStringLiteral("お見積り"));
    if (i % 10 == 7 || i % 40 == 3)
        insert(QStringLiteral("ご依頼"));
    if (i % 50 == 11)
        insert(QStringLiteral("Invoice"));
    return body;
}

QString englishBodyFor(int i, QRandomGenerator& random)
{
    static const EnglishWords words;
    QString body = words.body(2048 + int(random.bounded(8192)), random);
    const auto insert = [&](const QString& word) {
        body.insert(int(body.indexOf(u' ', int(random.bounded(int(body.size()))))) + 1, word + u' ');
    };
    if (i % 1000 == 17)
        insert(QStringLiteral("Marmalade"));
    if (i % 50 == 11)
        insert(QStringLiteral("invoice"));
    if (i % 500 == 29)
        insert(QStringLiteral("2024-0117"));
    return body;
}

bool fill(TDm_Ldb& dm, int size, bool english, QTextStream& out)
{
    QRandomGenerator random(42);
    const QString insert = QStringLiteral("insert into Message_IdxTbl (Message_ID,Message_Date,Sender_Name,"
                                          "Sender_Address,Message_Subject,MailBody) values (?,?,?,?,?,?)");
    return insertInBatches(
        dm.database(), insert, size,
        [&random, english](QSqlQuery& q, int i) {
            q.addBindValue(QStringLiteral("<search%1@example.jp>").arg(i));
            q.addBindValue(QDateTime(QDate(2010, 1, 1).addDays(i % 5000), QTime(i % 24, i % 60)));
            q.addBindValue(QStringLiteral("送信者 %1").arg(i % 500));
            q.addBindValue(QStringLiteral("sender%1@example.jp").arg(i % 500));
            q.addBindValue(i % 100 == 5 ? QStringLiteral("ご請求書送付のお知らせ %1").arg(i)
                                        : QStringLiteral("件名 %1 のお知らせ").arg(i));
            q.addBindValue(english ? englishBodyFor(i, random) : bodyFor(i, random));
        },
        out);
}

struct Case
{
    const char* name;
    ArchiveFilter filter;
    QString bare; // the same condition, written out for the bare count
};

// Each case through the list's filter, next to a bare count of the same
// condition; false when a query fails.
bool runCases(TDm_Ldb& dm, const QList<Case>& cases, int size, const char* how, QTextStream& out)
{
    for (const Case& c : cases) {
        const TimedSearch timed = timeSearch(dm, c.filter, c.bare);
        if (!timed.ok) {
            out << "search failed: " << timed.error << '\n';
            return false;
        }
        out << QString::asprintf("%7d messages, %-5s: %-24s filter %6lld ms (%5d rows), bare count %6lld ms (%5d), "
                                 "ratio %.2f\n",
                                 size, how, c.name, static_cast<long long>(timed.filterMs), timed.listed,
                                 static_cast<long long>(timed.bareMs), timed.counted,
                                 double(timed.filterMs) / double(qMax<qint64>(1, timed.bareMs)));
        out.flush();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool english = argc > 1 && QByteArray(argv[1]) == "--english";
    if (english) {
        --argc;
        ++argv;
        if (EnglishWords().isEmpty()) {
            QTextStream(stderr) << "no English texts in /usr/share/common-licenses\n";
            return 1;
        }
    }
    const QList<int> sizes = archiveSizes(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("BENCH_KEEP"));
    if (!dir.autoRemove())
        out << "archives kept in " << dir.path() << '\n';
    const QDate from(2000, 1, 1);
    const QDate to(2030, 1, 1);
    const QString dates = QStringLiteral("Message_Date >= '2000-01-01' and Message_Date <= '2030-01-01'");
    const QList<Case> cases{
        {"subject *請求*", ArchiveFilter{from, to, QStringLiteral("*請求*")},
         dates + QStringLiteral(" and Message_Subject like '%請求%'")},
        {"body 見積", ArchiveFilter{from, to, {}, {}, {QStringLiteral("見積")}},
         dates + QStringLiteral(" and MailBody like '%見積%'")},
        {"body 見積 and 依頼", ArchiveFilter{from, to, {}, {}, {QStringLiteral("見積"), QStringLiteral("依頼")}, true},
         dates + QStringLiteral(" and MailBody like '%見積%' and MailBody like '%依頼%'")},
        {"body invoice (any case)", ArchiveFilter{from, to, {}, {}, {QStringLiteral("invoice")}},
         dates + QStringLiteral(" and MailBody like '%Invoice%'")},
    };
    const QList<Case> englishCases{
        {"body marmalade (any case)", ArchiveFilter{from, to, {}, {}, {QStringLiteral("marmalade")}},
         dates + QStringLiteral(" and upper(MailBody) like '%MARMALADE%'")},
        {"body INVOICE (any case)", ArchiveFilter{from, to, {}, {}, {QStringLiteral("INVOICE")}},
         dates + QStringLiteral(" and upper(MailBody) like '%INVOICE%'")},
        {"body 2024-0117", ArchiveFilter{from, to, {}, {}, {QStringLiteral("2024-0117")}},
         dates + QStringLiteral(" and MailBody like '%2024-0117%'")},
    };
    for (const int size : sizes) {
        const QString path = dir.filePath(QStringLiteral("search-%1.fdb").arg(size));
        bool terminated = false;
        ChildProcessRunner runner(terminated);
        // Filled as an archive of an older program, without the index: the
        // first searches read every body, and the rebuild adds the index
        // as "archive reindex" does, so that the file's growth is its size.
        const std::unique_ptr<TDm_Ldb> archive = createBenchArchive(runner, path, BodyIndexKept::No);
        if (!archive) {
            out << "cannot create the archive\n";
            return 1;
        }
        TDm_Ldb& dm = *archive;
        QElapsedTimer timer;
        timer.start();
        if (!fill(dm, size, english, out))
            return 1;
        out << QString::asprintf("%7d messages generated in %.1f s\n", size, timer.elapsed() / 1000.0);
        out.flush();
        if (!runCases(dm, english ? englishCases : cases, size, "scan", out))
            return 1;
        const qint64 bytesBefore = QFileInfo(path).size();
        timer.restart();
        const BodyIndex::RebuildResult rebuilt = BodyIndex::rebuild(dm.database());
        dm.forgetBodyIndexState();
        if (!rebuilt.ok) {
            out << "index rebuild failed: " << rebuilt.error << '\n';
            return 1;
        }
        const qint64 rebuildMs = timer.elapsed();
        const qint64 bytesAfter = QFileInfo(path).size();
        out << QString::asprintf("%7d messages: index rebuilt in %.1f s (%lld segments); archive %.1f MB -> %.1f MB "
                                 "(index %.1f MB, %.0f bytes a message)\n",
                                 size, rebuildMs / 1000.0, static_cast<long long>(rebuilt.segments), bytesBefore / 1e6,
                                 bytesAfter / 1e6, (bytesAfter - bytesBefore) / 1e6,
                                 double(bytesAfter - bytesBefore) / size);
        out.flush();
        if (!runCases(dm, english ? englishCases : cases, size, "index", out))
            return 1;
    }
    return 0;
}
