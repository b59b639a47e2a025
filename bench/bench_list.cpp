// The archive list at scale: for generated archives of the given sizes, the
// time to open the list next to the bare driver reading the same columns,
// the time to sort it by each column next to a bare std::stable_sort of
// that column's texts with the same collator, and the resident memory the
// list takes next to the size of the column values it holds. Then, after
// the body index is built: a Japanese and a Latin body word's search next
// to a bare count of the same condition, and "archive verify".
//
// Bodies are small (about 100-400 characters), half Japanese and half
// English; 見積 is in 1 of 1,000 and "marmalade" in 1 of 2,000.
//
//   bench_list [SIZE...]   (default 10000 100000; 1000000 for the archive
//   of a million messages)
#include "BenchArchive.h"
#include "BenchArguments.h"
#include "BenchMemory.h"
#include "BenchProse.h"
#include "BenchSearch.h"
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveVerification.h"
#include "archive/BodyIndex.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <numeric>

namespace {

const char* const kColumns = "Message_ID, Message_Date, Account_Key, Sender_Name, Sender_Address, Recieve_Name, "
                             "Recieve_Address, Message_Subject";

QString messageIdOf(int i)
{
    return QStringLiteral("<%1.%2@mail.example.co.jp>").arg(i * 7919 % 1000003).arg(i);
}

QDateTime dateOf(int i)
{
    return QDateTime(QDate(2015, 1, 1).addDays((i * 37) % 3650), QTime(i % 24, i % 60, (i / 7) % 60));
}

// Rows like a few years of business mail: many senders, one account,
// subjects mostly distinct, some replies.
bool fill(QSqlDatabase db, int size, QTextStream& out)
{
    const QString insert = QStringLiteral("insert into Message_IdxTbl (%1, MailBody) values (?,?,?,?,?,?,?,?,?)")
                               .arg(QLatin1String(kColumns));
    static const EnglishWords english;
    QRandomGenerator random(3);
    return insertInBatches(
        db, insert, size,
        [&random](QSqlQuery& q, int i) {
            q.addBindValue(messageIdOf(i));
            q.addBindValue(dateOf(i));
            q.addBindValue(QStringLiteral("me@example.co.jp"));
            q.addBindValue(QStringLiteral("送信者 %1").arg(i % 700));
            q.addBindValue(QStringLiteral("sender%1@partner%2.example.jp").arg(i % 700).arg(i % 40));
            q.addBindValue(QStringLiteral("山田 太郎"));
            q.addBindValue(QStringLiteral("me@example.co.jp"));
            q.addBindValue(i % 5 == 0 ? QStringLiteral("Re: 件名 %1 のお知らせ").arg((i * 7919) % 100000)
                                      : QStringLiteral("件名 %1 のお知らせ").arg((i * 7919) % 100000));
            const int length = 100 + int(random.bounded(300));
            QString body = i % 2 == 0 ? japaneseBody(length, random) : english.body(length, random);
            if (i % 1000 == 10)
                body.insert(int(random.bounded(int(body.size()))), QStringLiteral("お見積り"));
            if (i % 2000 == 11)
                body += QStringLiteral(" marmalade");
            q.addBindValue(body);
        },
        out);
}

// Each message's stored file: a small mail with its key, as registration
// keeps it, so that "archive verify" reads and checks every one.
bool fillStored(QSqlDatabase db, int size, QTextStream& out)
{
    const QString insert = QStringLiteral("insert into Message_DatTBL (Message_ID, Message_Date, Message_FileName, "
                                          "Message_FileExt, MailDat) values (?,?,?,?,?)");
    return insertInBatches(
        db, insert, size,
        [](QSqlQuery& q, int i) {
            const QString id = messageIdOf(i);
            const QDateTime date = dateOf(i);
            q.addBindValue(id);
            q.addBindValue(date);
            q.addBindValue(QStringLiteral("mail%1.eml").arg(i));
            q.addBindValue(QStringLiteral(".eml"));
            q.addBindValue(QByteArray("Message-ID: " + id.toUtf8()
                                      + "\r\nDate: " + date.toString(Qt::RFC2822Date).toLatin1()
                                      + "\r\nFrom: sender@example.jp\r\nSubject: stored\r\n\r\nbody\r\n"));
        },
        out);
}

struct Bare
{
    qint64 readMs = 0;
    qint64 valueBytes = 0;             // the columns' values as stored (UTF-8, 8 bytes a timestamp)
    QList<QList<QString>> columnTexts; // for the bare sorts
};

// The driver alone: the same select, every value taken out.
Bare bareRead(QSqlDatabase db)
{
    Bare bare;
    bare.columnTexts.resize(8);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QElapsedTimer timer;
    timer.start();
    q.exec(QStringLiteral("select %1 from Message_IdxTbl").arg(QLatin1String(kColumns)));
    while (q.next()) {
        for (int c = 0; c < 8; ++c) {
            const QVariant value = q.value(c);
            if (c == 1) {
                bare.valueBytes += 8;
                continue;
            }
            const QString text = value.toString();
            bare.valueBytes += text.toUtf8().size();
            bare.columnTexts[c].append(text);
        }
    }
    bare.readMs = timer.elapsed();
    return bare;
}

qint64 bareSortMs(const QList<QString>& texts)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QList<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    QElapsedTimer timer;
    timer.start();
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(texts.at(a), texts.at(b)) < 0; });
    return timer.elapsed();
}

