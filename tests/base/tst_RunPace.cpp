#include "base/RunPace.h"

#include <QtTest>

// The pace a progress window shows: items a second and the time left at
// that pace, nothing promised before anything is done.
class TestRunPace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paceAndTimeLeft_data();
    void paceAndTimeLeft();
};

void TestRunPace::paceAndTimeLeft_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<qint64>("items");
    QTest::addColumn<int>("perSecond");
    QTest::addColumn<int>("secondsLeft");
    QTest::newRow("a quarter in 10 s") << qint64(10000) << 0.25 << qint64(500) << 50 << 30;
    QTest::newRow("nothing done yet") << qint64(2000) << 0.0 << qint64(0) << 0 << 0;
    QTest::newRow("done") << qint64(4000) << 1.0 << qint64(800) << 200 << 0;
    QTest::newRow("no time passed") << qint64(0) << 0.5 << qint64(3) << 3000 << 0;
}

void TestRunPace::paceAndTimeLeft()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(double, fraction);
    QFETCH(qint64, items);
    const RunPace pace = runPace(elapsedMs, fraction, items);
    QTEST(pace.perSecond, "perSecond");
    QTEST(pace.secondsLeft, "secondsLeft");
}

QTEST_GUILESS_MAIN(TestRunPace)
#include "tst_RunPace.moc"
