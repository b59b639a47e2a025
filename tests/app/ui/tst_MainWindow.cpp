/*
 * Tests the main window in-process, checking widgets found by object name, the window's state and
 * the files it writes. Before every test, init() makes a fresh TestEnvironment of settings folders
 * and a fresh RecordingPrompt. open() then passes both to the window, along with the optional
 * compatibility layer. The prompt records every error, information and question and hands back
 * queued answers. Configuration is seeded by writing an ini file into the initial, individual or
 * common folder before open(), because construction reads it. Tests of close read the written file
 * back with IniFile, and those that depend on exposure, minimising or a deferred restart wait with
 * qWaitForWindowExposed or QTRY macros.
 */
#include "app/ui/ParameterTableView.h"
#include "app/ui/TAboutBox.h"
#include "app/ui/TFrmQuillet.h"
#include "app/ui/UiFont.h"
#include "frame/ui/MainActions.h"
#include "platform/CompatibilityLayer.h"
#include "settings/IniFile.h"
#include "settings/ListFiles.h"
#include "support/GuiTest.h"
#include "support/RecordingPrompt.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// The shell's own controls are private: tests find them by object name.
template <typename T> T* shellWidget(const QWidget& window, const char* name)
{
    // Passing the name as Latin-1 means object names here must be plain ASCII to match.
    T* widget = window.findChild<T*>(QString::fromLatin1(name));
    // qFatal aborts the whole test binary rather than failing one case, so a renamed control stops
    // every later test as well.
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// Passed as the program file to every window, and the ini paths the tests build use the same name,
// e.g. "/tallowin.ini".
const QString kProgram = QStringLiteral("tallowin");

// Captions of a menu's items, "-" for a separator, "name ▸" for a sub-menu.
QStringList captions(const QMenu* menu)
{
    // Order follows menu->actions(), so a reordered or inserted item makes the whole list
    // comparison fail, not just one entry.
    QStringList out;
    // A sub-menu's caption gets the marker appended, so the settings menu's last entry is compared
    // as its text plus " ▸".
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << a->text() + QStringLiteral(" ▸");
        else
            out << a->text();
    }
    return out;
}

// Looks the title up among the menu bar's actions by exact text, including the accelerator part
// such as "(&F)"; returns nullptr when no title matches.
QMenu* topMenu(TFrmQuillet& w, const QString& title)
{
    for (QAction* a : shellWidget<QMenuBar>(w, "MainMenu")->actions()) {
        if (a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// Reports the same layer name for every program path, so a window given this object always sees
// itself started under a compatibility layer.
class LayerSet final : public CompatibilityLayer
{
public:
    // The returned name must reappear verbatim inside the information text that
    // compatibilityLayerEndsProgram expects.
    QString layerFor(const QString&) const override { return QStringLiteral("WINXPSP3"); }
};

} // namespace

// Each slot opens its own window through open(); no window outlives a test, since each is held in
// a local unique_ptr.
class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests, so the UI font is installed before any window reads it for its
    // default font.
    void initTestCase();
    void init();
    void cleanup();

    void menusMatchTheLayout();
    void actionStartStates();
    void buttonBarAndWindowPopup();
    void tabsInOrderWithHiddenPages();
    void upperPaneModesAreExclusive();
    void statusBarMinimumSizeAndFont();
    void parameterTableShowsRowsAndDummyData();
    void readsConfigurationIntoControls();
    void closeWritesLiveValuesAndRemovesWorkFolders();
    void closeSaysWhenTheConfigurationCannotBeWritten();
    void startRemovesWhatAKilledRunLeftInTheWorkFolder();
    void closeGoesOnWhenFolderCannotBeRemoved();
    void helpArgumentStopsCreation();
    void commandLineThemeIsNotStored();
    void themeChoice();
    void aboutWindow();
    void aboutSwitchToCommonWithNoRestarts();
    void compatibilityLayerEndsProgram();
    void databaseCaptionIsWrittenForSecondStart();
    void bringToFrontRestoresMinimisedWindow();

private:
    std::unique_ptr<TFrmQuillet> open(QStringList arguments = {});

    // Recreated in init() and destroyed in cleanup(), so folders and files written by one test
    // never reach the next.
    std::unique_ptr<TestEnvironment> m_env;
    // Reset in init(), which clears recorded messages and any answers left queued by a previous
    // test.
    RecordingPrompt m_prompt;
    // Null unless a test sets it before open(); the window keeps the pointer, so whatever it
    // points to must outlive the window.
    const CompatibilityLayer* m_compat = nullptr;
};

void TestMainWindow::initTestCase()
{
    installUiFont();
}

void TestMainWindow::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompt = RecordingPrompt();
    m_compat = nullptr;
}