// The body index built as "archive reindex" builds it, a body search of
// each script next to its bare count, and "archive verify".
bool searchAndVerify(TDm_Ldb& dm, int size, QTextStream& out)
{
    QElapsedTimer timer;
    timer.start();
    const BodyIndex::RebuildResult rebuilt = BodyIndex::rebuild(dm.database());
    dm.forgetBodyIndexState();
    if (!rebuilt.ok) {
        out << "index rebuild failed: " << rebuilt.error << '\n';
        return false;
    }
    out << QString::asprintf("%7d messages: body index built in %.1f s\n", size, timer.elapsed() / 1000.0);
    const QList<std::pair<QString, QString>> words{
        {QStringLiteral("見積"), QStringLiteral("MailBody like '%見積%'")},
        {QStringLiteral("marmalade"), QStringLiteral("upper(MailBody) like '%MARMALADE%'")}};
    for (const auto& [word, bare] : words) {
        ArchiveFilter filter;
        filter.bodyLines = QStringList{word};
        const TimedSearch timed = timeSearch(dm, filter, bare);
        if (!timed.ok) {
            out << "search failed: " << timed.error << '\n';
            return false;
        }
        out << QString::asprintf("%7d messages: body %-10s search %5lld ms (%5d rows), bare count %6lld ms (%5d)\n",
                                 size, qPrintable(word), static_cast<long long>(timed.filterMs), timed.listed,
                                 static_cast<long long>(timed.bareMs), timed.counted);
        out.flush();
    }
    timer.restart();
    const ArchiveVerification::Report report = ArchiveVerification::verify(dm);
    out << QString::asprintf("%7d messages: archive verify %.1f s (%lld problems)\n", size, timer.elapsed() / 1000.0,
                             static_cast<long long>(report.problems.size()));
    out.flush();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QList<int> sizes = archiveSizes(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    for (const int size : sizes) {
        bool terminated = false;
        ChildProcessRunner runner(terminated);
        const std::unique_ptr<TDm_Ldb> archive
            = createBenchArchive(runner, dir.filePath(QStringLiteral("list-%1.fdb").arg(size)));
        if (!archive || !fill(archive->database(), size, out) || !fillStored(archive->database(), size, out)) {
            out << "cannot create the archive\n";
            return 1;
        }
        TDm_Ldb& dm = *archive;
        // The first opening gives the memory (freed memory would be reused
        // by a second) and brings the pages into the cache, as a user who
        // opens the list again has them; the second is timed.
        const long before = residentKb();
        dm.openList();
        const long held = residentKb() - before;
        dm.closeList();
        QElapsedTimer timer;
        timer.start();
        dm.openList();
        const qint64 openMs = timer.elapsed();
        ArchiveListModel* list = dm.FDTbl1();
        for (int r = 0; r < qMin(40, list->rowCount()); ++r)
            list->data(list->index(r, 2));

        qint64 slowestSort = 0;
        QString slowestName;
        for (int column = 0; column < 8; ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                timer.restart();
                list->sort(column, order);
                if (timer.elapsed() >= slowestSort) {
                    slowestSort = timer.elapsed();
                    slowestName = ArchiveListModel::columnNames().at(column);
                }
            }
        }
        dm.closeList();

        const Bare bare = bareRead(dm.database());
        qint64 bareSlowestSort = 0;
        for (const QList<QString>& texts : bare.columnTexts)
            bareSlowestSort = qMax(bareSlowestSort, bareSortMs(texts));
        out << QString::asprintf(
            "%7d messages: open list %5lld ms (bare read %5lld ms, ratio %.2f); slowest sort %5lld "
            "ms (%s; bare collator sort %5lld ms); list memory %6ld KB for %6lld KB of values "
            "(%.2f times)\n",
            size, static_cast<long long>(openMs), static_cast<long long>(bare.readMs),
            double(openMs) / double(qMax<qint64>(1, bare.readMs)), static_cast<long long>(slowestSort),
            qPrintable(slowestName), static_cast<long long>(bareSlowestSort), held,
            static_cast<long long>(bare.valueBytes / 1024),
            double(held) * 1024.0 / double(qMax<qint64>(1, bare.valueBytes)));
        out.flush();
        if (!searchAndVerify(dm, size, out))
            return 1;
    }
    return 0;
}
