#include "admin/ui/BackupController.h"
#include "admin/ui/TDBSetFrm.h"
#include "app/ui/HelpWindow.h"
#include "app/ui/QtTranslations.h"
#include "app/ui/Subsystems.h"
#include "app/ui/Themes.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/TDBSelectFrm.h"
#include "base/TextContrast.h"
#include "frame/ui/MainActions.h"
#include "sender/ui/SenderController.h"
#include "settings/IniFile.h"
#include "support/Controls.h"
#include "support/GuiTest.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

namespace {

// WCAG's contrast ratio (checked against WCAG's own figures in
// tst_TextContrast): 4.5 is the minimum for text.
double contrast(const QColor& a, const QColor& b)
{
    return TextContrast::ratio(a, b);
}

} // namespace

// The five looks: readable text in each, Qt's own styles underneath, the
// system look restored, and the text pane's colour in the dark look.
class TestThemes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void cleanup();
    void textIsReadable_data();
    void textIsReadable();
    void stylesUnderneath();
    void ownColoursAreReadable_data();
    void ownColoursAreReadable();
    void darkLookIgnoresTheStoredBlack();
    void radioMarksStandOutInTheDarkLook();
    void storedThemeAfterRestart();
    void qtSpeaksJapanese();
    void firstStartFitsTheScreen();
    void helpOpensFromBothActionsAndFindsAKeyword();
    void fontBarOnSelectionAndPane();
    void fontBarChangesOnlyWhatChangedInTheBody();
};

void TestThemes::cleanup()
{
    Themes::apply(*qApp, 0);
}

void TestThemes::textIsReadable_data()
{
    QTest::addColumn<int>("theme");
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(Themes::styleName(n))) << n;
}

void TestThemes::textIsReadable()
{
    QFETCH(int, theme);
    const QPalette p = Themes::palette(theme);
    const QList<std::pair<QPalette::ColorRole, QPalette::ColorRole>> pairs{
        {QPalette::WindowText, QPalette::Window},
        {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::Link, QPalette::Base}};
    for (const auto& [fore, back] : pairs)
        for (const auto group : {QPalette::Active, QPalette::Inactive})
            QVERIFY2(contrast(p.color(group, fore), p.color(group, back)) >= 4.5,
                     qPrintable(QStringLiteral("role %1 on %2: %3")
                                    .arg(fore)
                                    .arg(back)
                                    .arg(contrast(p.color(group, fore), p.color(group, back)))));
    // Disabled and placeholder text is dimmer, never invisible.
    QVERIFY(contrast(p.color(QPalette::Disabled, QPalette::WindowText), p.color(QPalette::Disabled, QPalette::Window))
            >= 3.0);
    QVERIFY(contrast(p.color(QPalette::Disabled, QPalette::ButtonText), p.color(QPalette::Disabled, QPalette::Button))
            >= 3.0);
    QVERIFY(contrast(p.color(QPalette::Active, QPalette::PlaceholderText), p.color(QPalette::Active, QPalette::Base))
            >= 3.0);
}