void TestMainWindow::cleanup()
{
    m_env.reset();
}

// The window reads settings, clears the work folder and checks arguments during construction, so
// each test must prepare files and answers before calling this.
std::unique_ptr<TFrmQuillet> TestMainWindow::open(QStringList arguments)
{
    QuilletOptions options;
    options.arguments = arguments;
    options.prompt = &m_prompt;
    options.folders = m_env->folders();
    options.programFolder = m_env->programFolder();
    options.programFile = kProgram;
    options.compatibility = m_compat;
    return std::make_unique<TFrmQuillet>(options);
}

// A directory created at the ini path makes the write on close fail. The test expects exactly one
// error naming that path, proving close reports the failure instead of ignoring it.
void TestMainWindow::closeSaysWhenTheConfigurationCannotBeWritten()
{
    // Something that is not a file stands where the configuration goes.
    const QString ini = m_env->folders().individual + QStringLiteral("/tallowin.ini");
    QDir().mkpath(ini + QStringLiteral("/blocked"));
    auto w = open();
    w->close();
    QCOMPARE(m_prompt.errors.size(), 1);
    QVERIFY(m_prompt.errors.first().startsWith(QStringLiteral("設定を保存できませんでした")));
    QVERIFY(m_prompt.errors.first().contains(ini));
}

// Both a nested file and a top-level one are planted, so the check covers recursive removal. The
// folder must still exist afterwards, emptied rather than deleted.
void TestMainWindow::startRemovesWhatAKilledRunLeftInTheWorkFolder()
{
    const QString work = m_env->folders().individual + QStringLiteral("/mail_dat");
    TestEnvironment::writeFile(work + QStringLiteral("/2nd/x1.txt"), "left by a killed run");
    TestEnvironment::writeFile(work + QStringLiteral("/dropped.eml"), "left by a killed run");
    auto w = open();
    QVERIFY(QFileInfo(work).isDir());
    QVERIFY(QDir(work).isEmpty());
}

// The comparisons cover every top-level menu and the theme sub-menu. Separators show as "-", so
// moving a separator fails here too.
void TestMainWindow::menusMatchTheLayout()
{
    auto w = open();
    QStringList titles;
    for (QAction* a : shellWidget<QMenuBar>(*w, "MainMenu")->actions())
        titles << a->text();
    QCOMPARE(titles,
             (QStringList{QStringLiteral("ファイル (&F)"), QStringLiteral("操作 (&C)"), QStringLiteral("設定 (&S)"),
                          QStringLiteral("ヘルプ (&H)")}));
    QCOMPARE(
        captions(topMenu(*w, QStringLiteral("ファイル (&F)"))),
        (QStringList{QStringLiteral("メールを開く (&O)"), QStringLiteral("メールを保存する (&M)"),
                     QStringLiteral("メールボックスの取り込み (&I)"), QStringLiteral("IMAPサーバーからアーカイブ (&A)"),
                     QStringLiteral("-"), QStringLiteral("フォントメニューバー表示 (&F)"),
                     QStringLiteral("ボタンメニューバー表示 (&B)"), QStringLiteral("-"), QStringLiteral("終了(&X)")}));
    QCOMPARE(captions(topMenu(*w, QStringLiteral("操作 (&C)"))),
             (QStringList{QStringLiteral("DB更新 (&D)"), QStringLiteral("DB接続 (&C)"), QStringLiteral("-"),
                          QStringLiteral("DB検索 (&R)"), QStringLiteral("-"), QStringLiteral("メッセージの表示 (&M)"),
                          QStringLiteral("メッセージファイルのエクスポート (&E)"), QStringLiteral("-"),
                          QStringLiteral("DBファイルのバックアップ (&B)"), QStringLiteral("-"),
                          QStringLiteral("メールの一斉送信 (&S)")}));
    QMenu* settings = topMenu(*w, QStringLiteral("設定 (&S)"));
    QCOMPARE(captions(settings),
             (QStringList{QStringLiteral("DBファイル設定(&D)"), QStringLiteral("-"), QStringLiteral("書誌情報TAB(&T)"),
                          QStringLiteral("パラメータ設定TAB(&A)"), QStringLiteral("-"),
                          QStringLiteral("アプリ・テーマ設定 (&Z) ▸")}));
    // The theme sub-menu is reached as the settings menu's last action, so another item after it
    // would make this lookup read the wrong menu.
    QCOMPARE(
        captions(settings->actions().last()->menu()),
        (QStringList{QStringLiteral("システム設定を使用する(&Z)"), QStringLiteral("ライト(&Y)"),
                     QStringLiteral("ダーク (&D)"), QStringLiteral("オーロラ(&W)"), QStringLiteral("クラシック(&X)")}));
    QCOMPARE(captions(topMenu(*w, QStringLiteral("ヘルプ (&H)"))),
             (QStringList{QStringLiteral("目次 (&I)"), QStringLiteral("キーワード(&Y)"), QStringLiteral("-"),
                          QStringLiteral("バージョン情報 (&V)")}));
}

