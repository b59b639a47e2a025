#include "base/TextContrast.h"

#include <QtTest>

// The contrast the program's own colours are held to, and the shade of a
// wanted colour that meets it.
class TestTextContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratioMatchesWcag();
    void readableOn_data();
    void readableOn();
};

void TestTextContrast::ratioMatchesWcag()
{
    QCOMPARE(qRound(TextContrast::ratio(Qt::black, Qt::white) * 100), 2100);
    QCOMPARE(TextContrast::ratio(Qt::white, Qt::black), TextContrast::ratio(Qt::black, Qt::white));
    QCOMPARE(TextContrast::ratio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
    // Pure blue on white: WCAG's own example figure, 8.59.
    QCOMPARE(qRound(TextContrast::ratio(Qt::blue, Qt::white) * 100), 859);
}

void TestTextContrast::readableOn_data()
{
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<QColor>("ground");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("blue on dark grey") << QColor(Qt::blue) << QColor(0x2B, 0x2B, 0x2B) << false;
    QTest::newRow("red on light grey") << QColor(Qt::red) << QColor(0xEF, 0xEF, 0xEF) << false;
    QTest::newRow("yellow on white") << QColor(Qt::yellow) << QColor(Qt::white) << false;
    QTest::newRow("grey on the same grey") << QColor(0x80, 0x80, 0x80) << QColor(0x80, 0x80, 0x80) << false;
    QTest::newRow("navy on white, already readable") << QColor(0, 0, 128) << QColor(Qt::white) << true;
}

void TestTextContrast::readableOn()
{
    QFETCH(QColor, wanted);
    QFETCH(QColor, ground);
    QFETCH(bool, unchanged);
    const QColor shown = TextContrast::readableOn(wanted, ground);
    QVERIFY2(TextContrast::ratio(shown, ground) >= 4.5, qPrintable(shown.name()));
    QCOMPARE(shown == wanted, unchanged);
    // A coloured hint keeps its hue where a shade of it is readable.
    if (wanted.hslSaturation() > 0 && shown != Qt::black && shown != Qt::white)
        QVERIFY(qAbs(shown.toHsl().hslHue() - wanted.toHsl().hslHue()) <= 2);
}

QTEST_GUILESS_MAIN(TestTextContrast)
#include "tst_TextContrast.moc"
