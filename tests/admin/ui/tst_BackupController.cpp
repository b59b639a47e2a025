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
#include <QPushButton>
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

private:
    QStringList listed(QListWidget* list) const { return captions(list); }

    std::unique_ptr<TestEnvironment> m_env;
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    ArchiveController* m_archive = nullptr;
    BackupController* m_backup = nullptr;
    QString m_source;
    QString m_target;
};

void TestBackupController::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompt = RecordingPrompt();
    const QString db = m_env->root() + QStringLiteral("/db/archive.fdb");
    QDir().mkpath(QFileInfo(db).absolutePath());
    QCOMPARE(createArchive(ArchiveTarget{QString(), db}), QString());
    TestEnvironment::writeFile(m_env->folders().individual + QStringLiteral("/tallowin.ini"),
                               QStringLiteral("[MailDB]\nServer=\nDBPath=%1\n").arg(db).toUtf8());
    m_source = m_env->root() + QStringLiteral("/source");
    m_target = m_env->root() + QStringLiteral("/target");
    QDir().mkpath(m_source);
    QDir().mkpath(m_target);
    TestEnvironment::writeFile(m_source + QStringLiteral("/mail.fdb"), "mail");
    TestEnvironment::writeFile(m_source + QStringLiteral("/old.gdb"), "old");
    TestEnvironment::writeFile(m_source + QStringLiteral("/.hidden"), "h");
    m_window = makeTestWindow(*m_env, m_prompt);
    const Subsystems s = attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_archive = s.archive;
    m_backup = s.backup;
    m_window->show();
}

void TestBackupController::cleanup()
{
    m_window->close();
    m_window.reset();
    m_env.reset();
}

void TestBackupController::entersBackupModeAndClosesTheList()
{
    MainActions* a = m_window->actions();
    a->DBConnect->trigger();
    QVERIFY(m_archive->database().isListOpen());
    a->DBBackup->trigger();
    QVERIFY(a->DBBackup->isChecked());
    QCOMPARE(m_window->upperPaneMode(), MainFrame::UpperPaneMode::Backup);
    QVERIFY(m_window->isPageVisible(MainFrame::DBFilePage));
    QCOMPARE(m_window->currentPage(), int(MainFrame::DBFilePage));
    QVERIFY(!m_archive->database().isListOpen());
    QVERIFY(m_backup->BeforeList->isVisible());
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
    m_backup->browser().browse(m_source);
    QCOMPARE(m_backup->browser().names(), (QStringList{".hidden", "mail.fdb", "old.gdb"}));
    QVERIFY(m_backup->FileSetA->isEnabled());
    m_backup->FileSetA->click();
    QCOMPARE(listed(m_backup->BeforeList), (QStringList{"mail.fdb", "old.gdb"})); // the hidden file is left out
    QVERIFY(m_backup->RunButton->isEnabled());
    m_backup->BackupFolder->setText(m_target);
    QTest::keyClick(m_backup->BackupFolder, Qt::Key_Space);
    QTest::keyClick(m_backup->BackupFolder, Qt::Key_Backspace);
    QCOMPARE(m_window->settings().buPath, m_target);
    m_backup->ChkBx8->setChecked(true);
    m_backup->ChkBx9->setChecked(true);
    m_backup->LabelBox->setEditText(QStringLiteral("【完了】"));
    m_backup->DatePicker->setDate(QDate(2024, 1, 5));
    m_backup->RunButton->click();
    QCOMPARE(listed(m_backup->AfterList), (QStringList{"【完了】_mail_20240105.fdb", "【完了】_old_20240105.gdb"}));
    QCOMPARE(listed(m_backup->BeforeList), QStringList());
    QCOMPARE(m_window->statusText(2), QStringLiteral("【2/2件】　処理しました"));
    QCOMPARE(TestEnvironment::readFile(m_target + QStringLiteral("/【完了】_mail_20240105.fdb")), QByteArray("mail"));
    QVERIFY(m_backup->DoneButton->isEnabled());
    QVERIFY(!m_backup->FileSetA->isEnabled()); // a pass ends with "完了"
    m_backup->DoneButton->click();
    QCOMPARE(m_backup->AfterList->count(), 0);
    QCOMPARE(m_backup->browser().count(), 0);
    QVERIFY(!m_backup->DoneButton->isEnabled());
}