// Actions are found by object name; QVERIFY2 prints the name, so a missing or wrongly enabled
// action is identified in the failure.
void TestMainWindow::actionStartStates()
{
    auto w = open();
    const QStringList disabled{QStringLiteral("MessageSave"),   QStringLiteral("FontBarShow"),
                               QStringLiteral("ButtonBarShow"), QStringLiteral("DBUpdate"),
                               QStringLiteral("DispMsgDat"),    QStringLiteral("ExprtMsgFile"),
                               QStringLiteral("Zoom_DecMgn"),   QStringLiteral("Zoom_IncMgn")};
    const QStringList enabled{QStringLiteral("MessageOpen"), QStringLiteral("DBConnect"), QStringLiteral("DBSelect"),
                              QStringLiteral("DBBackup"),    QStringLiteral("MLSender"),  QStringLiteral("DBFileSet"),
                              QStringLiteral("DispTAB1"),    QStringLiteral("DispTAB3"),  QStringLiteral("Hcontents"),
                              QStringLiteral("Hkeyword"),    QStringLiteral("About"),     QStringLiteral("Theme0")};
    for (const QString& name : disabled) {
        auto* a = w->findChild<QAction*>(name);
        QVERIFY2(a, qPrintable(name));
        QVERIFY2(!a->isEnabled(), qPrintable(name));
    }
    for (const QString& name : enabled) {
        auto* a = w->findChild<QAction*>(name);
        QVERIFY2(a, qPrintable(name));
        QVERIFY2(a->isEnabled(), qPrintable(name));
    }
    // Exactly one of the five theme actions is checked at start: index 0, the system-setting
    // choice, when no theme is given.
    QVERIFY(w->actions()->Theme.at(0)->isChecked());
    for (int i = 1; i < 5; ++i)
        QVERIFY(!w->actions()->Theme.at(i)->isChecked());
}

