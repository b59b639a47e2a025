// The archive list at scale: for generated archives of the given sizes, the
// time to open the list next to the bare driver reading the same columns,
// the time to sort it by each column next to a bare std::stable_sort of
// that column's texts with the same collator, and the resident memory the
// list takes next to the size of the column values it holds.
//
//   bench_list [SIZE...]   (default 10000 100000)
#include "BenchArchive.h"
#include "BenchArguments.h"
#include "BenchMemory.h"
#include "archive/ArchiveListModel.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <numeric>

namespace {

const char* const kColumns = "Message_ID, Message_Date, Account_Key, Sender_Name, Sender_Address, Recieve_Name, "
                             "Recieve_Address, Message_Subject";

// Rows like a few years of business mail: many senders, one account,
// subjects mostly distinct, some replies.
bool fill(QSqlDatabase db, int size, QTextStream& out)
{
    const QString insert = QStringLiteral("insert into Message_IdxTbl (%1, MailBody) values (?,?,?,?,?,?,?,?,?)")
                               .arg(QLatin1String(kColumns));
    return insertInBatches(
        db, insert, size,
        [](QSqlQuery& q, int i) {
            q.addBindValue(QStringLiteral("<%1.%2@mail.example.co.jp>").arg(i * 7919 % 1000003).arg(i));
            q.addBindValue(QDateTime(QDate(2015, 1, 1).addDays((i * 37) % 3650), QTime(i % 24, i % 60, (i / 7) % 60)));
            q.addBindValue(QStringLiteral("me@example.co.jp"));
            q.addBindValue(QStringLiteral("送信者 %1").arg(i % 700));
            q.addBindValue(QStringLiteral("sender%1@partner%2.example.jp").arg(i % 700).arg(i % 40));
            q.addBindValue(QStringLiteral("山田 太郎"));
            q.addBindValue(QStringLiteral("me@example.co.jp"));
            q.addBindValue(i % 5 == 0 ? QStringLiteral("Re: 件名 %1 のお知らせ").arg((i * 7919) % 100000)
                                      : QStringLiteral("件名 %1 のお知らせ").arg((i * 7919) % 100000));
            q.addBindValue(QStringLiteral("本文"));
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
        if (!archive || !fill(archive->database(), size, out)) {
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
    }
    return 0;
}