// The colours the program sets itself, on each look: the search dialog's
// wildcard hint and the setup dialog's notes.
void TestThemes::ownColoursAreReadable_data()
{
    QTest::addColumn<int>("theme");
    for (int n = 0; n <= 4; ++n)
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TestThemes::ownColoursAreReadable()
{
    QFETCH(int, theme);
    Themes::apply(*qApp, theme);
    TestEnvironment env;
    RecordingPrompt prompt;
    TDBSelectFrm search(prompt, env.root(), 1.0, 0);
    TDBSetFrm setup(theme);
    QList<QLabel*> labels = search.findChildren<QLabel*>(QStringLiteral("WildcardHint"));
    QCOMPARE(labels.size(), 2); // under each pattern box
    labels << control<QLabel>(setup, "Note1") << control<QLabel>(setup, "Note2");
    for (QLabel* label : labels) {
        const QColor text = label->palette().color(QPalette::WindowText);
        const QColor ground = label->palette().color(QPalette::Window);
        QVERIFY2(contrast(text, ground) >= 4.5,
                 qPrintable(QStringLiteral("%1: %2 on %3 is %4")
                                .arg(label->objectName(), text.name(), ground.name())
                                .arg(contrast(text, ground))));
    }
}

void TestThemes::stylesUnderneath()
{
    const QString original = qApp->style()->name();
    const QColor originalWindow = qApp->palette().color(QPalette::Window);
    Themes::apply(*qApp, 2);
    // With our style sheet Qt wraps the style, so the palette tells.
    QCOMPARE(qApp->palette().color(QPalette::Window), Themes::palette(2).color(QPalette::Window));
    QVERIFY(!qApp->styleSheet().isEmpty());
    Themes::apply(*qApp, 4);
    QCOMPARE(qApp->style()->name(), QStringLiteral("windows"));
    Themes::apply(*qApp, 7); // outside 0-4: nothing changes
    QCOMPARE(qApp->style()->name(), QStringLiteral("windows"));
    Themes::apply(*qApp, 0);
    QCOMPARE(qApp->style()->name(), original);
    QCOMPARE(qApp->palette().color(QPalette::Window), originalWindow);
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestThemes::darkLookIgnoresTheStoredBlack()
{
    TestEnvironment env;
    RecordingPrompt prompt;
    TestEnvironment::writeFile(env.folders().individual + QStringLiteral("/tallowin.ini"),
                               "[Condition]\nFontColor=0\nTheme=2\n");
    auto w = makeTestWindow(env, prompt);
    QCOMPARE(w->appliedTheme(), 2);
    const QPalette pane = w->textPane()->palette();
    QVERIFY(contrast(pane.color(QPalette::Text), pane.color(QPalette::Base)) >= 4.5);
    // The colour box belongs to the system look: hidden and disabled here.
    QVERIFY(!w->findChild<QComboBox*>(QStringLiteral("ColorBox"))->isEnabled());
    QVERIFY(w->close());
}

// WCAG asks 3:1 of the parts of a control one must see: a radio button's
// circle, ticked or not, against the ground it is drawn on. The dark look's
// were shades of its ground (the light looks keep Fusion's own).
void TestThemes::radioMarksStandOutInTheDarkLook()
{
    for (const int theme : {2}) {
        Themes::apply(*qApp, theme);
        QWidget ground;
        auto* layout = new QHBoxLayout(&ground);
        auto* off = new QRadioButton(QStringLiteral("and 接続"));
        auto* on = new QRadioButton(QStringLiteral("or 接続"));
        on->setChecked(true);
        layout->addWidget(on);
        layout->addWidget(off);
        ground.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ground));
        for (QRadioButton* button : {on, off}) {
            const QImage image = button->grab().toImage();
            const QColor back = button->palette().color(QPalette::Window);
            double best = 1;
            const int markWidth = qMin(
                image.width(),
                button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) * int(image.devicePixelRatio()) + 4);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < markWidth; ++x)
                    best = qMax(best, contrast(image.pixelColor(x, y), back));
            }
            QVERIFY2(best >= 3.0,
                     qPrintable(QStringLiteral("theme %1, %2: %3")
                                    .arg(theme)
                                    .arg(button->isChecked() ? QStringLiteral("on") : QStringLiteral("off"))
                                    .arg(best)));
        }
    }
    Themes::apply(*qApp, 0);
}

void TestThemes::storedThemeAfterRestart()
{
    TestEnvironment env;
    RecordingPrompt prompt;
    {
        auto w = makeTestWindow(env, prompt);
        prompt.answers = {Prompt::Answer::Yes};
        w->actions()->Theme.at(3)->trigger();
        QVERIFY(w->restartRequested());
    }
    // The program started again reads the theme it stored.
    auto again = makeTestWindow(env, prompt);
    QCOMPARE(again->appliedTheme(), 3);
    QVERIFY(again->actions()->Theme.at(3)->isChecked());
    QCOMPARE(qApp->palette().color(QPalette::Highlight), Themes::palette(3).color(QPalette::Highlight));
    QVERIFY(again->close());
}

void TestThemes::qtSpeaksJapanese()
{
    QVERIFY(installQtTranslations(*qApp));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:"));
    QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") != QStringLiteral("File &name:"));
    // The texts Qt's own translation misses: the type column of the file
    // dialog and of the backup's folder browser.
    QFileIconProvider icons;
    QCOMPARE(icons.type(QFileInfo(QDir::tempPath())), QStringLiteral("フォルダー"));
    QCOMPARE(QCoreApplication::translate("QSidebar", "Remove"), QStringLiteral("削除"));
    // A text nobody translates stays as it is.
    QCOMPARE(QCoreApplication::translate("QSidebar", "no such text"), QStringLiteral("no such text"));
}