// The toolbar lists object names instead of captions, pinning both the order and which actions the
// bar carries.
void TestMainWindow::buttonBarAndWindowPopup()
{
    auto w = open();
    QStringList buttons;
    for (QAction* a : shellWidget<QToolBar>(*w, "ButtonBar")->actions())
        buttons << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    QCOMPARE(buttons,
             (QStringList{QStringLiteral("MessageOpen"), QStringLiteral("-"), QStringLiteral("DBUpdate"),
                          QStringLiteral("DBConnect"), QStringLiteral("-"), QStringLiteral("DBSelect"),
                          QStringLiteral("Zoom_DecMgn"), QStringLiteral("Zoom_IncMgn")}));
    QCOMPARE(w->actions()->Zoom_DecMgn->text(), QStringLiteral("縮小表示"));
    QCOMPARE(w->actions()->Zoom_IncMgn->text(), QStringLiteral("拡大表示"));
    QCOMPARE(shellWidget<QToolBar>(*w, "ButtonBar")->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(
        captions(shellWidget<QMenu>(*w, "WindowPopup")),
        (QStringList{QStringLiteral("テキストメッセージ印刷 (&T)"), QStringLiteral("-"),
                     QStringLiteral("フォントメニューバー表示 (&F)"), QStringLiteral("ボタンメニューバー表示 (&B)")}));
    QCOMPARE(w->actions()->EditorPrint->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
    // It opens on the text pane.
    w->show();
    // Emitting the signal by hand stands in for a right-click on the text pane, so no mouse
    // simulation is needed.
    Q_EMIT w->textPane()->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(shellWidget<QMenu>(*w, "WindowPopup")->isVisible());
    shellWidget<QMenu>(*w, "WindowPopup")->close();
    // A bar dragged out enables its show action; the action docks it back.
    w->show();
    // The emitted signal stands in for the user dragging the bar out. The show action is enabled
    // only while the bar is detached, and triggering it re-docks the bar at the top and disables
    // the action again.
    Q_EMIT shellWidget<QToolBar>(*w, "ButtonBar")->topLevelChanged(true);
    QVERIFY(w->actions()->ButtonBarShow->isEnabled());
    shellWidget<QToolBar>(*w, "ButtonBar")->hide();
    w->actions()->ButtonBarShow->trigger();
    QVERIFY(shellWidget<QToolBar>(*w, "ButtonBar")->isVisible());
    QVERIFY(!w->actions()->ButtonBarShow->isEnabled());
    QCOMPARE(w->toolBarArea(shellWidget<QToolBar>(*w, "ButtonBar")), Qt::TopToolBarArea);
    // Font bar: every size of the fixed list.
    QCOMPARE(shellWidget<QComboBox>(*w, "FontSizeBox")->count(), 16);
    QCOMPARE(shellWidget<QComboBox>(*w, "FontSizeBox")->itemText(0), QStringLiteral("8"));
    QCOMPARE(shellWidget<QComboBox>(*w, "FontSizeBox")->itemText(15), QStringLiteral("72"));
}

// The tab bar keeps all eight tabs while their pages are hidden, so indexes such as HeaderPage
// stay fixed whatever is shown.
void TestMainWindow::tabsInOrderWithHiddenPages()
{
    auto w = open();
    QStringList tabs;
    for (int i = 0; i < tabArea(*w)->count(); ++i)
        tabs << tabArea(*w)->tabText(i);
    QCOMPARE(tabs,
             (QStringList{QStringLiteral("HTML"), QStringLiteral("添付ファイルⅠ"), QStringLiteral("添付ファイルⅡ"),
                          QStringLiteral("書誌情報"), QStringLiteral("パラメータ設定"), QStringLiteral("Data"),
                          QStringLiteral("DB File処理"), QStringLiteral("Mail 送信")}));
    // No message shown yet, no optional tab chosen: every page is hidden.
    for (int i = 0; i < tabArea(*w)->count(); ++i)
        QVERIFY2(!w->isPageVisible(i), qPrintable(tabArea(*w)->tabText(i)));

    // DispTAB1 and DispTAB3 toggle independently. The second DispTAB1 trigger hides the header
    // page again, and DataPage stays hidden throughout because no message was opened.
    w->actions()->DispTAB1->trigger();
    QVERIFY(w->isPageVisible(TFrmQuillet::HeaderPage));
    w->actions()->DispTAB3->trigger();
    QVERIFY(w->isPageVisible(TFrmQuillet::ParameterPage));
    w->actions()->DispTAB1->trigger();
    QVERIFY(!w->isPageVisible(TFrmQuillet::HeaderPage));
    QVERIFY(!w->isPageVisible(TFrmQuillet::DataPage));
}

// Each mode swaps the upper stack's page and shows at most one of the DB-file and mail-send tabs.
// Normal returns to the text pane with both hidden.
void TestMainWindow::upperPaneModesAreExclusive()
{
    auto w = open();
    QCOMPARE(w->upperPaneMode(), TFrmQuillet::UpperPaneMode::Normal);
    // In normal mode the upper panel's current page is the text pane itself, which is read-only
    // and only shows a drop hint.
    QCOMPARE(w->findChild<QStackedWidget*>(QStringLiteral("Panel1"))->currentWidget(), w->textPane());
    QCOMPARE(w->textPane()->placeholderText(), QStringLiteral("ここにメッセージ(ファイル)をドロップしてください"));
    QVERIFY(w->textPane()->isReadOnly());

    w->setUpperPaneMode(TFrmQuillet::UpperPaneMode::Backup);
    QCOMPARE(w->findChild<QStackedWidget*>(QStringLiteral("Panel1"))->currentWidget()->objectName(),
             QStringLiteral("BackupPane"));
    QVERIFY(w->isPageVisible(TFrmQuillet::DBFilePage));
    QVERIFY(!w->isPageVisible(TFrmQuillet::MailSendPage));

    w->setUpperPaneMode(TFrmQuillet::UpperPaneMode::Sender);
    QCOMPARE(w->findChild<QStackedWidget*>(QStringLiteral("Panel1"))->currentWidget()->objectName(),
             QStringLiteral("SenderPane"));
    QVERIFY(!w->isPageVisible(TFrmQuillet::DBFilePage));
    QVERIFY(w->isPageVisible(TFrmQuillet::MailSendPage));

    w->setUpperPaneMode(TFrmQuillet::UpperPaneMode::Normal);
    QCOMPARE(w->findChild<QStackedWidget*>(QStringLiteral("Panel1"))->currentWidget(), w->textPane());
    QVERIFY(!w->isPageVisible(TFrmQuillet::DBFilePage));
    QVERIFY(!w->isPageVisible(TFrmQuillet::MailSendPage));
}

// The window must be exposed first so that state.CDpi holds the screen's real DPI before the
// derived sizes are checked.
void TestMainWindow::statusBarMinimumSizeAndFont()
{
    auto w = open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // CFunc is the DPI over 96, so at 96 DPI it is 1.0 and at 144 DPI it is 1.5.
    QCOMPARE(w->state.CFunc, w->state.CDpi / 96.0);
    // Panel widths scale by that factor: at 144 DPI panel 0 is 140*1.5 = 210 and panel 1 is 50*1.5
    // = 75, and the splitter handle is qRound(7.5) = 8.
    QCOMPARE(w->statusPanelWidth(0), qRound(w->state.CDpi * 140 / 96.0));
    QCOMPARE(w->statusPanelWidth(1), qRound(w->state.CDpi * 50 / 96.0));
    QVERIFY(w->statusPanelWidth(2) > 0);
    QCOMPARE(shellWidget<QSplitter>(*w, "Splitter")->handleWidth(), qRound(w->state.CDpi * 5 / 96.0));
    QCOMPARE(w->minimumSize(), QSize(404, 480));
    QCOMPARE(w->font().family(), QStringLiteral("Meiryo UI"));
    QCOMPARE(w->font().pointSize(), 9);
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallowin 管理"));
}

// The seeded ini sets ZOOM and the first mail account. Every other row falls back to the
// placeholder value, shown here for row 0.
void TestMainWindow::parameterTableShowsRowsAndDummyData()
{
    TestEnvironment::writeFile(m_env->folders().initial + QStringLiteral("/tallowin.ini"),
                               QStringLiteral("[Condition]\nZOOM=120\nMailAccount1=山田 <y@example.jp>\n").toUtf8());
    auto w = open();
    QTableWidget* grid = shellWidget<ParameterTableView>(*w, "ParameterGrid");
    // Twenty-six rows, with MailAccount1 in row 13 and MailAccount10 in row 22, so the ten
    // accounts take rows 13 through 22.
    QCOMPARE(grid->rowCount(), 26);
    QCOMPARE(grid->columnWidth(0), 150);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("ExpFileName"));
    QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("Dummy Data"));
    QCOMPARE(grid->item(7, 0)->text(), QStringLiteral("ZOOM"));
    QCOMPARE(grid->item(7, 1)->text(), QStringLiteral("120"));
    QCOMPARE(grid->item(13, 1)->text(), QStringLiteral("山田 <y@example.jp>"));
    QCOMPARE(grid->item(22, 0)->text(), QStringLiteral("MailAccount10"));
    QCOMPARE(grid->item(23, 0)->text(), QStringLiteral("SMTP_CAFile"));
    QCOMPARE(grid->item(24, 0)->text(), QStringLiteral("SearchAttachments"));
    QCOMPARE(grid->item(25, 0)->text(), QStringLiteral("SearchHasAttachment"));
    // The name column is not editable, so only the value column can change a parameter.
    QVERIFY(!(grid->item(3, 0)->flags() & Qt::ItemIsEditable));

    // Editing a value cell updates the window's parameters at once, keyed by that row's name. Row
    // 3 is GPGPath, with no explicit commit step needed.
    grid->item(3, 1)->setText(QStringLiteral("/usr/bin/gpg"));
    QCOMPARE(w->settings().parameters.value(QStringLiteral("GPGPath")), QStringLiteral("/usr/bin/gpg"));
}

