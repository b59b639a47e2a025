/*
 * Drives the archive's search dialog, message export, deletion and message saving end to end,
 * through a real main window built on a freshly created embedded archive for each test. init
 * creates the archive and the window and caches the controllers that attachSubsystems hands back.
 * Each test registers sample mail, scripts the modal search dialog through
 * SearchController::runDialog and the user's answers through RecordingPrompt, then triggers the
 * window's actions. It then checks the list model, the status panel, stored parameters, history
 * files and database row counts. The helpers read m_env and m_archive, so they only work between
 * init and cleanup.
 */
#include "app/ui/Subsystems.h"
#include "app/ui/TFrmQuillet.h"
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveTexts.h"
#include "archive/FirebirdClient.h"
#include "archive/Registration.h"
#include "archive/SearchParameters.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/ExportDeletionController.h"
#include "archive/ui/RegistrationController.h"
#include "archive/ui/SearchController.h"
#include "archive/ui/TDBListFrm.h"
#include "archive/ui/TDBSelectFrm.h"
#include "frame/ui/MainActions.h"
#include "platform/Shell.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageSummary.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"
#include "settings/ParameterTable.h"
#include "support/Controls.h"
#include "support/DocumentFixtures.h"
#include "support/GuiTest.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

// Builds one plain-text UTF-8 message whose Message-Id, sender address, day of March and body all
// carry n. The day is written as "0" followed by n, so n must be a single digit: n=3 gives "03 Mar
// 2024", which later tests rely on (20240303 in an export name). The bytes are returned unchanged
// so tests can compare an exported file byte for byte with mailBytes(n, subject).
QByteArray mailBytes(int n, const QString& subject)
{
    // CRLF line ends and the blank line before the body follow the mail header format; %1 is
    // filled three times by the first arg and %2 once by the second.
    return QStringLiteral("Message-Id: <m%1@example.jp>\r\nDate: Fri, 0%1 Mar 2024 12:03:07 +0000\r\n"
                          "From: =?UTF-8?B?5bGx55Sw?= <s%1@example.jp>\r\nTo: to@example.jp\r\nSubject: %2\r\n"
                          "Content-Type: text/plain; charset=UTF-8\r\n\r\nお見積りのご依頼 %1\r\n")
        .arg(n)
        .arg(subject)
        .toUtf8();
}

} // namespace

// The search dialog, the export, the deletion and saving the displayed
// message, in a main window on a real embedded archive.
class TestSearchExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once for the whole test binary, before init creates any archive.
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    // Per-test setup: a fresh archive, store folder, window and controllers.
    void init();
    // Tears down in the reverse order of init.
    void cleanup();
    void searchShowsMatchesThenExportAndDelete();
    void deletionAnsweredNoChangesNothing();
    void exportCancelledOrWithoutItsFile();
    void dialogOpensFromStoredInputs();
    void patternBoxesKeepTheirHistories();
    void cancelKeepsTheStoredInputs();
    void reversedDatesAreReset();
    void messageSaveSavesWhatIsDisplayed();
    void attachmentsAreSearchedOnRequest();
    void todaysMailIsInTheDefaultRange();
    void keysGoToTheListNotTheFontBar();
    void longSearchShowsProgressAndCancelsAtOnce();

private:
    // "メッセージの削除", as its menu item and shortcut reach it.
    QAction* deleteAction() const { return m_window->findChild<QAction*>(QStringLiteral("DelMsgDat")); }
    // Writes mailBytes(n, subject) to <root>/in/mail<n>.eml and returns that path.
    QString mailFile(int n, const QString& subject);
    // Registers message n in the archive the same way a displayed mail is registered.
    void registerMail(int n, const QString& subject);
    // Subjects of the rows the list model currently holds, in list order.
    QStringList listedSubjects() const;
    // Row count of a whole table, read straight from the archive's SQL connection.
    int rows(const char* table) const;
    // Opens the search dialog with inDialog standing in for the user.
    void search(const std::function<void(TDBSelectFrm&)>& inDialog);

    // Owns the temporary root folder and the settings the window is pointed at; replaced in every
    // init.
    std::unique_ptr<TestEnvironment> m_env;
    // Scripted answers to questions and file dialogs, plus a record of every question, suggestion,
    // error and information shown.
    RecordingPrompt m_prompt;
    std::unique_ptr<TFrmQuillet> m_window;
    // These controller pointers are not owned; they come from attachSubsystems and are valid only
    // while m_window lives.
    ReadingController* m_reading = nullptr;
    ArchiveController* m_archive = nullptr;
    ArchiveListController* m_list = nullptr;
    RegistrationController* m_registration = nullptr;
    SearchController* m_search = nullptr;
    // Folder set as mlStorePath, which the export and save dialogs propose by default.
    QString m_store;
};

void TestSearchExport::init()
{
    // A new environment per test, so no archive, history file or parameter carries over between
    // tests.
    m_env = std::make_unique<TestEnvironment>();
    // Resetting the prompt clears scripted answers and recordings left by the previous test.
    m_prompt = RecordingPrompt();
    const QString db = m_env->root() + QStringLiteral("/archive.fdb");
    // createArchive reports success with an empty error string, so any text here is the failure
    // message.
    QCOMPARE(createArchive(ArchiveTarget{QString(), db}), QString());
    m_store = m_env->root() + QStringLiteral("/store");
    QDir().mkpath(m_store);
    m_env->pointAtArchive(db);
    m_window = makeTestWindow(*m_env, m_prompt);
    // The trailing slash matters: suggestions are built by appending a file name to this path, for
    // example m_store + "/mail1.eml".
    m_window->settings().mlStorePath = m_store + u'/';
    // A RecordingShell is handed in so that nothing a subsystem asks the shell to do reaches the
    // real desktop.
    const Subsystems s = attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_reading = s.reading;
    m_archive = s.archive;
    m_list = s.list;
    m_search = s.search;
    m_registration = s.registration;
    // Shown so that focus, visibility and window-activation checks in the tests behave as for a
    // user.
    m_window->show();
}

