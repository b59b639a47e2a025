/*
 * Checks, without any window, the helpers that the main window relies on: command-line parsing,
 * the image sets and sizes chosen for a screen density, the UTF-8 list files and the stored form
 * title, the colour table with its stored colour values, and the version text. Most checks are
 * data-driven, each row giving an input and the values expected from it.
 */
#include "app/CommandLine.h"
#include "app/ScreenDensity.h"
#include "app/ui/ColorBoxEntries.h"
#include "base/AppInfo.h"
#include "settings/ListFiles.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <QtTest>

class TestShellHelpers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    void imageSets_data();
    void imageSets();
    void statusBarAndSplitterFollowDensity_data();
    void statusBarAndSplitterFollowDensity();
    void textListFiles();
    void formTitleFile();
    void colourValues();
    void versionLine();
};

void TestShellHelpers::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("themeGiven");
    QTest::addColumn<int>("theme");
    QTest::addColumn<QString>("file");
    QTest::newRow("none") << QStringList{} << false << false << 0 << QString();
    QTest::newRow("dark") << QStringList{QStringLiteral("2")} << false << true << 2 << QString();
    QTest::newRow("three") << QStringList{QStringLiteral("3")} << false << true << 3 << QString();
    // A number outside 0 to 3 still counts as a theme given, but the theme falls back to 0.
    QTest::newRow("too large") << QStringList{QStringLiteral("7")} << false << true << 0 << QString();
    QTest::newRow("negative") << QStringList{QStringLiteral("-1")} << false << true << 0 << QString();
    // Not a number: the stored theme, and the argument is a file to open
    // when one of that name exists; other text is left alone.
    const QString existing = QCoreApplication::applicationDirPath(); // a folder can be a Maildir to import
    QTest::newRow("not a number, no such file")
        << QStringList{QStringLiteral("abc")} << false << false << 0 << QString();
    QTest::newRow("an existing file") << QStringList{existing} << false << false << 0 << existing;
    // "help" is found in any letter case and inside a longer argument.
    QTest::newRow("HELP") << QStringList{QStringLiteral("HELP")} << true << false << 0 << QString();
    QTest::newRow("contains help") << QStringList{QStringLiteral("--Helpme")} << true << false << 0 << QString();
    // Only the first argument is read for a theme or for help; a second argument is read only as a
    // file, and only when that file exists.
    QTest::newRow("only first counts") << QStringList{QStringLiteral("1"), QStringLiteral("help")} << false << true << 1
                                       << QString();
    QTest::newRow("theme, then a file") << QStringList{QStringLiteral("2"), existing} << false << true << 2 << existing;
    QTest::newRow("theme, then no file") << QStringList{QStringLiteral("2"), QStringLiteral("/tmp/無い/メール.eml")}
                                         << false << true << 2 << QString();
}

void TestShellHelpers::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, help);
    QFETCH(bool, themeGiven);
    QFETCH(int, theme);
    QFETCH(QString, file);
    const CommandLineChoice c = parseCommandLine(arguments);
    QCOMPARE(c.file, file);
    QCOMPARE(c.showHelp, help);
    QCOMPARE(c.themeGiven, themeGiven);
    QCOMPARE(c.theme, theme);
}

void TestShellHelpers::imageSets_data()
{
    using S = ScreenDensity::ImageSet;
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("buttonBar");
    QTest::addColumn<int>("others");
    // The button bar uses Small up to 120 dpi, Medium from 121 to 191 and Large from 192; the
    // other bars stop at Medium.
    QTest::newRow("96") << 96 << int(S::Small) << int(S::Small);
    QTest::newRow("120 is still small") << 120 << int(S::Small) << int(S::Small);
    QTest::newRow("121") << 121 << int(S::Medium) << int(S::Medium);
    QTest::newRow("144") << 144 << int(S::Medium) << int(S::Medium);
    QTest::newRow("191") << 191 << int(S::Medium) << int(S::Medium);
    QTest::newRow("192") << 192 << int(S::Large) << int(S::Medium);
    QTest::newRow("288") << 288 << int(S::Large) << int(S::Medium);
}

void TestShellHelpers::imageSets()
{
    QFETCH(int, dpi);
    QFETCH(int, buttonBar);
    QFETCH(int, others);
    const ScreenDensity::ImageSets sets = ScreenDensity::imageSetsFor(dpi);
    QCOMPARE(int(sets.buttonBar), buttonBar);
    QCOMPARE(int(sets.fileBrowserBar), others);
    QCOMPARE(int(sets.passwordButton), others);
}