// The ini is placed in the initial folder, so the window adopts that folder as its data path and
// sets the common-configuration flag.
void TestMainWindow::readsConfigurationIntoControls()
{
    TestEnvironment::writeFile(
        m_env->folders().initial + QStringLiteral("/tallowin.ini"),
        QStringLiteral("[Window]\nLeft=30\nTop=40\nWidth=700\nHeight=560\nPanel1Height=120\n"
                       "[Condition]\nTAB1_Visible=1\nTAB3_Visible=0\nFontName=IPAGothic\nFontSize=14\nFontColor=255\n"
                       "[MailDB]\nServer=db.example.jp\nDBPath=/data/mail.fdb\n")
            .toUtf8());
    auto w = open();
    QCOMPARE(w->state.MyAppDataPath, m_env->folders().initial);
    QCOMPARE(w->state.IniFilePath, m_env->folders().initial + QStringLiteral("/tallowin.ini"));
    QVERIFY(w->state.common_ConfigFlg);
    QCOMPARE(w->state.Ldb_Host1, QStringLiteral("db.example.jp"));
    QCOMPARE(w->state.Ldb_Path1, QStringLiteral("/data/mail.fdb"));
    // Left and Top are seeded but only the size is compared, since window placement may be changed
    // by the platform.
    QCOMPARE(w->size(), QSize(700, 560));
    QVERIFY(w->actions()->DispTAB1->isChecked());
    QVERIFY(w->isPageVisible(TFrmQuillet::HeaderPage));
    QVERIFY(!w->isPageVisible(TFrmQuillet::ParameterPage));
    QCOMPARE(w->textPane()->font().family(), QStringLiteral("IPAGothic"));
    QCOMPARE(w->textPane()->font().pointSize(), 14);
    QCOMPARE(shellWidget<QComboBox>(*w, "FontSizeBox")->currentText(), QStringLiteral("14"));
    QCOMPARE(shellWidget<QComboBox>(*w, "ColorBox")->currentText(), QStringLiteral("赤"));
    // The work folder and the SMTP pass-code file are created in the adopted data folder during
    // construction.
    QVERIFY(QFileInfo(workFolderPath(w->state.MyAppDataPath)).isDir());
    QVERIFY(QFileInfo::exists(w->state.MyAppDataPath + QStringLiteral("/$SMTPPass_Code")));
}