// The first start: a window that fits the screen, centred, whose "書誌情報"
// tab shows all eight fields without scrolling.
void TestThemes::firstStartFitsTheScreen()
{
    TestEnvironment env;
    RecordingPrompt prompt;
    auto w = makeTestWindow(env, prompt);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    const QRect desktop = w->screen()->availableGeometry();
    QVERIFY(desktop.contains(w->geometry()));
    QVERIFY(qAbs(w->frameGeometry().center().x() - desktop.center().x()) <= 20); // centred, give or take a frame
    QVERIFY(w->width() > 640);
    w->showPage(TFrmQuillet::HeaderPage);
    QWidget* last = w->headerField(7);
    QTRY_VERIFY(!last->visibleRegion().isEmpty());
    QCOMPARE(last->visibleRegion().boundingRect().height(), last->height());
    QVERIFY(w->close());
}

void TestThemes::helpOpensFromBothActionsAndFindsAKeyword()
{
    TestEnvironment env;
    RecordingPrompt prompt;
    // Without the help files the window says so.
    {
        auto w = makeTestWindow(env, prompt);
        w->actions()->Hcontents->trigger();
        QCOMPARE(prompt.errors.size(), 1);
        QVERIFY(prompt.errors.first().startsWith(QStringLiteral("ヘルプファイルを開けません")));
        QVERIFY(w->close());
    }
    // The help the build made, beside the program.
    const QString built = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/help");
    QDir().mkpath(env.programFolder() + QStringLiteral("/help"));
    for (const QString& name : {QStringLiteral("tallowin.qhc"), QStringLiteral("tallowin.qch")})
        QVERIFY(QFile::copy(built + u'/' + name, env.programFolder() + QStringLiteral("/help/") + name));
    prompt = RecordingPrompt();
    auto w = makeTestWindow(env, prompt);
    w->setGeometry(100, 80, 1000, 700);
    w->show();
    w->actions()->Hcontents->trigger();
    auto* help = w->findChild<HelpWindow*>(QStringLiteral("HelpWindow"));
    QVERIFY(help);
    QVERIFY(prompt.errors.isEmpty());
    QVERIFY(help->isVisible());
    // Over the main window's middle.
    const QPoint offset = help->frameGeometry().center() - w->frameGeometry().center();
    QVERIFY2(offset.manhattanLength() < 40, qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
    const QTabWidget* navigation = control<QTabWidget>(help, "HelpNavigation");
    QCOMPARE(navigation->tabText(navigation->currentIndex()), QStringLiteral("目次"));
    QTRY_VERIFY(help->currentText().contains(QStringLiteral("Tallowin 管理は")));
    // A link between help pages opens in the help window.
    auto* page = help->findChild<QTextBrowser*>();
    QVERIFY(page);
    Q_EMIT page->anchorClicked(QUrl(QStringLiteral("search.html")));
    QCOMPARE(help->currentPage().fileName(), QStringLiteral("search.html"));
    QCOMPARE(help->currentPage().scheme(), QStringLiteral("qthelp"));
    w->actions()->Hkeyword->trigger();
    QCOMPARE(navigation->tabText(navigation->currentIndex()), QStringLiteral("キーワード"));
    QVERIFY(help->findKeyword(QStringLiteral("DB検索")));
    QCOMPARE(help->currentPage().fileName(), QStringLiteral("search.html"));
    QVERIFY(help->currentText().contains(QStringLiteral("受信日の範囲")));
    QVERIFY(help->findKeyword(QStringLiteral("SMTP")));
    QCOMPARE(help->currentPage().fileName(), QStringLiteral("sender.html"));
    QVERIFY(!help->findKeyword(QStringLiteral("存在しない語")));
    QVERIFY(w->close());
}

void TestThemes::fontBarOnSelectionAndPane()
{
    TestEnvironment env;
    RecordingPrompt prompt;
    auto w = makeTestWindow(env, prompt);
    w->show();
    QTextEdit* pane = w->textPane();
    pane->setPlainText(QStringLiteral("選択した語 と 残り"));
    auto* sizes = w->findChild<QComboBox*>(QStringLiteral("FontSizeBox"));
    const int paneSize = pane->font().pointSize();
    // With a selection, only the selection changes.
    QTextCursor cursor = pane->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    pane->setTextCursor(cursor);
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("20"))); // picked from the list
    QCOMPARE(pane->textCursor().charFormat().fontPointSize(), 20.0);
    QCOMPARE(pane->font().pointSize(), paneSize);
    // Without one, the pane's own font, which is what close stores.
    cursor.clearSelection();
    pane->setTextCursor(cursor);
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("14"))); // picked from the list
    QCOMPARE(pane->font().pointSize(), 14);
    // A typed size applies when finished, not keystroke by keystroke.
    sizes->lineEdit()->clear();
    QTest::keyClicks(sizes->lineEdit(), QStringLiteral("11"));
    QCOMPARE(pane->font().pointSize(), 14);
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    QCOMPARE(pane->font().pointSize(), 11);
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("14"))); // picked from the list
    QVERIFY(w->close());
    IniFile ini;
    QVERIFY(ini.load(w->state.IniFilePath));
    QCOMPARE(ini.readInteger(QStringLiteral("Condition"), QStringLiteral("FontSize"), -1), 14);
}

