#include "archive/ListColumn.h"

#include <QCollator>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <numeric>

// A column's ranks follow the collator, whether its texts are few or so
// many that the halves are sorted on two threads and merged.
class TestListColumn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ranksFollowTheCollator_data();
    void ranksFollowTheCollator();
};

void TestListColumn::ranksFollowTheCollator_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("cLocale");
    QTest::newRow("few, system locale") << 2000 << false;
    QTest::newRow("few, C locale") << 2000 << true;
    QTest::newRow("many, system locale") << 120000 << false;
    QTest::newRow("many, C locale") << 120000 << true;
}

void TestListColumn::ranksFollowTheCollator()
{
    QFETCH(int, count);
    QFETCH(bool, cLocale);
    // Texts that differ in case, numbers and script, with repeats.
    const QStringList parts{"item", "Item", "ITEM", "件名", "アイテム", "Re: ", "zeta", "alpha", "請求"};
    QRandomGenerator random(9);
    ListColumn column;
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        const QString text
            = parts.at(int(random.bounded(int(parts.size())))) + u' ' + QString::number(random.bounded(count / 3));
        texts << text;
        column.append(text);
    }
    column.finishLoading();
    QCollator collator = cLocale ? QCollator(QLocale::c()) : QCollator();
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const QList<quint32> rank = column.ranks(collator);
    QVERIFY(!rank.isEmpty()); // empty: the collator disagreed with the order found

    // Every record's rank is its text's place among the distinct texts.
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(texts.at(a), texts.at(b)) < 0; });
    quint32 place = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && collator.compare(texts.at(order.at(i - 1)), texts.at(order.at(i))) < 0)
            ++place;
        QCOMPARE(rank.at(column.textOf(order.at(i))), place);
    }
}

QTEST_GUILESS_MAIN(TestListColumn)

#include "tst_ListColumn.moc"