// Only an individual ini exists, so that folder becomes the data path. The close writes live
// values there while leaving unknown sections such as Mine intact.
void TestMainWindow::closeWritesLiveValuesAndRemovesWorkFolders()
{
    const SettingsFolders f = m_env->folders();
    QDir().mkpath(f.individual);
    TestEnvironment::writeFile(f.individual + QStringLiteral("/tallowin.ini"),
                               "[Condition]\nHomeFlg=0\nHomePATH=/kept\n[Mine]\nKeep=1\n");
    auto w = open();
    QCOMPARE(w->state.MyAppDataPath, f.individual);
    // Files planted in the work folder and in the web-view data folder must both be gone after
    // close, with no prompt shown.
    const QString work = workFolderPath(f.individual);
    TestEnvironment::writeFile(work + QStringLiteral("/2nd/winmail.txt"), "x");
    const QString webData = webViewDataFolderPath(f.individual, kProgram);
    TestEnvironment::writeFile(webData + QStringLiteral("/EBWebView/Local State"), "{}");

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->resize(720, 600);
    w->actions()->DispTAB3->trigger();
    // Row 6 is WaitTime, so the value typed here must reach the ini as WaitTime=5.
    shellWidget<ParameterTableView>(*w, "ParameterGrid")->item(6, 1)->setText(QStringLiteral("5"));
    // State changed directly, not through a control, still reaches the ini: close writes what the
    // window holds at that moment.
    w->state.Ldb_Path1 = QStringLiteral("/data/新しい.fdb");
    // The test expects this change not to reach the ini: HomePath keeps the seeded /kept, while
    // HomeFlg is read back as true although seeded 0.
    w->settings().homePath = QStringLiteral("/changed");
    shellWidget<QComboBox>(*w, "ColorBox")->setCurrentIndex(12); // Blue
    w->storedLists().recipients = {QStringLiteral("a@example.jp")};
    QVERIFY(w->close());

    QVERIFY(!QFileInfo::exists(work));
    QVERIFY(!QFileInfo::exists(webData));
    IniFile ini;
    QVERIFY(ini.load(f.individual + QStringLiteral("/tallowin.ini")));
    QCOMPARE(ini.readInteger(QStringLiteral("Window"), QStringLiteral("Width"), 0), 720);
    QCOMPARE(ini.readInteger(QStringLiteral("Window"), QStringLiteral("Height"), 0), 600);
    QCOMPARE(ini.readBool(QStringLiteral("Condition"), QStringLiteral("TAB3_Visible"), false), true);
    QCOMPARE(ini.readString(QStringLiteral("Condition"), QStringLiteral("WaitTime"), QString()), QStringLiteral("5"));
    QCOMPARE(ini.readString(QStringLiteral("Condition"), QStringLiteral("ExpFileName"), QString()),
             QStringLiteral("Dummy Data"));
    QCOMPARE(ini.readString(QStringLiteral("MailDB"), QStringLiteral("DBPath"), QString()),
             QStringLiteral("/data/新しい.fdb"));
    // ColorBox index 12 is expected to be stored as this integer value.
    QCOMPARE(ini.readInteger(QStringLiteral("Condition"), QStringLiteral("FontColor"), -1), 0xFF0000);
    QCOMPARE(ini.readString(QStringLiteral("Condition"), QStringLiteral("FontName"), QString()),
             QStringLiteral("Meiryo UI"));
    QCOMPARE(ini.readString(QStringLiteral("Condition"), QStringLiteral("HomePath"), QString()),
             QStringLiteral("/kept"));
    QCOMPARE(ini.readBool(QStringLiteral("Condition"), QStringLiteral("HomeFlg"), false), true);
    QCOMPARE(ini.readString(QStringLiteral("Mine"), QStringLiteral("Keep"), QString()), QStringLiteral("1"));
    // After close the ADCondition section holds exactly one key, ADRS0.
    QCOMPARE(ini.keyNames(QStringLiteral("ADCondition")), QStringList{QStringLiteral("ADRS0")});
    // The recipient list is written as its own UTF-8 list file in the data folder, not inside the
    // ini.
    QCOMPARE(ListFiles::loadUtf8(f.individual + QStringLiteral("/$MailAddressList.txt")),
             QStringList{QStringLiteral("a@example.jp")});
    QVERIFY(m_prompt.everything().isEmpty());
}