void TestSearchExport::cleanup()
{
    // Closing first lets the window run its close handling, which may store settings, before it is
    // destroyed; the environment goes last because the window was built from it.
    m_window->close();
    m_window.reset();
    m_env.reset();
}

QString TestSearchExport::mailFile(int n, const QString& subject)
{
    // Files go under <root>/in, outside the store folder, so that the store folder's empty
    // listings in the export tests are not disturbed.
    const QString path = m_env->root() + QStringLiteral("/in/mail%1.eml").arg(n);
    TestEnvironment::writeFile(path, mailBytes(n, subject));
    return path;
}

void TestSearchExport::registerMail(int n, const QString& subject)
{
    QString error;
    // Parses the file without showing it in the window; on failure error holds the reason, which
    // QVERIFY2 reports.
    const auto shown = displayWithoutWindow(mailFile(n, subject), {}, &error);
    QVERIFY2(shown, qPrintable(error));
    // Registers into the same database the window's archive controller uses, so the list sees the
    // row once it is opened or refreshed.
    QVERIFY(Registration::registerMessage(m_archive->database(), Registration::inputFrom(*shown)).ok());
}

QStringList TestSearchExport::listedSubjects() const
{
    QStringList subjects;
    // FDTbl1 is the model behind the archive list; it holds whatever the last open, search or
    // refresh left in it.
    const ArchiveListModel* list = m_archive->database().FDTbl1();
    for (int r = 0; r < list->rowCount(); ++r)
        subjects << list->value(r, QStringLiteral("MESSAGE_SUBJECT"));
    return subjects;
}

int TestSearchExport::rows(const char* table) const
{
    // A raw query on the controller's own connection, so the count sees the same committed state
    // as the application.
    QSqlQuery q(m_archive->database().database());
    // The table name is spliced into the SQL text; callers pass only fixed literal names.
    q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    // count(*) always yields exactly one row, so next() is not checked.
    q.next();
    const int n = q.value(0).toInt();
    // Frees the result set before the query object goes away, so no open statement is left on the
    // connection.
    q.finish();
    return n;
}

void TestSearchExport::search(const std::function<void(TDBSelectFrm&)>& inDialog)
{
    // Every dialog script in this file ends by clicking one of its buttons: BitBtn1 searches,
    // BitBtn2 cancels, BitBtn3 closes and stores the inputs, BitBtn4 toggles the body pane.
    m_search->runDialog = inDialog;
    m_search->DBSelectExecute();
}

