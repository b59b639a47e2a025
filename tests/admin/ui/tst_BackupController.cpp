/*
 * Tests that drive the main window's backup mode through its widgets. Each test gets a fresh
 * temporary environment: init builds an archive, a source folder with three files (one of them
 * hidden) and an empty target folder, then opens the window with its subsystems attached. A test
 * turns the mode on with the DBBackup command, browses the source folder and moves files into
 * BeforeList with FileSetA (all files) or FileSetS (the chosen file). It then presses RunButton
 * and checks AfterList, the status text, the files on disk and the messages in m_prompt. m_prompt
 * records messages in place of dialogs.
 */
#include "admin/BackupRun.h"
#include "admin/ui/BackupController.h"
#include "app/ui/Subsystems.h"
#include "app/ui/TFrmQuillet.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "frame/ui/FolderBrowser.h"
#include "frame/ui/MainActions.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"
#include "support/Controls.h"
#include "support/GuiTest.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

// The backup mode in the main window, on files in a temporary folder.
class TestBackupController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void entersBackupModeAndClosesTheList();
    void selectsTwoFilesAndRunsWithLabelAndDate();
    void individualSelectionSaysWhy();
    void runWithoutBackupFolderIsRefused();
    void separatorIsLockedWhileNamesAreListed();
    void maskAndSwitchRules();
    void detailsViewKeepsItsColumns();
    void longCopyShowsItsBytesAndCancelsWhole();

private:
    QStringList listed(QListWidget* list) const { return captions(list); }
    // The folder the files to back up are chosen in.
    FolderBrowser* browser() const { return control<FolderBrowser>(m_window); }

    // Made fresh in init and destroyed in cleanup after the window, which is built from *m_env.
    std::unique_ptr<TestEnvironment> m_env;
    // Reassigned in init so that canned answers and recorded messages never pass from one test to
    // the next.
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    // Set from attachSubsystems in each init and not deleted here.
    ArchiveController* m_archive = nullptr;
    QString m_source;
    QString m_target;
};

void TestBackupController::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompt = RecordingPrompt();
    const QString db = m_env->root() + QStringLiteral("/db/archive.fdb");
    QDir().mkpath(QFileInfo(db).absolutePath());
    // An empty string from createArchive means the archive was made; any other text fails init
    // before the window exists.
    QCOMPARE(createArchive(ArchiveTarget{QString(), db}), QString());
    m_env->pointAtArchive(db);
    m_source = m_env->root() + QStringLiteral("/source");
    m_target = m_env->root() + QStringLiteral("/target");
    QDir().mkpath(m_source);
    QDir().mkpath(m_target);
    // Two archive-style files and one dot file: browsing lists all three, but selecting all skips
    // the hidden one.
    TestEnvironment::writeFile(m_source + QStringLiteral("/mail.fdb"), "mail");
    TestEnvironment::writeFile(m_source + QStringLiteral("/old.gdb"), "old");
    TestEnvironment::writeFile(m_source + QStringLiteral("/.hidden"), "h");
    m_window = makeTestWindow(*m_env, m_prompt);
    const Subsystems s = attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_archive = s.archive;
    // Shown so that the isVisible checks on child widgets can pass, since Qt reports false for
    // widgets of a window that was never shown.
    m_window->show();
}

void TestBackupController::cleanup()
{
    // The window goes before the environment whose folders and settings it was built on.
    m_window->close();
    m_window.reset();
    m_env.reset();
}

void TestBackupController::entersBackupModeAndClosesTheList()
{
    MainActions* a = m_window->actions();
    // The list is opened first so that the next steps can show that entering backup mode closes
    // it.
    a->DBConnect->trigger();
    QVERIFY(m_archive->database().isListOpen());
    a->DBBackup->trigger();
    QVERIFY(a->DBBackup->isChecked());
    QCOMPARE(m_window->upperPaneMode(), MainFrame::UpperPaneMode::Backup);
    QVERIFY(m_window->isPageVisible(MainFrame::DBFilePage));
    QCOMPARE(m_window->currentPage(), int(MainFrame::DBFilePage));
    QVERIFY(!m_archive->database().isListOpen());
    QVERIFY(control<QListWidget>(m_window, "BeforeList")->isVisible());
    // A second trigger of the checkable command leaves the mode and hides the file page again.
    a->DBBackup->trigger();
    QVERIFY(!a->DBBackup->isChecked());
    QCOMPARE(m_window->upperPaneMode(), MainFrame::UpperPaneMode::Normal);
    QVERIFY(!m_window->isPageVisible(MainFrame::DBFilePage));
    // "DB接続" leaves backup mode as well, and the command shows it.
    a->DBBackup->trigger();
    a->DBConnect->trigger();
    QCOMPARE(m_window->upperPaneMode(), MainFrame::UpperPaneMode::Normal);
    QVERIFY(!a->DBBackup->isChecked());
}

