/*
 * Tests FolderBrowser against a temporary folder holding three files and one subfolder, built
 * afresh before each test. The browser is given the test's AppSettings and RecordingPrompt, and
 * the tests read settings fields after clicks to see what the browser stored. Its tool buttons are
 * found by tooltip or object name and clicked directly, and list changes and activations are
 * counted with signal spies.
 */
#include "frame/ui/FolderBrowser.h"
#include "settings/AppSettings.h"
#include "support/RecordingPrompt.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

// The folder browser on its own: what it lists, what it says it listed,
// and which entry a double click hands on.
class TestFolderBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test, replacing the folder, settings and browser so nothing carries over
    // between tests.
    void init();
    void listsFoldersFirstAndFilesThroughTheFilter();
    void doubleClickHandsOnTheEntry();
    void listCanBeClosedAndOpened();
    void homeGoesHome();

private:
    QToolButton* toolWithHint(const QString& hint) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    AppSettings m_settings;
    RecordingPrompt m_prompt;
    // Declared last, so it is destroyed before the settings and prompt it was constructed with.
    std::unique_ptr<FolderBrowser> m_browser;
};

void TestFolderBrowser::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char* name : {"b.fdb", "A.txt", "c.gdb"}) {
        QFile file(m_dir->filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("zfolder")));
    // Reset before the new browser is built, so a home path or view style stored by an earlier
    // test is gone.
    m_settings = AppSettings();
    m_settings.homePath = m_dir->path();
    m_browser = std::make_unique<FolderBrowser>(m_settings, m_prompt);
}

// Returns the first tool button whose tooltip equals the hint exactly, or nullptr when none does.
QToolButton* TestFolderBrowser::toolWithHint(const QString& hint) const
{
    for (QToolButton* b : m_browser->findChildren<QToolButton*>()) {
        if (b->toolTip() == hint)
            return b;
    }
    return nullptr;
}

void TestFolderBrowser::listsFoldersFirstAndFilesThroughTheFilter()
{
    QSignalSpy changed(m_browser.get(), &FolderBrowser::listChanged);
    m_browser->browse(m_dir->path());
    QCOMPARE(m_browser->currentFolder(), QFileInfo(m_dir->path()).absoluteFilePath());
    // The subfolder comes first even though "zfolder" sorts after every file name; the files
    // follow in name order.
    QCOMPARE(m_browser->names(), (QStringList{"zfolder", "A.txt", "b.fdb", "c.gdb"}));
    QCOMPARE(m_browser->fileNames(), (QStringList{"A.txt", "b.fdb", "c.gdb"}));
    // One browse emits listChanged exactly once.
    QCOMPARE(changed.count(), 1);
    // The filter chooses files only: folders stay to browse into.
    m_browser->setFileFilter([](const QString& name) { return name.endsWith(QLatin1String(".fdb")); });
    m_browser->refresh();
    // refresh applies the new filter: only the .fdb file remains among the files, and the folder
    // is still listed.
    QCOMPARE(m_browser->names(), (QStringList{"zfolder", "b.fdb"}));
    // Not a folder: nothing changes.
    m_browser->browse(m_dir->filePath(QStringLiteral("b.fdb")));
    QCOMPARE(m_browser->currentFolder(), QFileInfo(m_dir->path()).absoluteFilePath());
}

void TestFolderBrowser::doubleClickHandsOnTheEntry()
{
    m_browser->browse(m_dir->path());
    QSignalSpy activated(m_browser.get(), &FolderBrowser::fileActivated);
    auto* list = m_browser->findChild<QListWidget*>(QStringLiteral("FileList"));
    QVERIFY(list);
    QListWidgetItem* item = list->findItems(QStringLiteral("b.fdb"), Qt::MatchExactly).value(0);
    QVERIFY(item);
    // Emits the list widget's own signal rather than simulating mouse events; the browser reacts
    // to it the same way.
    Q_EMIT list->itemDoubleClicked(item);
    QCOMPARE(activated.count(), 1);
    // The signal carries the bare entry name, not a full path.
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("b.fdb"));
    QCOMPARE(m_browser->currentName(), QStringLiteral("b.fdb"));
}

void TestFolderBrowser::listCanBeClosedAndOpened()
{
    m_browser->browse(m_dir->path());
    QToolButton* onOff = toolWithHint(QStringLiteral("フォルダを開きます"));
    QVERIFY(onOff);
    QSignalSpy changed(m_browser.get(), &FolderBrowser::listChanged);
    onOff->click();
    QCOMPARE(m_browser->count(), 0);
    onOff->click();
    // The first click empties the list and the second lists all four entries again; each click
    // emits listChanged, giving two.
    QCOMPARE(m_browser->count(), 4);
    QCOMPARE(changed.count(), 2);
    // The style chosen is kept.
    toolWithHint(QStringLiteral("一覧表示"))->click();
    // The view style is written straight into the settings the browser was given.
    QCOMPARE(m_settings.viewStyleNum, 2);
}

void TestFolderBrowser::homeGoesHome()
{
    const QString sub = m_dir->filePath(QStringLiteral("zfolder"));
    m_browser->browse(sub);
    auto* home = m_browser->findChild<QToolButton*>(QStringLiteral("HomeButton"));
    QVERIFY(home);
    // The button goes to the home folder, and stores nothing.
    home->click();
    QCOMPARE(m_browser->currentFolder(), QFileInfo(m_dir->path()).absoluteFilePath());
    QCOMPARE(m_settings.homePath, m_dir->path());
    // Its menu makes the current folder the home.
    m_browser->browse(sub);
    // The home button carries exactly one menu action, the one that stores the current folder as
    // home.
    QCOMPARE(home->actions().size(), 1);
    home->actions().first()->trigger();
    // The stored home is the absolute path of the subfolder.
    QCOMPARE(m_settings.homePath, QFileInfo(sub).absoluteFilePath());
    m_browser->browse(m_dir->path());
    home->click();
    QCOMPARE(m_browser->currentFolder(), QFileInfo(sub).absoluteFilePath());
}

QTEST_MAIN(TestFolderBrowser)
#include "tst_FolderBrowser.moc"