void TestSearchExport::searchShowsMatchesThenExportAndDelete()
{
    // Two of the three subjects contain 請求; mail 3 is dated 3 March and mail 1 is dated 1 March.
    registerMail(1, QStringLiteral("請求書のご案内"));
    registerMail(2, QStringLiteral("会議のお知らせ"));
    registerMail(3, QStringLiteral("ご請求 再送"));
    // A fixed year-wide range, so the March 2024 mail is found whatever today's date is.
    m_window->settings().parameters.setValue(QStringLiteral("FromDate"), QStringLiteral("2024/01/01"));
    m_window->settings().parameters.setValue(QStringLiteral("ToDate"), QStringLiteral("2024/12/31"));
    MainActions* a = m_window->actions();
    QVERIFY(a->DBSelect->isEnabled());

    m_search->runDialog = [](TDBSelectFrm& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("DB検索"));
        control<QComboBox>(d, "ComboBox1")->setEditText(QStringLiteral("*請求*"));
        control<QPushButton>(d, "BitBtn1")->click();
    };
    // Going through the action rather than calling search() checks that the menu command reaches
    // the dialog.
    a->DBSelect->trigger();
    // Mail 3 comes before mail 1, so the list shows the newer date first; the meeting mail is left
    // out by the *請求* pattern.
    QCOMPARE(listedSubjects(), (QStringList{"ご請求 再送", "請求書のご案内"}));
    QCOMPARE(tabArea(*m_window)->currentWidget(), m_list->listWindow());
    // The status panel and the list's caption say what the search found.
    QCOMPARE(m_window->statusText(2), QStringLiteral("2 件のメールが該当しました"));
    QCOMPARE(tabArea(*m_window)->tabText(tabArea(*m_window)->currentIndex()),
             QStringLiteral("DB List View（検索結果 2 件）"));
    // The action ends unchecked after the dialog closes.
    QVERIFY(!a->DBSelect->isChecked());
    // The subject pattern of a successful search is stored for the next dialog.
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("Subject")), QStringLiteral("*請求*"));
    for (QAction* command : {a->DispMsgDat, a->ExprtMsgFile, deleteAction()})
        QVERIFY(command->isEnabled());

    // Export the second row under the default pattern.
    m_list->listWindow()->grid()->setCurrentIndex(m_archive->database().FDTbl1()->index(1, 1));
    const QString target = m_store + QStringLiteral("/chosen.eml");
    m_prompt.saveAnswers = {target};
    a->ExprtMsgFile->trigger();
    // The expected name is built from the model's own date for that row, so the test does not
    // depend on the machine's time zone.
    const QDateTime date = m_archive->database().FDTbl1()->messageDate(1);
    QCOMPARE(m_prompt.saveSuggestions,
             QStringList{m_store + QStringLiteral("/請求書のご案内_") + date.toString(QStringLiteral("yyyyMMddHHmm"))
                         + ".eml"});
    QCOMPARE(m_prompt.saveFilters, QStringList{QStringLiteral("emlファイル (*.eml) (*.eml)")});
    // The exported file is the mail exactly as registered, not a reformatted copy.
    QCOMPARE(TestEnvironment::readFile(target), mailBytes(1, QStringLiteral("請求書のご案内")));
    QCOMPARE(m_window->statusText(2), QStringLiteral("保存完了"));
    // No work copy is left in the application data folder; the bytes went straight to the chosen
    // file.
    QVERIFY(!QFileInfo::exists(m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/mail1.eml")));
    // The default name pattern is stored once it has been used.
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("ExpFileName")),
             QStringLiteral("[Subject]_[DateTime]"));

    // Delete it: the list opens again with the same filter.
    m_prompt.answers = {Prompt::Answer::Yes};
    // Deletes the current row, mail 1, after the scripted Yes.
    deleteAction()->trigger();
    QCOMPARE(m_prompt.questions.size(), 1);
    // The question lists subject, date and sender on CRLF-separated lines, with the date in
    // yyyy/MM/dd H:mm:ss form.
    QVERIFY2(m_prompt.questions.first().startsWith(QStringLiteral("【件名】：請求書のご案内\r\n【日時】：")
                                                   + date.toString(QStringLiteral("yyyy/MM/dd H:mm:ss"))
                                                   + QStringLiteral("\r\n【送信者】：山田\r\n")),
             qPrintable(m_prompt.questions.first()));
    QVERIFY(m_prompt.questions.first().endsWith(QStringLiteral("このメールデータを削除しますか?")));
    QCOMPARE(m_prompt.defaults.first(), Prompt::Answer::No); // Enter keeps the mail
    QCOMPARE(m_window->statusText(2), QStringLiteral("メッセージデータを削除しました"));
    QCOMPARE(listedSubjects(), QStringList{"ご請求 再送"});
    // Three registered minus one deleted leaves 2 rows in both the index table and the data table.
    QCOMPARE(rows("Message_IdxTbl"), 2);
    QCOMPARE(rows("Message_DatTBL"), 2);

    // Deleting the only row left: the list is empty and its commands off.
    m_prompt.answers = {Prompt::Answer::Yes};
    // The remaining filtered row is mail 3, so the list ends up empty.
    deleteAction()->trigger();
    QCOMPARE(listedSubjects(), QStringList());
    // With nothing listed, even the search command is disabled, along with the list font command.
    for (QAction* command : {a->DBSelect, a->DispMsgDat, a->ExprtMsgFile, deleteAction(), a->SetListFontSize})
        QVERIFY2(!command->isEnabled(), qPrintable(command->objectName()));
    // Only the meeting mail, which the filter never showed, is left in the archive.
    QCOMPARE(rows("Message_IdxTbl"), 1);

    // "DB接続" closes the list and opens it whole again.
    a->DBConnect->trigger();
    a->DBConnect->trigger();
    // The unfiltered list shows the one mail left, and its tab caption uses the plain count form
    // instead of the search-result form.
    QCOMPARE(listedSubjects(), QStringList{"会議のお知らせ"});
    QCOMPARE(tabArea(*m_window)->tabText(tabArea(*m_window)->indexOf(m_list->listWindow())),
             QStringLiteral("DB List View（1 件）"));

    // A search that finds nothing says so, not "DBと接続しました".
    m_search->runDialog = [](TDBSelectFrm& d) {
        control<QComboBox>(d, "ComboBox1")->setEditText(QStringLiteral("*見つからない件名*"));
        control<QPushButton>(d, "BitBtn1")->click();
    };
    // A pattern no subject matches.
    a->DBSelect->trigger();
    QCOMPARE(listedSubjects(), QStringList());
    // The no-match message names the searched receive dates; its exact text is checked in
    // todaysMailIsInTheDefaultRange.
    QVERIFY2(m_window->statusText(2).startsWith(QStringLiteral("該当するメールはありません（受信日 ")),
             qPrintable(m_window->statusText(2)));
}