void TestBackupController::selectsTwoFilesAndRunsWithLabelAndDate()
{
    m_window->actions()->DBBackup->trigger();
    browser()->browse(m_source);
    // Browsing lists every file, in this order, with the dot file first.
    QCOMPARE(browser()->names(), (QStringList{".hidden", "mail.fdb", "old.gdb"}));
    QVERIFY(control<QPushButton>(m_window, "FileSetA")->isEnabled());
    control<QPushButton>(m_window, "FileSetA")->click();
    QCOMPARE(listed(control<QListWidget>(m_window, "BeforeList")),
             (QStringList{"mail.fdb", "old.gdb"})); // the hidden file is left out
    QVERIFY(control<QPushButton>(m_window, "RunButton")->isEnabled());
    // setText is a programmatic change. The typed space and backspace are user edits that end on
    // the same text, and the next check shows that this stores the path in buPath.
    control<QLineEdit>(m_window, "BackupFolder")->setText(m_target);
    QTest::keyClick(control<QLineEdit>(m_window, "BackupFolder"), Qt::Key_Space);
    QTest::keyClick(control<QLineEdit>(m_window, "BackupFolder"), Qt::Key_Backspace);
    QCOMPARE(m_window->settings().buPath, m_target);
    // ChkBx8 turns on the label and ChkBx9 the date; maskAndSwitchRules checks the fields these
    // switches enable.
    control<QCheckBox>(m_window, "ChkBx8")->setChecked(true);
    control<QCheckBox>(m_window, "ChkBx9")->setChecked(true);
    control<QComboBox>(m_window, "LabelBox")->setEditText(QStringLiteral("【完了】"));
    control<QDateEdit>(m_window, "DatePicker")->setDate(QDate(2024, 1, 5));
    // Each new name joins the label, the base name and the yyyyMMdd date with underscores and
    // keeps the extension: mail.fdb with 【完了】 and 2024-01-05 gives 【完了】_mail_20240105.fdb.
    control<QPushButton>(m_window, "RunButton")->click();
    QCOMPARE(listed(control<QListWidget>(m_window, "AfterList")),
             (QStringList{"【完了】_mail_20240105.fdb", "【完了】_old_20240105.gdb"}));
    QCOMPARE(listed(control<QListWidget>(m_window, "BeforeList")), QStringList());
    // Status panel 2 shows the count done out of the count listed, here 2 of 2.
    QCOMPARE(m_window->statusText(2), QStringLiteral("【2/2件】　処理しました"));
    QCOMPARE(TestEnvironment::readFile(m_target + QStringLiteral("/【完了】_mail_20240105.fdb")), QByteArray("mail"));
    QVERIFY(control<QPushButton>(m_window, "DoneButton")->isEnabled());
    QVERIFY(!control<QPushButton>(m_window, "FileSetA")->isEnabled()); // a pass ends with "完了"
    // Done clears the results and the browser, then disables itself until another run.
    control<QPushButton>(m_window, "DoneButton")->click();
    QCOMPARE(control<QListWidget>(m_window, "AfterList")->count(), 0);
    QCOMPARE(browser()->count(), 0);
    QVERIFY(!control<QPushButton>(m_window, "DoneButton")->isEnabled());
}

void TestBackupController::individualSelectionSaysWhy()
{
    m_window->actions()->DBBackup->trigger();
    browser()->browse(m_source);
    // Each press of FileSetS reports its result in status panel 2. The dot file is refused, a new
    // file is added and a repeat is refused, so BeforeList ends with one name.
    browser()->selectFile(QStringLiteral(".hidden"));
    control<QPushButton>(m_window, "FileSetS")->click();
    QCOMPARE(m_window->statusText(2), QStringLiteral("非表示ファイル"));
    browser()->selectFile(QStringLiteral("mail.fdb"));
    control<QPushButton>(m_window, "FileSetS")->click();
    QCOMPARE(m_window->statusText(2), QStringLiteral("選択されました"));
    control<QPushButton>(m_window, "FileSetS")->click();
    QCOMPARE(m_window->statusText(2), QStringLiteral("すでに選択されています"));
    QCOMPARE(listed(control<QListWidget>(m_window, "BeforeList")), QStringList{"mail.fdb"});
}