// UndeletableFolder keeps the work folder from being removed. Close must still succeed, show one
// information message and write the ini.
void TestMainWindow::closeGoesOnWhenFolderCannotBeRemoved()
{
    const SettingsFolders f = m_env->folders();
    QDir().mkpath(f.individual);
    auto w = open();
    UndeletableFolder stuck(workFolderPath(f.individual));
    // Some file systems cannot make a folder undeletable; the test skips instead of passing
    // without the condition.
    if (!stuck.active())
        QSKIP("this file system cannot make a folder undeletable");
    w->state.Ldb_Path1 = QStringLiteral("/after/failure.fdb");
    QVERIFY(w->close());
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("フォルダーが残されています")});
    IniFile ini;
    QVERIFY(ini.load(f.individual + QStringLiteral("/tallowin.ini")));
    QCOMPARE(ini.readString(QStringLiteral("MailDB"), QStringLiteral("DBPath"), QString()),
             QStringLiteral("/after/failure.fdb"));
}

// The help argument stops construction after the message, so no settings are read, no work folder
// is made and nothing is written on close.
void TestMainWindow::helpArgumentStopsCreation()
{
    const SettingsFolders f = m_env->folders();
    QDir().mkpath(f.individual);
    TestEnvironment::writeFile(f.individual + QStringLiteral("/tallowin.ini"), "[MailDB]\nDBPath=/x.fdb\n");
    auto w = open({QStringLiteral("help")});
    QCOMPARE(m_prompt.informations,
             QStringList{QStringLiteral("コマンドライン引数\r\n0:Win/1:ライト/2:ダーク/3:Win10")});
    QVERIFY(w->creationStoppedForHelp());
    QVERIFY(!w->state.common_ConfigFlg);
    QVERIFY(w->state.MyAppDataPath.isEmpty());
    QVERIFY(w->state.Ldb_Path1.isEmpty());
    QVERIFY(!QFileInfo::exists(workFolderPath(f.individual)));
    QVERIFY(w->close());
    // Byte-for-byte equality shows close left the ini untouched, and the folder listing shows no
    // other file appeared.
    QCOMPARE(TestEnvironment::readFile(f.individual + QStringLiteral("/tallowin.ini")),
             QByteArray("[MailDB]\nDBPath=/x.fdb\n"));
    QCOMPARE(QDir(f.individual).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("tallowin.ini")});
}

// The stored theme is 3 and the command line asks for 2. The run applies 2, but StyleNum stays 0
// and close writes Theme=0, overwriting the stored 3.
void TestMainWindow::commandLineThemeIsNotStored()
{
    const SettingsFolders f = m_env->folders();
    QDir().mkpath(f.individual);
    TestEnvironment::writeFile(f.individual + QStringLiteral("/tallowin.ini"), "[Condition]\nTheme=3\n");
    auto w = open({QStringLiteral("2")});
    QCOMPARE(w->appliedTheme(), 2);
    QCOMPARE(w->state.StyleNum, 0);
    QVERIFY(w->actions()->Theme.at(2)->isChecked());
    // With theme 2 applied, the colour box is disabled.
    QVERIFY(!shellWidget<QComboBox>(*w, "ColorBox")->isEnabled());
    QVERIFY(w->close());
    IniFile ini;
    ini.load(f.individual + QStringLiteral("/tallowin.ini"));
    // A theme given for one run is applied, not recorded.
    QCOMPARE(ini.readInteger(QStringLiteral("Condition"), QStringLiteral("Theme"), -1), 0);
}

// Answers are queued in the prompt before each trigger, because the question is asked
// synchronously inside trigger().
void TestMainWindow::themeChoice()
{
    auto w = open();
    QList<QAction*> themes = w->actions()->Theme;
    // The running theme asks nothing.
    themes.at(0)->trigger();
    QVERIFY(m_prompt.questions.isEmpty());
    QVERIFY(themes.at(0)->isChecked());

    // Declined: the chosen item is unchecked again, the running one stays.
    m_prompt.answers = {Prompt::Answer::No};
    // Declining leaves no restart request and moves the check mark back to the running theme's
    // action.
    themes.at(2)->trigger();
    QCOMPARE(m_prompt.questions,
             QStringList{QStringLiteral("スタイル変更を有効にするために\r\nプログラムを再起動します")});
    QVERIFY(!themes.at(2)->isChecked());
    QVERIFY(themes.at(0)->isChecked());
    QVERIFY(!w->restartRequested());

    // Accepted: the window closes, stores the theme and asks for a restart.
    m_prompt.answers = {Prompt::Answer::Yes};
    // Accepting closes the window at once and stores the new theme in the ini that the window
    // itself reports through IniFilePath.
    themes.at(1)->trigger();
    QVERIFY(w->restartRequested());
    QVERIFY(!w->isVisible());
    IniFile ini;
    QVERIFY(ini.load(w->state.IniFilePath));
    QCOMPARE(ini.readInteger(QStringLiteral("Condition"), QStringLiteral("Theme"), -1), 1);
}