// "添付ファイルも検索" finds a word only an attached document holds, the
// status bar names the document, "添付あり" leaves out mail without one,
// and both switches come back ticked next time.
void TestSearchExport::attachmentsAreSearchedOnRequest()
{
    // A control mail whose body and headers lack the search word.
    registerMail(1, QStringLiteral("本文だけ"));
    // A multipart mail whose only occurrence of 秘密保持 is inside a base64-encoded .docx part, so
    // only a search that reads attachments can find it.
    const QByteArray withDocx
        = "Message-ID: <docx@example.jp>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\nFrom: a@example.jp\r\n"
          "Subject: contract\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
          "--b\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n--b\r\n"
          "Content-Type: application/octet-stream; name=nda.docx\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        + DocumentFixtures::docx(QStringLiteral("秘密保持契約")).toBase64() + "\r\n--b--\r\n";
    TestEnvironment::writeFile(m_env->root() + QStringLiteral("/in/docx.eml"), withDocx);
    QString error;
    // Parsed and registered exactly as registerMail does, but from hand-built bytes.
    const auto shown = displayWithoutWindow(m_env->root() + QStringLiteral("/in/docx.eml"), {}, &error);
    QVERIFY2(shown, qPrintable(error));
    QVERIFY(Registration::registerMessage(m_archive->database(), Registration::inputFrom(*shown)).ok());
    m_window->settings().parameters.setValue(QStringLiteral("FromDate"), QStringLiteral("2024/01/01"));
    m_window->settings().parameters.setValue(QStringLiteral("ToDate"), QStringLiteral("2024/12/31"));

    // attachments ticks 添付ファイルも検索 and hasAttachment ticks 添付あり; the subject box is left as the
    // dialog opens it.
    const auto searchFor = [this](bool attachments, bool hasAttachment) {
        search([=](TDBSelectFrm& d) {
            // Opening the body pane first makes Memo1 visible before it is filled.
            control<QPushButton>(d, "BitBtn4")->click(); // the body pane
            control<QPlainTextEdit>(d, "Memo1")->setPlainText(QStringLiteral("秘密保持"));
            control<QCheckBox>(d, "AttachmentCheck")->setChecked(attachments);
            control<QCheckBox>(d, "HasAttachmentCheck")->setChecked(hasAttachment);
            control<QPushButton>(d, "BitBtn1")->click();
        });
    };
    // Without attachments the word is in no body, so nothing is found.
    searchFor(false, false);
    QCOMPARE(listedSubjects(), QStringList());
    searchFor(true, false);
    QCOMPARE(listedSubjects(), QStringList{QStringLiteral("contract")});
    // The status message adds the name of the attachment the word was found in.
    QCOMPARE(m_window->statusText(2),
             QStringLiteral("1 件のメールが該当しました。添付ファイル「nda.docx」で見つかりました"));
    // The attachment switch is stored as "1" after a search with it ticked.
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("SearchAttachments")), QStringLiteral("1"));

    // Shows the stored switch coming back ticked; with Memo1 emptied, only 添付あり filters, which
    // keeps the docx mail and drops mail 1.
    search([](TDBSelectFrm& d) {
        QVERIFY(control<QCheckBox>(d, "AttachmentCheck")->isChecked());
        control<QPlainTextEdit>(d, "Memo1")->clear();
        control<QCheckBox>(d, "HasAttachmentCheck")->setChecked(true);
        control<QPushButton>(d, "BitBtn1")->click();
    });
    QCOMPARE(listedSubjects(), QStringList{QStringLiteral("contract")});
    // "添付あり" stays for this run, and is not stored for the next.
    search([](TDBSelectFrm& d) {
        QVERIFY(control<QCheckBox>(d, "HasAttachmentCheck")->isChecked());
        // Cancelled, so nothing from this run is stored.
        control<QPushButton>(d, "BitBtn2")->click();
    });
    // 添付あり is stored as "0" although it was ticked during this run.
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("SearchHasAttachment")), QStringLiteral("0"));
    ParameterTable stored = m_window->settings().parameters;
    stored.setValue(QStringLiteral("SearchHasAttachment"), QStringLiteral("1")); // as an earlier version stored it
    // readSearchInputs ignores a stored "1" for 添付あり, so the next dialog opens with it unticked
    // whatever the table says.
    QVERIFY(!readSearchInputs(stored, QDate::currentDate()).hasAttachment);
}

void TestSearchExport::todaysMailIsInTheDefaultRange()
{
    // Received a minute ago: the dialog's first range (a month ago to
    // today) must hold it, whatever the hour.
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(-60);
    // QLocale::c() writes English day and month names whatever the system locale is, and "+0000"
    // matches the UTC time being formatted.
    const QByteArray bytes = "Message-Id: <today@example.jp>\r\nDate: "
        + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss +0000")).toLatin1()
        + "\r\nFrom: a@example.jp\r\nSubject: today\r\n\r\nbody\r\n";
    const QString path = m_env->root() + QStringLiteral("/in/today.eml");
    TestEnvironment::writeFile(path, bytes);
    QString error;
    const auto shown = displayWithoutWindow(path, {}, &error);
    QVERIFY2(shown, qPrintable(error));
    QVERIFY(Registration::registerMessage(m_archive->database(), Registration::inputFrom(*shown)).ok());
    // Empty stored dates make the dialog fall back to its first range, a month ago to today.
    for (const char* key : {"FromDate", "ToDate"})
        m_window->settings().parameters.setValue(QLatin1String(key), QString());
    search([](TDBSelectFrm& d) { control<QPushButton>(d, "BitBtn1")->click(); });
    QCOMPARE(listedSubjects(), QStringList{QStringLiteral("today")});

    // A range that misses it says which dates it searched.
    m_window->settings().parameters.setValue(QStringLiteral("FromDate"), QStringLiteral("2020/01/01"));
    m_window->settings().parameters.setValue(QStringLiteral("ToDate"), QStringLiteral("2020/01/31"));
    // A January 2020 range cannot contain a mail received a minute ago.
    search([](TDBSelectFrm& d) { control<QPushButton>(d, "BitBtn1")->click(); });
    QCOMPARE(listedSubjects(), QStringList());
    // The message echoes both stored dates in yyyy/MM/dd form.
    QCOMPARE(m_window->statusText(2), QStringLiteral("該当するメールはありません（受信日 2020/01/01 ～ 2020/01/31）"));
}

void TestSearchExport::keysGoToTheListNotTheFontBar()
{
    registerMail(1, QStringLiteral("一通目"));
    registerMail(2, QStringLiteral("二通目"));
    m_window->activateWindow();
    // Focus checks only mean something once the window is really active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* fontName = control<QFontComboBox>(*m_window, "FontNameBox");
    // Remembered to show that neither typing in the list nor an unknown font name changes it.
    const QString fontInUse = fontName->currentText();
    // DB接続 opens the list with the keyboard in it, also after closing it
    // (the focus used to fall into the font box then).
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            m_window->actions()->DBConnect->trigger(); // closes it
        m_window->actions()->DBConnect->trigger();
        // QTRY_COMPARE waits, because focus may move only after queued events are processed.
        QTRY_COMPARE(QApplication::focusWidget(), m_list->listWindow()->grid());
    }
    // Typing lands in the list; Enter opens the row, as a double click does.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("M"));
    QCOMPARE(fontName->currentText(), fontInUse);
    // Down moves to the second row; Return then opens it as a double click would.
    QTest::keyClick(m_list->listWindow()->grid(), Qt::Key_Down);
    QTest::keyClick(m_list->listWindow()->grid(), Qt::Key_Return);
    // The displayed message must come from the archive, not from a file.
    QTRY_VERIFY(m_reading->displayed() && m_reading->displayed()->fromArchive);

    // A typed name that is no installed font goes back to the font in use.
    fontName->setFocus();
    // The whole current name is replaced by the typed text before Return.
    fontName->lineEdit()->selectAll();
    QTest::keyClicks(fontName->lineEdit(), QStringLiteral("NoSuchFontAtAll"));
    QTest::keyClick(fontName->lineEdit(), Qt::Key_Return);
    // Leaving the box is what makes it check the name against the installed fonts.
    fontName->clearFocus();
    QCOMPARE(fontName->currentText(), fontInUse);
}