void TestBackupController::individualSelectionSaysWhy()
{
    m_window->actions()->DBBackup->trigger();
    m_backup->browser().browse(m_source);
    m_backup->browser().selectFile(QStringLiteral(".hidden"));
    m_backup->FileSetS->click();
    QCOMPARE(m_window->statusText(2), QStringLiteral("非表示ファイル"));
    m_backup->browser().selectFile(QStringLiteral("mail.fdb"));
    m_backup->FileSetS->click();
    QCOMPARE(m_window->statusText(2), QStringLiteral("選択されました"));
    m_backup->FileSetS->click();
    QCOMPARE(m_window->statusText(2), QStringLiteral("すでに選択されています"));
    QCOMPARE(listed(m_backup->BeforeList), QStringList{"mail.fdb"});
}

void TestBackupController::runWithoutBackupFolderIsRefused()
{
    m_window->settings().buPath.clear();
    m_window->actions()->DBBackup->trigger();
    m_backup->browser().browse(m_source);
    m_backup->FileSetA->click();
    m_backup->RunButton->click();
    QCOMPARE(m_prompt.informations, QStringList{BackupRun::kNoBackupFolder});
    QCOMPARE(listed(m_backup->BeforeList), (QStringList{"mail.fdb", "old.gdb"}));
    QCOMPARE(m_backup->AfterList->count(), 0);
    // Nothing was written next to the root either.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/mail.fdb")));
}

void TestBackupController::separatorIsLockedWhileNamesAreListed()
{
    m_window->settings().buPath = m_target;
    m_window->actions()->DBBackup->trigger();
    m_backup->browser().browse(m_source);
    m_backup->ChkBx9->setChecked(true);
    m_backup->Separators->button(1)->click(); // hyphen
    m_backup->FileSetA->click();
    m_backup->RunButton->click();
    QCOMPARE(m_backup->AfterList->item(0)->text().count(u'-'), 1);
    m_backup->Separators->button(3)->click(); // refused while names are listed
    QVERIFY(m_backup->Separators->button(1)->isChecked());
    m_backup->DoneButton->click();
    m_backup->Separators->button(3)->click();
    QVERIFY(m_backup->Separators->button(3)->isChecked());
}

void TestBackupController::maskAndSwitchRules()
{
    m_window->actions()->DBBackup->trigger();
    m_backup->MaskText->setPlainText(QStringLiteral("*.fdb"));
    m_backup->MaskSwitch->setChecked(true);
    m_backup->browser().browse(m_source);
    QCOMPARE(m_backup->browser().names(), QStringList{"mail.fdb"});
    m_backup->MaskText->setPlainText(QStringLiteral(" ; ;"));
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("マスク設定を入力してください")});
    QCOMPARE(m_backup->MaskText->toPlainText(), QString());
    // The switches enable what they use.
    m_backup->ChkBx8->setChecked(false);
    m_backup->ChkBx9->setChecked(false);
    QVERIFY(!m_backup->LabelBox->isEnabled());
    QVERIFY(!m_backup->DatePicker->isEnabled());
    m_backup->ChkBx9->setChecked(true);
    QVERIFY(m_backup->DatePicker->isEnabled());
    QCOMPARE(m_backup->DatePicker->date(), QDate::currentDate());
    QVERIFY(!m_backup->LabelBox->isEnabled());
}

void TestBackupController::detailsViewKeepsItsColumns()
{
    m_window->actions()->DBBackup->trigger();
    m_backup->browser().browse(m_source);
    QToolButton* details = nullptr;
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
    QCOMPARE(detailList->topLevelItemCount(), m_backup->browser().count());
    // A choice in the details view is the one the commands take.
    detailList->setCurrentItem(detailList->topLevelItem(1));
    QCOMPARE(m_backup->browser().currentName(), QStringLiteral("mail.fdb"));
    detailList->setColumnWidth(0, 150);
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
    QVERIFY(!QDir::cleanPath(m_source).startsWith(QDir::homePath() + u'/') || up->isEnabled());
}

QTEST_MAIN(TestBackupController)
#include "tst_BackupController.moc"
