#include "app/ui/Subsystems.h"
#include "frame/ui/FolderBrowser.h"
#include "frame/ui/MainActions.h"
#include "settings/IniFile.h"
#include "support/Controls.h"
#include "support/GuiTest.h"

#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QtTest>

// The window on an ordinary laptop screen: each mode of the upper pane
// keeps its own height, and every page shows its main controls without
// scrolling.
class TestWindowLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void eachModeKeepsItsPaneHeight();
    void mainControlsShowAt1366x768_data();
    void mainControlsShowAt1366x768();

private:
    QSplitter* splitter() const { return control<QSplitter>(m_window, "Splitter"); }
    int paneHeight() const { return splitter()->sizes().first(); }
    void dragPaneTo(int upper)
    {
        const QList<int> sizes = splitter()->sizes();
        splitter()->setSizes({upper, sizes.at(0) + sizes.at(1) - upper});
    }

    std::unique_ptr<TestEnvironment> m_env;
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
};

void TestWindowLayout::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompt = RecordingPrompt();
    // A laptop's screen less a panel and a title bar.
    TestEnvironment::writeFile(m_env->folders().individual + QStringLiteral("/tallowin.ini"),
                               "[Window]\nLeft=0\nTop=0\nWidth=1366\nHeight=700\nPanel1Height=300\n");
    m_window = makeTestWindow(*m_env, m_prompt);
    attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The test screen may be smaller than the laptop's: the size is set here.
    m_window->resize(1366, 700);
    QCoreApplication::processEvents();
}

void TestWindowLayout::cleanup()
{
    m_window->close();
    m_window.reset();
    m_env.reset();
}

// Sizing the pane for the backup's short lists must not crush the
// recipient list, nor the message above the normal tabs; each height comes
// back with its mode, and after a restart.
void TestWindowLayout::eachModeKeepsItsPaneHeight()
{
    MainActions* a = m_window->actions();
    QCOMPARE(paneHeight(), 300);
    a->DBBackup->trigger();
    QCoreApplication::processEvents();
    QVERIFY2(paneHeight() < 300, qPrintable(QString::number(paneHeight())));
    dragPaneTo(120);
    const int backup = paneHeight();
    a->MLSender->trigger();
    QCoreApplication::processEvents();
    QVERIFY2(paneHeight() >= 200, qPrintable(QString::number(paneHeight())));
    dragPaneTo(340);
    const int sender = paneHeight();
    a->MLSender->trigger(); // back to normal
    QCoreApplication::processEvents();
    QCOMPARE(paneHeight(), 300);
    a->DBBackup->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(paneHeight(), backup);
    a->MLSender->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(paneHeight(), sender);
    // Closed in sender mode: the normal height is still the normal one.
    QVERIFY(m_window->close());
    IniFile ini;
    QVERIFY(ini.load(m_window->state.IniFilePath));
    QCOMPARE(ini.readInteger(QStringLiteral("Window"), QStringLiteral("Panel1Height"), 0), 300);
    QCOMPARE(ini.readInteger(QStringLiteral("Window"), QStringLiteral("Panel1HeightBackup"), 0), backup);
    QCOMPARE(ini.readInteger(QStringLiteral("Window"), QStringLiteral("Panel1HeightSender"), 0), sender);
    m_window = makeTestWindow(*m_env, m_prompt);
    attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_window->show();
    m_window->resize(1366, 700);
    QCoreApplication::processEvents();
    m_window->actions()->DBBackup->trigger();
    QCoreApplication::processEvents();
    QCOMPARE(paneHeight(), backup);
}

void TestWindowLayout::mainControlsShowAt1366x768_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QStringList>("controls");
    QTest::newRow("normal") << QString() << QStringList{"Edit8"};
    QTest::newRow("backup") << QStringLiteral("DBBackup")
                            << QStringList{"BeforeList", "AfterList",     "RunButton",          "BackupFolder",
                                           "FileList",   "DBCheckButton", "VerifyArchiveButton"};
    QTest::newRow("sender") << QStringLiteral("MLSender")
                            << QStringList{"RecipientList", "SenderAttachmentView", "My_MailSubjectStr", "BodyEditor",
                                           "MailerSendButton"};
}

// Whole, not cut by a scrolled area or the window's edge.
void TestWindowLayout::mainControlsShowAt1366x768()
{
    QFETCH(QString, mode);
    QFETCH(QStringList, controls);
    MainActions* a = m_window->actions();
    if (mode == QLatin1String("DBBackup"))
        a->DBBackup->trigger();
    else if (mode == QLatin1String("MLSender"))
        a->MLSender->trigger();
    else
        m_window->showPage(MainFrame::HeaderPage);
    QCoreApplication::processEvents();
    for (const QString& name : controls) {
        auto* widget = control<QWidget>(m_window, qPrintable(name));
        QTRY_VERIFY2(widget->isVisible(), qPrintable(name));
        const QRect shown = widget->visibleRegion().boundingRect();
        QVERIFY2(shown.size() == widget->size(),
                 qPrintable(QStringLiteral("%1 shows %2x%3 of %4x%5")
                                .arg(name)
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(widget->width())
                                .arg(widget->height())));
    }
}

TALLOWIN_GUI_TEST_MAIN(TestWindowLayout)
#include "tst_WindowLayout.moc"