void TestSearchExport::deletionAnsweredNoChangesNothing()
{
    registerMail(1, QStringLiteral("残す"));
    // Opens the list so the delete command has a current row.
    m_window->actions()->DBConnect->trigger();
    // No stands in for the user declining the question.
    m_prompt.answers = {Prompt::Answer::No};
    deleteAction()->trigger();
    QCOMPARE(m_window->statusText(2), QStringLiteral("削除処理をキャンセルしました"));
    QCOMPARE(listedSubjects(), QStringList{"残す"});
    // The single data row is still in the archive.
    QCOMPARE(rows("Message_DatTBL"), 1);
}

void TestSearchExport::exportCancelledOrWithoutItsFile()
{
    registerMail(1, QStringLiteral("件名"));
    m_window->actions()->DBConnect->trigger();
    // The work copy that export must never leave behind.
    const QString work = m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/mail1.eml");
    // saveAnswers is empty, so the scripted save dialog returns nothing, which counts as
    // cancelled; the suggestion is still recorded.
    m_window->actions()->ExprtMsgFile->trigger(); // no answer: cancelled
    QCOMPARE(m_prompt.saveSuggestions.size(), 1);
    QCOMPARE(QDir(m_store).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    QVERIFY(!QFileInfo::exists(work)); // the stored bytes go straight to the file chosen

    // Nothing saved yet: the documents folder is proposed, never the folder
    // the program started in; the folder saved into is proposed next.
    m_window->settings().mlStorePath.clear();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The folder is created so the suggestion can point at an existing directory.
    QDir().mkpath(documents);
    m_window->actions()->ExprtMsgFile->trigger();
    QCOMPARE(QFileInfo(m_prompt.saveSuggestions.last()).absolutePath(), QFileInfo(documents).absoluteFilePath());
    // The environment redirects standard locations into its root, so nothing is written to the
    // real documents folder.
    QVERIFY2(documents.startsWith(m_env->root()), qPrintable(documents)); // the test's own folders
    const QString elsewhere = m_env->root() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    m_prompt.saveAnswers = {elsewhere + QStringLiteral("/a.eml")};
    // The first trigger saves into elsewhere; the second, with no answer left, is cancelled and
    // only records where it would have saved.
    m_window->actions()->ExprtMsgFile->trigger();
    m_window->actions()->ExprtMsgFile->trigger();
    QCOMPARE(QFileInfo(m_prompt.saveSuggestions.last()).absolutePath(), elsewhere);
    m_window->settings().mlStorePath = m_store + u'/';
    // Keeps only the first suggestion, so the later size checks count from 1 again.
    m_prompt.saveSuggestions = m_prompt.saveSuggestions.mid(0, 1);

    // A folder that takes no files: the copy's error, and no work file.
    const QString locked = m_env->root() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    {
        // On systems where a folder cannot be made read-only, active() is false and this part is
        // skipped.
        ReadOnlyFolder readOnly(locked);
        if (readOnly.active()) {
            m_prompt.saveAnswers = {locked + QStringLiteral("/x.eml")};
            m_window->actions()->ExprtMsgFile->trigger();
            // The copy failure is reported once, with the message prefix checked below.
            QCOMPARE(m_prompt.errors.size(), 1);
            QVERIFY2(m_prompt.errors.first().startsWith(QStringLiteral("Error executing copyFile ")),
                     qPrintable(m_prompt.errors.first()));
            QVERIFY(!QFileInfo::exists(work));
            // Drops this attempt's suggestion so the count stays at 1 for the final check.
            m_prompt.saveSuggestions.removeLast();
        }
    }

    // The data row is gone: the fetch says so and nothing more happens.
    QSqlQuery q(m_archive->database().database());
    // Leaves the index row listed but removes the stored bytes behind it.
    QVERIFY(q.exec(QStringLiteral("delete from Message_DatTBL")));
    q.finish();
    m_prompt.saveAnswers = {m_store + QStringLiteral("/x.eml")};
    m_window->actions()->ExprtMsgFile->trigger();
    // Only the no-data information is shown; the save dialog is never opened, so no suggestion is
    // added and no file is written.
    QCOMPARE(m_prompt.informations, QStringList{ArchiveTexts::kNoDataRow});
    QCOMPARE(m_prompt.saveSuggestions.size(), 1);
    QCOMPARE(QDir(m_store).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void TestSearchExport::dialogOpensFromStoredInputs()
{
    // Scale factor applied to the dialog's base sizes; the wide size is exactly twice the narrow
    // one.
    const double s = m_window->state.CFunc;
    // Proves the script ran, since a dialog that never opened would pass every check inside it.
    bool ran = false;
    search([&](TDBSelectFrm& d) {
        ran = true;
        // With no stored dates, the range runs from a month before today to today.
        QCOMPARE(control<QDateEdit>(d, "DateTimePicker1")->date(), ArchiveSearch::monthBefore(QDate::currentDate()));
        QCOMPARE(control<QDateEdit>(d, "DateTimePicker2")->date(), QDate::currentDate());
        QCOMPARE(control<QComboBox>(d, "ComboBox1")->currentText(), QString());
        QCOMPARE(d.width(), int(354 * s));
        QCOMPARE(d.height(), int(280 * s));
        QCOMPARE(control<QPushButton>(d, "BitBtn4")->text(), QStringLiteral("→"));
        QCOMPARE(control<QPushButton>(d, "BitBtn4")->toolTip(), QStringLiteral("本文検索 画面拡張"));
        QVERIFY(control<QPlainTextEdit>(d, "Memo1")->isHidden());
        // BitBtn4 toggles the body pane: it widens the dialog, shows Memo1 and flips the arrow.
        control<QPushButton>(d, "BitBtn4")->click();
        QCOMPARE(d.width(), int(708 * s));
        QCOMPARE(control<QPushButton>(d, "BitBtn4")->text(), QStringLiteral("←"));
        QVERIFY(!control<QPlainTextEdit>(d, "Memo1")->isHidden());
        // Closes the dialog, which stores its inputs.
        control<QPushButton>(d, "BitBtn3")->click();
    });
    QVERIFY(ran);
    // The list was opened for the search.
    QVERIFY(m_archive->database().isListOpen());

    // Stored keywords: the dialog opens wide, with the body search shown.
    TestEnvironment::writeFile(m_window->state.MyAppDataPath + QStringLiteral("/$MsgBody_KeyStr.Txt"), "見積\n依頼\n");
    // 1 selects RadioAnd; closing with RadioOr chosen stores 0, as the last check shows.
    m_window->settings().dSelctRGroup1 = 1;
    search([&](TDBSelectFrm& d) {
        QCOMPARE(d.width(), int(708 * s));
        QCOMPARE(control<QPushButton>(d, "BitBtn4")->text(), QStringLiteral("←"));
        QCOMPARE(control<QPushButton>(d, "BitBtn4")->toolTip(), QStringLiteral("本文検索 画面閉じる"));
        QCOMPARE(control<QPlainTextEdit>(d, "Memo1")->toPlainText(), QStringLiteral("見積\n依頼"));
        QVERIFY(control<QRadioButton>(d, "RadioAnd")->isChecked());
        control<QPushButton>(d, "BitBtn4")->click();
        QCOMPARE(d.width(), int(354 * s));
        QVERIFY(control<QPlainTextEdit>(d, "Memo1")->isHidden());
        QCOMPARE(control<QPushButton>(d, "BitBtn4")->text(), QStringLiteral("→"));
        // クリア empties the keywords, so closing writes an empty keyword file.
        control<QPushButton>(d, "Button1")->click(); // "クリア"
        control<QRadioButton>(d, "RadioOr")->setChecked(true);
        control<QPushButton>(d, "BitBtn3")->click();
    });
    QCOMPARE(TestEnvironment::readFile(m_window->state.MyAppDataPath + QStringLiteral("/$MsgBody_KeyStr.Txt")),
             QByteArray());
    QCOMPARE(m_window->settings().dSelctRGroup1, 0);
}

void TestSearchExport::patternBoxesKeepTheirHistories()
{
    const QString data = m_window->state.MyAppDataPath;
    // Three stored subject patterns, one per line, oldest order as written.
    TestEnvironment::writeFile(data + QStringLiteral("/$Subject_KeyStr.Txt"), "old1\nabc\nold2\n");
    search([&](TDBSelectFrm& d) {
        // Shown so the line edit can take key clicks, focus and a double click.
        d.show();
        QCOMPARE(control<QComboBox>(d, "ComboBox1")->count(), 3);
        // Typing is never completed into an entry of the history.
        control<QComboBox>(d, "ComboBox1")->setEditText(QString());
        // Typing "a" must stay "a" even though "abc" is in the history.
        QTest::keyClicks(control<QComboBox>(d, "ComboBox1")->lineEdit(), QStringLiteral("a"));
        QCOMPARE(control<QComboBox>(d, "ComboBox1")->currentText(), QStringLiteral("a"));
        QTest::keyClicks(control<QComboBox>(d, "ComboBox1")->lineEdit(), QStringLiteral("b"));
        QCOMPARE(control<QComboBox>(d, "ComboBox1")->lineEdit()->text(), QStringLiteral("ab"));
        // No selected tail, which inline completion would have left.
        QVERIFY(!control<QComboBox>(d, "ComboBox1")->lineEdit()->hasSelectedText());
        // Enter commits on top and is not the OK button.
        control<QComboBox>(d, "ComboBox1")->setEditText(QStringLiteral("a bc"));
        // Return commits "a bc" as "abc", moves it to the top and drops the older duplicate:
        // {old1, abc, old2} becomes {abc, old1, old2}.
        QTest::keyClick(control<QComboBox>(d, "ComboBox1")->lineEdit(), Qt::Key_Return);
        QVERIFY(!d.isClosed());
        QCOMPARE(d.subjectHistory().entries, (QStringList{"abc", "old1", "old2"}));
        QCOMPARE(control<QComboBox>(d, "ComboBox1")->currentText(), QStringLiteral("abc"));
        // A double click on the emptied box deletes the entry picked last.
        Q_EMIT control<QComboBox>(d, "ComboBox1")->activated(2);
        control<QComboBox>(d, "ComboBox1")->setEditText(QString());
        // Double-clicking the emptied box removes the picked entry, leaving {abc, old1}.
        QTest::mouseDClick(control<QComboBox>(d, "ComboBox1")->lineEdit(), Qt::LeftButton);
        QCOMPARE(d.subjectHistory().entries, (QStringList{"abc", "old1"}));
        // Leaving a box commits its text as it is.
        control<QComboBox>(d, "ComboBox2")->setEditText(QStringLiteral("山田 太郎"));
        // A focus-out event on the sender box commits its text with the inner space kept, unlike
        // the subject committed by Return.
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(control<QComboBox>(d, "ComboBox2"), &leave);
        QCOMPARE(d.senderHistory().entries, QStringList{"山田 太郎"});
        // Closing writes each history to its file and stores the sender in the parameters.
        control<QPushButton>(d, "BitBtn3")->click();
    });
    QCOMPARE(TestEnvironment::readFile(data + QStringLiteral("/$Subject_KeyStr.Txt")), QByteArray("abc\nold1\n"));
    QCOMPARE(TestEnvironment::readFile(data + QStringLiteral("/$Sender_KeyStr.Txt")),
             QStringLiteral("山田 太郎\n").toUtf8());
    QCOMPARE(m_window->settings().parameters.value(QStringLiteral("SenderName")), QStringLiteral("山田 太郎"));
}

void TestSearchExport::cancelKeepsTheStoredInputs()
{
    // A reference, so the checks below see the window's live parameter table.
    ParameterTable& parameters = m_window->settings().parameters;
    parameters.setValue(QStringLiteral("FromDate"), QStringLiteral("2024/01/01"));
    parameters.setValue(QStringLiteral("ToDate"), QStringLiteral("2024/02/01"));
    parameters.setValue(QStringLiteral("Subject"), QStringLiteral("件名"));
    search([](TDBSelectFrm& d) {
        QCOMPARE(control<QDateEdit>(d, "DateTimePicker1")->date(), QDate(2024, 1, 1));
        control<QDateEdit>(d, "DateTimePicker1")->setDate(QDate(2023, 5, 5));
        control<QComboBox>(d, "ComboBox1")->setEditText(QStringLiteral("changed"));
        // Cancel after changes: the stored values must stay as set above.
        control<QPushButton>(d, "BitBtn2")->click();
    });
    QCOMPARE(parameters.value(QStringLiteral("FromDate")), QStringLiteral("2024/01/01"));
    QCOMPARE(parameters.value(QStringLiteral("ToDate")), QStringLiteral("2024/02/01"));
    QCOMPARE(parameters.value(QStringLiteral("Subject")), QStringLiteral("件名"));
    // A cancelled search does not filter the list.
    QVERIFY(!m_archive->database().isListFiltered());
    // Close stores what the dialog showed, and filters nothing.
    search([](TDBSelectFrm& d) {
        control<QDateEdit>(d, "DateTimePicker1")->setDate(QDate(2023, 5, 5));
        // Close stores the changed date but runs no search.
        control<QPushButton>(d, "BitBtn3")->click();
    });
    QCOMPARE(parameters.value(QStringLiteral("FromDate")), QStringLiteral("2023/05/05"));
    QVERIFY(!m_archive->database().isListFiltered());
}

void TestSearchExport::reversedDatesAreReset()
{
    // One mail, so the list has something to show when the search is refused.
    registerMail(1, QStringLiteral("件名"));
    search([](TDBSelectFrm& d) {
        control<QDateEdit>(d, "DateTimePicker1")->setDate(QDate(2024, 5, 1));
        // To before From: 1 April is earlier than 1 May.
        control<QDateEdit>(d, "DateTimePicker2")->setDate(QDate(2024, 4, 1));
        control<QPushButton>(d, "BitBtn1")->click();
    });
    // The reversed range is refused with an information message and no search.
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("日付範囲がとれません\r\n再度設定してください")});
    QVERIFY(!m_archive->database().isListFiltered());
    // The list opened for the dialog still shows every mail.
    QCOMPARE(listedSubjects(), QStringList{"件名"});
    const QDate today = QDate::currentDate();
    ParameterTable& parameters = m_window->settings().parameters;
    // Both stored dates are reset to the default range ending today.
    QCOMPARE(parameters.value(QStringLiteral("ToDate")), today.toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(parameters.value(QStringLiteral("FromDate")), today.addMonths(-1).toString(QStringLiteral("yyyy/MM/dd")));
}

void TestSearchExport::messageSaveSavesWhatIsDisplayed()
{
    MainActions* a = m_window->actions();
    // A file opened: copied, and its folder remembered.
    const QString opened = mailFile(1, QStringLiteral("開いたメール"));
    // Scripted answer for the open dialog: one file.
    m_prompt.openAnswers = {{opened}};
    a->MessageOpen->trigger();
    QVERIFY(a->MessageSave->isEnabled());
    const QString out = m_env->root() + QStringLiteral("/saved");
    QDir().mkpath(out);
    m_prompt.saveAnswers = {out + QStringLiteral("/opened.eml")};
    a->MessageSave->trigger();
    // For an opened file the suggestion is the store folder plus the file's own name.
    QCOMPARE(m_prompt.saveSuggestions.last(), m_store + QStringLiteral("/mail1.eml"));
    QCOMPARE(TestEnvironment::readFile(out + QStringLiteral("/opened.eml")), TestEnvironment::readFile(opened));
    // The folder saved into becomes the new store path, without a trailing slash.
    QCOMPARE(m_window->settings().mlStorePath, out);

    // A dropped message: its bytes, also when its work copy is gone.
    const QByteArray dropped = mailBytes(2, QStringLiteral("落としたメール"));
    // Simulates a drop of one item whose content is read from an in-memory buffer opened
    // read-only.
    m_registration->dropItems({{QStringLiteral("dropped.eml"), [dropped]() -> std::unique_ptr<QIODevice> {
                                    auto b = std::make_unique<QBuffer>();
                                    b->setData(dropped);
                                    b->open(QIODevice::ReadOnly);
                                    return b;
                                }}});
    // The dropped message is now the displayed one.
    QCOMPARE(m_reading->displayed()->field(DisplayedMessage::MessageId), QStringLiteral("<m2@example.jp>"));
    // Removing the work copy shows that the save takes the dropped bytes from elsewhere.
    QFile::remove(m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/dropped.eml"));
    m_prompt.saveAnswers = {out + QStringLiteral("/dropped.eml")};
    a->MessageSave->trigger();
    // The suggestion now uses the folder remembered from the previous save.
    QCOMPARE(m_prompt.saveSuggestions.last(), out + QStringLiteral("/dropped.eml"));
    QCOMPARE(TestEnvironment::readFile(out + QStringLiteral("/dropped.eml")), dropped);

    // An archived message: exported under the pattern, also with the list closed.
    registerMail(3, QStringLiteral("保存したメール"));
    // Opens the list and displays its current row.
    a->DBConnect->trigger();
    a->DispMsgDat->trigger();
    QVERIFY(m_reading->displayed() && m_reading->displayed()->fromArchive);
    // Closing the list shows that saving works from the displayed message alone.
    m_list->closeList();
    // [Date]-[Subject] for mail 3 gives 20240303-保存したメール.eml.
    m_window->settings().parameters.setValue(QStringLiteral("ExpFileName"), QStringLiteral("[Date]-[Subject]"));
    // Over an existing file (the dialog has asked): replaced.
    TestEnvironment::writeFile(out + QStringLiteral("/archived.eml"), "older file");
    m_prompt.saveAnswers = {out + QStringLiteral("/archived.eml")};
    a->MessageSave->trigger();
    QCOMPARE(m_prompt.saveSuggestions.last(), out + QStringLiteral("/20240303-保存したメール.eml"));
    QCOMPARE(TestEnvironment::readFile(out + QStringLiteral("/archived.eml")),
             mailBytes(3, QStringLiteral("保存したメール")));
    QCOMPARE(m_window->statusText(2), QStringLiteral("保存完了"));
}

// A search that reads every body (one character: the index cannot narrow
// it) of a few hundred megabytes runs on a worker: the window shows its
// progress after a moment, 中止 makes the engine drop the statement at
// once, and the list keeps what it showed.
void TestSearchExport::longSearchShowsProgressAndCancelsAtOnce()
{
    // One normal mail, so the first search also covers an ordinary row.
    registerMail(1, QStringLiteral("請求書のご案内"));
    {
        QSqlQuery q(m_archive->database().database());
        QVERIFY(
            q.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID, Message_Date, Message_Subject, MailBody) "
                                     "values (?, ?, ?, ?)")));
        // Sixty bodies of 5 MiB each, about 300 MiB, written straight into the index table so the
        // search has much to read.
        const QString body(5 * 1024 * 1024, u'x');
        for (int i = 0; i < 60; ++i) {
            q.addBindValue(QStringLiteral("<long%1@example.jp>").arg(i));
            // One second apart, all within the searched range.
            q.addBindValue(QDateTime(QDate(2024, 2, 1), QTime(9, 0)).addSecs(i));
            q.addBindValue(QStringLiteral("long %1").arg(i));
            q.addBindValue(body);
            // The bound values are consumed by exec, so the next pass binds four fresh ones.
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
    }
    m_window->settings().parameters.setValue(QStringLiteral("FromDate"), QStringLiteral("2024/01/01"));
    m_window->settings().parameters.setValue(QStringLiteral("ToDate"), QStringLiteral("2024/12/31"));
    QElapsedTimer took;
    // The first run is timed in full and cannot be cancelled, because nothing clicks the progress
    // button yet.
    search([&](TDBSelectFrm& d) {
        control<QPlainTextEdit>(d, "Memo1")->setPlainText(QStringLiteral("鬱"));
        took.start();
        control<QPushButton>(d, "BitBtn1")->click();
    });
    const qint64 whole = took.elapsed();
    // No body contains the character, so nothing is listed.
    QCOMPARE(listedSubjects().size(), 0);
    // If the full scan takes less than 1.5 s, a cancel cannot be told apart from a finished
    // search, so the test is skipped.
    if (whole < 1500)
        QSKIP("this machine reads the bodies too fast for a search to cancel");

    // The row count left by the uncancelled search, which the cancelled one must not change.
    const int shown = int(m_archive->database().FDTbl1()->rowCount());
    QElapsedTimer sinceCancel;
    bool progressSeen = false;
    QTimer watching;
    watching.setInterval(20);
    // Polls every 20 ms and clicks the progress dialog's button once, as soon as it is visible,
    // starting the cancel timer.
    connect(&watching, &QTimer::timeout, this, [&] {
        auto* progress = m_window->findChild<QProgressDialog*>();
        if (progressSeen || !progress || !progress->isVisible())
            return;
        progressSeen = true;
        sinceCancel.start();
        control<QPushButton>(progress)->click();
    });
    watching.start();
    search([&](TDBSelectFrm& d) {
        // The subject filter matches the sixty long rows, so the bodies are still read.
        control<QComboBox>(d, "ComboBox1")->setEditText(QStringLiteral("*long*"));
        control<QPlainTextEdit>(d, "Memo1")->setPlainText(QStringLiteral("鬱"));
        control<QPushButton>(d, "BitBtn1")->click();
    });
    watching.stop();
    QVERIFY(progressSeen);
    // Dropped at once by the engine, not read to the end.
    QVERIFY2(sinceCancel.elapsed() < whole / 2, qPrintable(QString::number(sinceCancel.elapsed())));
    // A cancel is reported in the status panel, not as an error.
    QCOMPARE(m_window->statusText(2), QStringLiteral("検索を中止しました"));
    QCOMPARE(int(m_archive->database().FDTbl1()->rowCount()), shown);
    QVERIFY(m_prompt.errors.isEmpty());
}

QTEST_MAIN(TestSearchExport)
#include "tst_SearchExport.moc"
