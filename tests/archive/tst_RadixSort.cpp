#include "archive/RadixSort.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>

// The body index's sort: the same order as a stable sort on the chosen
// bits, whatever the keys, so each gram's documents stay ascending.
class TestRadixSort : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sortsLikeAStableSort_data();
    void sortsLikeAStableSort();
};

void TestRadixSort::sortsLikeAStableSort_data()
{
    QTest::addColumn<QList<quint64>>("keys");
    QTest::addColumn<int>("lowBit");
    QRandomGenerator random(5);
    QList<quint64> wide;
    QList<quint64> fewGrams; // many documents per gram, as a real segment has
    for (int i = 0; i < 200000; ++i) {
        wide << random.generate64();
        fewGrams << (quint64(random.bounded(1024)) << 54 | quint64(random.bounded(50)) << 22 | quint64(i % 2048));
    }
    QTest::newRow("empty") << QList<quint64>{} << 22;
    QTest::newRow("one") << QList<quint64>{42} << 22;
    QTest::newRow("equal above the low bits")
        << QList<quint64>{(1ull << 22) | 3, (1ull << 22) | 1, (1ull << 22) | 2} << 22;
    QTest::newRow("random, all bits") << wide << 0;
    QTest::newRow("random, from bit 22") << wide << 22;
    QTest::newRow("segment-like") << fewGrams << 22;
}

void TestRadixSort::sortsLikeAStableSort()
{
    QFETCH(QList<quint64>, keys);
    QFETCH(int, lowBit);
    QList<quint64> expected = keys;
    std::stable_sort(expected.begin(), expected.end(),
                     [lowBit](quint64 a, quint64 b) { return (a >> lowBit) < (b >> lowBit); });
    radixSortFromBit(keys, lowBit);
    QCOMPARE(keys, expected);
}

QTEST_GUILESS_MAIN(TestRadixSort)
#include "tst_RadixSort.moc"