void TestShellHelpers::statusBarAndSplitterFollowDensity_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("panel0");
    QTest::addColumn<int>("panel1");
    QTest::addColumn<int>("splitter");
    // The expected values are 140, 50 and 5 at 96 dpi, scaled by dpi/96 and rounded: 120 dpi gives
    // 1.25, so 175, 63 and 6.
    QTest::newRow("96") << 96 << 140 << 50 << 5;
    QTest::newRow("120") << 120 << 175 << 63 << 6; // 62.5 and 6.25 rounded
    QTest::newRow("144") << 144 << 210 << 75 << 8; // 7.5 rounds up
    QTest::newRow("192") << 192 << 280 << 100 << 10;
}

void TestShellHelpers::statusBarAndSplitterFollowDensity()
{
    QFETCH(int, dpi);
    QFETCH(int, panel0);
    QFETCH(int, panel1);
    QFETCH(int, splitter);
    QCOMPARE(ScreenDensity::statusPanel0Width(dpi), panel0);
    QCOMPARE(ScreenDensity::statusPanel1Width(dpi), panel1);
    QCOMPARE(ScreenDensity::splitterHeight(dpi), splitter);
    // The threshold is truncated, not rounded: 100 at 120 dpi gives 125.
    QCOMPARE(ScreenDensity::scaledThreshold(100, dpi / 96.0), int(100 * (dpi / 96.0)));
}

void TestShellHelpers::textListFiles()
{
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("/$RNK_Name.Txt");
    // An empty string is saved as an empty line and comes back as one.
    QVERIFY(ListFiles::saveUtf8(path, {QStringLiteral("月次"), QString(), QStringLiteral("a,b")}));
    // Saved files begin with the UTF-8 byte order mark and end each line with a line feed.
    QCOMPARE(TestEnvironment::readFile(path), QByteArray("\xEF\xBB\xBF") + QStringLiteral("月次\n\na,b\n").toUtf8());
    QCOMPARE(ListFiles::loadUtf8(path), (QStringList{QStringLiteral("月次"), QString(), QStringLiteral("a,b")}));

    // Files written on Windows: CRLF, no final line break.
    TestEnvironment::writeFile(path, QStringLiteral("一\r\n二").toUtf8());
    QCOMPARE(ListFiles::loadUtf8(path), (QStringList{QStringLiteral("一"), QStringLiteral("二")}));
    // A missing file reads as an empty list, and a path in a missing folder saves as false.
    QVERIFY(ListFiles::loadUtf8(env.root() + QStringLiteral("/missing.txt")).isEmpty());
    QVERIFY(!ListFiles::saveUtf8(env.root() + QStringLiteral("/no/such/dir/x.txt"), {QStringLiteral("x")}));
}

void TestShellHelpers::formTitleFile()
{
    TestEnvironment env;
    QVERIFY(ListFiles::writeFormTitle(env.root(), QStringLiteral("Tallowin 管理 - [/data/mail.fdb]")));
    QCOMPARE(ListFiles::readFormTitle(env.root()), QStringLiteral("Tallowin 管理 - [/data/mail.fdb]"));
    // Reading trims the spaces and the CRLF around the stored title.
    TestEnvironment::writeFile(env.root() + QStringLiteral("/$FormTitle.txt"), "  Tallowin 管理 \r\n");
    QCOMPARE(ListFiles::readFormTitle(env.root()), QStringLiteral("Tallowin 管理"));
}

void TestShellHelpers::colourValues()
{
    QCOMPARE(colorBoxEntries().first().name, QStringLiteral("黒"));
    // Named in Japanese like the rest of the window.
    for (const ColorBoxEntry& e : colorBoxEntries())
        QVERIFY2(!e.name.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(e.name));
    // Stored values keep red in the lowest byte and blue in the highest, so pure red is stored as
    // 0x0000FF.
    QCOMPARE(colorToStoredValue(Qt::black), 0);
    QCOMPARE(colorToStoredValue(QColor(255, 0, 0)), 0x0000FF);
    QCOMPARE(colorToStoredValue(QColor(0, 0, 255)), 0xFF0000);
    // Each table colour comes back unchanged after conversion to a stored value and back.
    for (const ColorBoxEntry& e : colorBoxEntries())
        QCOMPARE(colorFromStoredValue(colorToStoredValue(e.color)), e.color);
}

void TestShellHelpers::versionLine()
{
    // Four dot-separated numbers follow the label, with nothing after them.
    QVERIFY(QRegularExpression(QStringLiteral("^バージョン: \\d+\\.\\d+\\.\\d+\\.\\d+$"))
                .match(AppInfo::versionLine())
                .hasMatch());
    QCOMPARE(AppInfo::aboutNote().split(u'\n').size(), 3);
    QVERIFY(!AppInfo::operatingSystemLine().isEmpty());
}

QTEST_GUILESS_MAIN(TestShellHelpers)
#include "tst_ShellHelpers.moc"