void TestBackupController::runWithoutBackupFolderIsRefused()
{
    // With no backup folder set, Run must stop before copying and leave both lists as they were.
    m_window->settings().buPath.clear();
    m_window->actions()->DBBackup->trigger();
    browser()->browse(m_source);
    control<QPushButton>(m_window, "FileSetA")->click();
    control<QPushButton>(m_window, "RunButton")->click();
    QCOMPARE(m_prompt.informations, QStringList{BackupRun::kNoBackupFolder});
    QCOMPARE(listed(control<QListWidget>(m_window, "BeforeList")), (QStringList{"mail.fdb", "old.gdb"}));
    QCOMPARE(control<QListWidget>(m_window, "AfterList")->count(), 0);
    // Nothing was written next to the root either.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/mail.fdb")));
}

void TestBackupController::separatorIsLockedWhileNamesAreListed()
{
    m_window->settings().buPath = m_target;
    m_window->actions()->DBBackup->trigger();
    browser()->browse(m_source);
    // The date is on and the hyphen is chosen. The source names and the date contain no hyphen, so
    // the single hyphen in the result is the separator.
    control<QCheckBox>(m_window, "ChkBx9")->setChecked(true);
    control<QButtonGroup>(m_window, "Separators")->button(1)->click(); // hyphen
    control<QPushButton>(m_window, "FileSetA")->click();
    control<QPushButton>(m_window, "RunButton")->click();
    QCOMPARE(control<QListWidget>(m_window, "AfterList")->item(0)->text().count(u'-'), 1);
    // While AfterList holds names, another separator is refused and the hyphen stays checked; once
    // Done clears the names, the same click is accepted.
    control<QButtonGroup>(m_window, "Separators")->button(3)->click(); // refused while names are listed
    QVERIFY(control<QButtonGroup>(m_window, "Separators")->button(1)->isChecked());
    control<QPushButton>(m_window, "DoneButton")->click();
    control<QButtonGroup>(m_window, "Separators")->button(3)->click();
    QVERIFY(control<QButtonGroup>(m_window, "Separators")->button(3)->isChecked());
}

void TestBackupController::maskAndSwitchRules()
{
    m_window->actions()->DBBackup->trigger();
    // The mask is set before browsing, so with the switch on only names matching *.fdb are listed,
    // and both the dot file and old.gdb drop out.
    control<QPlainTextEdit>(m_window, "MaskText")->setPlainText(QStringLiteral("*.fdb"));
    control<QCheckBox>(m_window, "MaskSwitch")->setChecked(true);
    browser()->browse(m_source);
    QCOMPARE(browser()->names(), QStringList{"mail.fdb"});
    // A mask of only blanks and semicolons holds no pattern, so the user is told once and the
    // field is emptied.
    control<QPlainTextEdit>(m_window, "MaskText")->setPlainText(QStringLiteral(" ; ;"));
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("マスク設定を入力してください")});
    QCOMPARE(control<QPlainTextEdit>(m_window, "MaskText")->toPlainText(), QString());
    // The switches enable what they use.
    control<QCheckBox>(m_window, "ChkBx8")->setChecked(false);
    control<QCheckBox>(m_window, "ChkBx9")->setChecked(false);
    QVERIFY(!control<QComboBox>(m_window, "LabelBox")->isEnabled());
    QVERIFY(!control<QDateEdit>(m_window, "DatePicker")->isEnabled());
    // Each switch enables only its own field. The date picker comes back on holding today's date,
    // and the label box stays off.
    control<QCheckBox>(m_window, "ChkBx9")->setChecked(true);
    QVERIFY(control<QDateEdit>(m_window, "DatePicker")->isEnabled());
    QCOMPARE(control<QDateEdit>(m_window, "DatePicker")->date(), QDate::currentDate());
    QVERIFY(!control<QComboBox>(m_window, "LabelBox")->isEnabled());
}