// The about box takes the window and reads its state, so the settings button reflects which folder
// the window is using.
void TestMainWindow::aboutWindow()
{
    auto w = open();
    TAboutBox box(*w);
    QCOMPARE(box.windowTitle(), QStringLiteral("製品バージョン"));
    QVERIFY(box.isModal());
    QCOMPARE(box.findChild<QLabel*>(QStringLiteral("ProductName"))->text(), QStringLiteral("Tallowin 管理"));
    QVERIFY(box.findChild<QLabel*>(QStringLiteral("Version"))->text().startsWith(QStringLiteral("バージョン: ")));
    QVERIFY(!box.findChild<QLabel*>(QStringLiteral("OperatingSystem"))->text().isEmpty());
    QCOMPARE(
        box.findChild<QLabel*>(QStringLiteral("Note"))->text(),
        QStringLiteral(
            "本プログラムは Firebird (アーカイブ),\nGnuPG (暗号化メール), Thunderbird (メーラー送信)\nを利用します。"));
    // No individual folder: the program runs on common settings.
    QCOMPARE(box.settingsButton()->text(), QStringLiteral("個別設定にする"));
    // The click creates the individual folder and switches the data path to it at once, with no
    // restart; close then writes the ini there.
    box.settingsButton()->click();
    QVERIFY(QFileInfo(m_env->folders().individual).isDir());
    QCOMPARE(w->state.MyAppDataPath, m_env->folders().individual);
    QCOMPARE(box.settingsButton()->text(), QStringLiteral("共通設定にする"));
    QVERIFY(!w->restartRequested());
    QVERIFY(w->close());
    QVERIFY(QFileInfo::exists(m_env->folders().individual + QStringLiteral("/tallowin.ini")));
}

// The running value differs from the common ini. After the switch the individual folder is removed
// and the common ini is left byte-identical.
void TestMainWindow::aboutSwitchToCommonWithNoRestarts()
{
    const SettingsFolders f = m_env->folders();
    QDir().mkpath(f.individual);
    TestEnvironment::writeFile(f.common + QStringLiteral("/tallowin.ini"), "[MailDB]\nDBPath=/common.fdb\n");
    auto w = open();
    w->show();
    w->state.Ldb_Path1 = QStringLiteral("/running.fdb");
    m_prompt.answers = {Prompt::Answer::No};
    {
        TAboutBox box(*w);
        QCOMPARE(box.settingsButton()->text(), QStringLiteral("共通設定にする"));
        box.settingsButton()->click();
    }
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("プログラムを再起動します")});
    // QTRY waits because the restart request and the hide happen after the click returns, through
    // the event loop.
    QTRY_VERIFY(w->restartRequested());
    QTRY_VERIFY(!w->isVisible());
    QVERIFY(!QFileInfo::exists(f.individual));
    // The running values were written nowhere: the common settings survive.
    QCOMPARE(TestEnvironment::readFile(f.common + QStringLiteral("/tallowin.ini")),
             QByteArray("[MailDB]\nDBPath=/common.fdb\n"));
}

// The layer is declared before the window, so it is destroyed after it and the pointer in m_compat
// stays valid while the window exists.
void TestMainWindow::compatibilityLayerEndsProgram()
{
    LayerSet layer;
    m_compat = &layer;
    auto w = open();
    QVERIFY(w->terminationRequested());
    QCOMPARE(m_prompt.informations,
             QStringList{QStringLiteral("互換モードWINXPSP3で起動されています\n互換モードを解除して実行してください")});
}

// The caption is applied to the title bar and also stored in the data folder, where a later start
// reads it back.
void TestMainWindow::databaseCaptionIsWrittenForSecondStart()
{
    auto w = open();
    w->setDatabaseCaption(QStringLiteral("Tallowin 管理 - /data/mail.fdb"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Tallowin 管理 - /data/mail.fdb"));
    QCOMPARE(ListFiles::readFormTitle(w->state.MyAppDataPath), QStringLiteral("Tallowin 管理 - /data/mail.fdb"));
}

// Minimising and restoring depend on the window system, so both are awaited with QTRY instead of
// checked at once.
void TestMainWindow::bringToFrontRestoresMinimisedWindow()
{
    auto w = open();
    w->showMinimized();
    QTRY_VERIFY(w->isMinimized());
    w->bringToFront();
    QTRY_VERIFY(!w->isMinimized());
    QVERIFY(w->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