// The sender's body holds runs of their own sizes and colours: a new font
// name keeps both, a new size keeps the colours, a new colour the sizes.
void TestThemes::fontBarChangesOnlyWhatChangedInTheBody()
{
    TestEnvironment env;
    RecordingPrompt prompt;
    auto w = makeTestWindow(env, prompt);
    attachSubsystems(*w, {std::make_unique<RecordingShell>()});
    w->show();
    w->actions()->MLSender->trigger();
    auto* body = control<QTextEdit>(w, "BodyEditor");
    body->clear();
    QTextCursor cursor(body->document());
    QTextCharFormat red;
    red.setFontPointSize(12);
    red.setForeground(QColor(Qt::red));
    QTextCharFormat blue;
    blue.setFontPointSize(20);
    blue.setForeground(QColor(Qt::blue));
    cursor.insertText(QStringLiteral("赤い"), red);
    cursor.insertText(QStringLiteral("青い"), blue);
    const auto formatAt = [body](int position) {
        QTextCursor c(body->document());
        c.setPosition(position + 1);
        return c.charFormat();
    };
    const auto selectAll = [body] {
        QTextCursor all(body->document());
        all.select(QTextCursor::Document);
        body->setTextCursor(all);
    };
    selectAll();
    auto* names = control<QFontComboBox>(w, "FontNameBox");
    names->setCurrentFont(QFont(QStringLiteral("Noto Sans CJK JP")));
    names->setCurrentFont(QFont(QStringLiteral("Noto Serif CJK JP")));
    QCOMPARE(formatAt(0).fontPointSize(), 12.0);
    QCOMPARE(formatAt(2).fontPointSize(), 20.0);
    QCOMPARE(formatAt(0).foreground().color(), QColor(Qt::red));
    QCOMPARE(formatAt(2).foreground().color(), QColor(Qt::blue));
    selectAll();
    auto* sizes = control<QComboBox>(w, "FontSizeBox");
    sizes->setCurrentIndex(sizes->findText(QStringLiteral("16")));
    QCOMPARE(formatAt(0).fontPointSize(), 16.0);
    QCOMPARE(formatAt(2).fontPointSize(), 16.0);
    QCOMPARE(formatAt(0).foreground().color(), QColor(Qt::red));
    QCOMPARE(formatAt(2).foreground().color(), QColor(Qt::blue));
    const QStringList families = formatAt(2).fontFamilies().toStringList();
    selectAll();
    auto* colours = control<QComboBox>(w, "ColorBox");
    colours->setCurrentIndex(colours->findText(QStringLiteral("緑")));
    QCOMPARE(formatAt(0).foreground().color(), QColor(0, 128, 0));
    QCOMPARE(formatAt(2).fontPointSize(), 16.0);
    QCOMPARE(formatAt(2).fontFamilies().toStringList(), families);
    QVERIFY(w->close());
}

TALLOWIN_GUI_TEST_MAIN(TestThemes)
#include "tst_Themes.moc"