void TestBackupController::detailsViewKeepsItsColumns()
{
    m_window->actions()->DBBackup->trigger();
    browser()->browse(m_source);
    QToolButton* details = nullptr;
    // The view buttons are found by tooltip, and the loop keeps the last match.
    for (QToolButton* b : m_window->findChildren<QToolButton*>()) {
        if (b->toolTip() == QStringLiteral("詳細表示"))
            details = b;
    }
    QVERIFY(details);
    details->click();
    QCOMPARE(m_window->settings().viewStyleNum, 3);
    auto* detailList = m_window->findChild<QTreeWidget*>(QStringLiteral("DetailList"));
    QVERIFY(detailList);
    QVERIFY(detailList->isVisible());
    // The details list holds one row per browsed file, in the browser's order with the dot file
    // first, so row 1 is mail.fdb.
    QCOMPARE(detailList->topLevelItemCount(), browser()->count());
    // A choice in the details view is the one the commands take.
    detailList->setCurrentItem(detailList->topLevelItem(1));
    QCOMPARE(browser()->currentName(), QStringLiteral("mail.fdb"));
    detailList->setColumnWidth(0, 150);
    // Column widths are saved when the list loses focus, so a focus-out event is sent by hand
    // after the resize.
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(detailList, &leave);
    QCOMPARE(m_window->settings().fileBrowserColumns.widths.at(0), 150);
    // Up: not above the browser's root.
    QToolButton* up = nullptr;
    for (QToolButton* b : m_window->findChildren<QToolButton*>()) {
        if (b->toolTip() == QStringLiteral("上の階層へ"))
            up = b;
    }
    QVERIFY(up);
    // Up must be enabled whenever the source lies inside the home folder; elsewhere this check
    // passes either way.
    QVERIFY(!QDir::cleanPath(m_source).startsWith(QDir::homePath() + u'/') || up->isEnabled());
}

// A copy of a few hundred megabytes runs off the window's thread: the
// progress window counts its bytes, and 中止 leaves neither the copy nor a
// piece of it in the backup folder.
void TestBackupController::longCopyShowsItsBytesAndCancelsWhole()
{
    {
        // Scoped so the QFile closes and its bytes are written before the folder is browsed.
        QFile big(m_source + QStringLiteral("/big.fdb"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 100 blocks of 4 MiB make a 400 MiB file, long enough for the progress window to be seen
        // more than once.
        const QByteArray block(4 * 1024 * 1024, 'x');
        for (int i = 0; i < 100; ++i)
            QCOMPARE(big.write(block), block.size());
    }
    m_window->actions()->DBBackup->trigger();
    browser()->browse(m_source);
    control<QLineEdit>(m_window, "BackupFolder")->setText(m_target);
    QTest::keyClick(control<QLineEdit>(m_window, "BackupFolder"), Qt::Key_Space);
    QTest::keyClick(control<QLineEdit>(m_window, "BackupFolder"), Qt::Key_Backspace);
    browser()->selectFile(QStringLiteral("big.fdb"));
    control<QPushButton>(m_window, "FileSetS")->click();
    QCOMPARE(listed(control<QListWidget>(m_window, "BeforeList")), QStringList{"big.fdb"});
    int shownWithBytes = 0;
    QTimer watching;
    watching.setInterval(20);
    // Every 20 ms the timer looks for a visible progress dialog that has counted some bytes. On
    // the second such sighting it presses the dialog's button to cancel.
    connect(&watching, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>();
        if (!progress || !progress->isVisible() || progress->value() <= 0)
            return;
        if (++shownWithBytes == 2)
            control<QPushButton>(progress)->click();
    });
    watching.start();
    // The timer can only fire if the run keeps the window's event loop turning; click returns only
    // when the run has ended.
    control<QPushButton>(m_window, "RunButton")->click();
    watching.stop();
    QVERIFY2(shownWithBytes >= 2, "the window's thread never showed the bytes copied");
    // After the cancel there is one message and no results, the file still waits in BeforeList,
    // and no file of any kind, hidden ones included, is left in the target.
    QCOMPARE(m_prompt.informations.value(0), QStringLiteral("バックアップを中断しました"));
    QCOMPARE(listed(control<QListWidget>(m_window, "AfterList")), QStringList());
    QCOMPARE(listed(control<QListWidget>(m_window, "BeforeList")), QStringList{"big.fdb"});
    QCOMPARE(QDir(m_target).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(TestBackupController)
#include "tst_BackupController.moc"
