/*
 * Tests the path from a mail file, a drop or a mailbox into the two archive tables: Message_IdxTbl
 * gets the indexed header fields and Message_DatTBL the message's bytes, joined on Message_ID.
 * init makes an empty archive, writes a settings file with a ten-column grid layout of its own,
 * builds the window with every subsystem attached and keeps the controllers it returns; cleanup
 * closes the window before dropping the environment. Tests mostly trigger the window's actions
 * with file choices and question answers queued on the RecordingPrompt, then check the prompt's
 * record, the status bar and, through rows and storedBytes, the database itself. Other tests cover
 * the archive list page, its sorting and floating window, and mailbox import on a worker.
 */
#include "app/ui/Subsystems.h"
#include "app/ui/TFrmQuillet.h"
#include "app/ui/UiFont.h"
#include "archive/ArchiveListModel.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/ArchiveListController.h"
#include "archive/ui/MailboxImportController.h"
#include "archive/ui/RegistrationController.h"
#include "archive/ui/TDBListFrm.h"
#include "frame/ui/MainActions.h"
#include "platform/Shell.h"
#include "reading/DisplayedMessage.h"
#include "reading/MailboxReader.h"
#include "reading/msg/ui/OutlookController.h"
#include "reading/pgp/PgpTexts.h"
#include "reading/ui/AttachmentController.h"
#include "reading/ui/MailWebView.h"
#include "reading/ui/ReadingController.h"
#include "settings/AppSettings.h"
#include "support/GuiTest.h"
#include "support/RecordingPrompt.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

QByteArray mailBytes(int n, const QString& subject)
{
    return QStringLiteral("Message-Id: <m%1@example.jp>\r\nDate: Fri, 0%1 Jan 2024 09:03:07 +0000\r\n"
                          "From: Sender <s@example.jp>\r\nTo: to@example.jp\r\nSubject: %2\r\n"
                          "Content-Type: text/plain; charset=UTF-8\r\n\r\n本文 %1\r\n")
        .arg(n)
        .arg(subject)
        .toUtf8();
}

} // namespace

class TestRegistrationController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void singleFileIsShownAndRegisteredWithDBUpdate();
    void editedSubjectIsStored();
    void undecryptedMailIsShownButNotRegistered();
    void severalFilesInBatchMode();
    void severalFilesInConfirmModeCountDown();
    void nonMailFileAmongThem();
    void failureBetweenRowsLeavesNothing();
    void dropOfSeveralItems();
    void listShowsColumnsFromSettingsAndDisplaysAgain();
    void automaticDisplayAfterWaitTime();
    void sortOrderAndFontSteps();
    void floatingListDocksBackWhenClosed();
    void fileFromTheCommandLineIsShown();
    void dropOfFilesFromTheDesktop();
    // Paths that once stored the wrong message.
    void msgAndNonMailAfterEmlNeverOverwriteIt();
    void dropWithoutContentLeavesNothingToRegister();
    void unwritableWorkCopyIsSaidAndNothingShown();
    void dropReadFailingPartWayIsNeitherShownNorRegistered();
    void registersDisplayedBytesWhenTheWorkCopyIsGoneOrOverwritten();
    void failedInsertIsReportedNotUpdated();
    void overlongFieldsAreFittedAndSaid();
    void missingIdAndDateAreDerivedAndCanBeTyped();
    void filterIndexIsStoredOneBased();
    void replacingAnotherMessageIsAsked();
    void mailboxImportFromTheMenuAndByDrop();
    void mailboxImportRunsOffTheWindowThreadAndCancels();
    void mailboxHandedOverDuringAnImportWaitsItsTurn();

private:
    // Writes mailBytes(n, subject) to in/mail<n>.<ext> under the root and returns the path; the
    // same arguments always give the same bytes, so a repeated call yields the same message.
    QString file(int n, const QString& subject = QStringLiteral("subject"), const QString& ext = QStringLiteral("eml"));
    // Counts rows over the window's own connection, so it sees what the controllers stored;
    // finish() releases the result before the controllers use that connection again.
    int rows(const char* table);
    // Returns the stored bytes for one Message_ID, or an empty array when no row has it, which
    // tests use to show a message was never stored.
    QByteArray storedBytes(const QString& id);

    std::unique_ptr<TestEnvironment> m_env;
    RecordingPrompt m_prompt;
    // Owns the window; the controller pointers below belong to it and are only valid until cleanup
    // resets it.
    std::unique_ptr<TFrmQuillet> m_window;
    ReadingController* m_reading = nullptr;
    ArchiveController* m_archive = nullptr;
    ArchiveListController* m_list = nullptr;
    RegistrationController* m_registration = nullptr;
    MailboxImportController* m_import = nullptr;
    // Path of the archive init creates, also written into the settings as DBPath.
    QString m_db;
};

void TestRegistrationController::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_prompt = RecordingPrompt();
    m_db = m_env->root() + QStringLiteral("/archive.fdb");
    QCOMPARE(createArchive(ArchiveTarget{QString(), m_db}), QString());
    const SettingsFolders f = m_env->folders();
    // Server is left empty and DBPath names the archive just created.
    QString ini = QStringLiteral("[MailDB]\nServer=\nDBPath=%1\n[DBGrid]\n").arg(m_db);
    // A layout of our own: subject first, then date, then the rest.
    const QStringList fields{QStringLiteral("MESSAGE_SUBJECT"),  QStringLiteral("MESSAGE_DATE"),
                             QStringLiteral("MESSAGE_ID"),       QStringLiteral("SENDER_NAME"),
                             QStringLiteral("SENDER_ADDRESS"),   QStringLiteral("RECIEVE_NAME"),
                             QStringLiteral("RECIEVE_ADDRESS"),  QStringLiteral("ACCOUNT_KEY"),
                             QStringLiteral("MESSAGE_FILENAME"), QStringLiteral("MAILBODY")};
    // Ten entries, one per grid column: for i = 0 the lines are FieldName_0=MESSAGE_SUBJECT,
    // TitelCaption_0=T0 and Visible_0=1. Only i = 2, MESSAGE_ID, is written with Visible 0, which
    // the list test reads back as a hidden section.
    for (int i = 0; i < 10; ++i)
        ini += QStringLiteral("FieldName_%1=%2\nTitelCaption_%1=T%1\nVisible_%1=%3\n")
                   .arg(i)
                   .arg(fields.at(i))
                   .arg(i == 2 ? 0 : 1);
    TestEnvironment::writeFile(f.individual + QStringLiteral("/tallowin.ini"), ini.toUtf8());
    m_window = makeTestWindow(*m_env, m_prompt);
    // Attaches every subsystem with a RecordingShell as the shell; the returned pointers are kept
    // for direct calls on each controller.
    const Subsystems s = attachSubsystems(*m_window, {std::make_unique<RecordingShell>()});
    m_reading = s.reading;
    m_archive = s.archive;
    m_list = s.list;
    m_registration = s.registration;
    m_import = s.mailboxImport;
    // Shown so that isVisible checks and the floating list's transient parent have a shown window
    // to refer to.
    m_window->show();
}

void TestRegistrationController::cleanup()
{
    // Closed before the environment goes, so whatever runs on close still finds the settings and
    // work folders.
    m_window->close();
    m_window.reset();
    m_env.reset();
}

QString TestRegistrationController::file(int n, const QString& subject, const QString& ext)
{
    const QString path = m_env->root() + QStringLiteral("/in/mail%1.%2").arg(n).arg(ext);
    TestEnvironment::writeFile(path, mailBytes(n, subject));
    return path;
}

int TestRegistrationController::rows(const char* table)
{
    QSqlQuery q(m_archive->database().database());
    q.exec(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)));
    q.next();
    const int n = q.value(0).toInt();
    q.finish();
    return n;
}

QByteArray TestRegistrationController::storedBytes(const QString& id)
{
    QSqlQuery q(m_archive->database().database());
    q.prepare(QStringLiteral("select MailDat from Message_DatTBL where Message_ID = :id"));
    q.bindValue(QStringLiteral(":id"), id);
    q.exec();
    const QByteArray bytes = q.next() ? q.value(0).toByteArray() : QByteArray();
    q.finish();
    return bytes;
}

void TestRegistrationController::singleFileIsShownAndRegisteredWithDBUpdate()
{
    // One file: no batch question, the message is displayed and DBUpdate is enabled for it.
    m_prompt.openAnswers = {{file(1)}};
    m_window->actions()->MessageOpen->trigger();
    QVERIFY(m_prompt.questions.isEmpty());
    QCOMPARE(m_window->headerField(0)->text(), QStringLiteral("<m1@example.jp>"));
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
    // The folder of the opened file is remembered for the next dialog.
    QCOMPARE(m_window->settings().mlReadPath, m_env->root() + QStringLiteral("/in"));
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(m_window->statusText(2), QStringLiteral("DB更新が完了しました"));
    // A successful update turns DBUpdate off and writes one row to each table.
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
    QCOMPARE(rows("Message_IdxTbl"), 1);
    QCOMPARE(rows("Message_DatTBL"), 1);

    // An empty message id is refused in the status bar.
    m_window->headerField(0)->setText(QStringLiteral("  "));
    // Enabled by hand, as success turned it off, to reach the empty-id check.
    m_window->actions()->DBUpdate->setEnabled(true);
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(m_window->statusText(2), QStringLiteral("このメールデータはDB更新できません"));
    // A refused update leaves DBUpdate on so the id can be corrected and tried again.
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
}

void TestRegistrationController::editedSubjectIsStored()
{
    m_prompt.openAnswers = {{file(1)}};
    m_window->actions()->MessageOpen->trigger();
    // Field 7 is the subject; its edited text, not the file's Subject header, goes into
    // Message_IdxTbl.
    m_window->headerField(7)->setText(QStringLiteral("手で直した件名"));
    m_window->actions()->DBUpdate->trigger();
    QSqlQuery q(m_archive->database().database());
    QVERIFY(q.exec(QStringLiteral("select Message_Subject from Message_IdxTbl")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("手で直した件名"));
}

// Without GnuPG an encrypted mail is read as it came; "DB更新" refuses it
// even when asked directly, in a batch too, so that no ciphertext becomes
// an archived body.
void TestRegistrationController::undecryptedMailIsShownButNotRegistered()
{
    // A GPGPath that names no program, so the encrypted body stays as it came.
    m_window->settings().parameters.setValue(QStringLiteral("GPGPath"), QStringLiteral("Dummy Data"));
    const QString encrypted = m_env->root() + QStringLiteral("/in/encrypted.eml");
    TestEnvironment::writeFile(encrypted,
                               "Message-ID: <enc@example.jp>\r\nDate: Mon, 1 Jan 2024 09:00:00 +0900\r\n"
                               "Subject: secret\r\nContent-Type: text/plain\r\n\r\n"
                               "-----BEGIN PGP MESSAGE-----\r\n\r\nhQEMA0xyz\r\n"
                               "-----END PGP MESSAGE-----\r\n");
    m_prompt.openAnswers = {{encrypted}};
    m_window->actions()->MessageOpen->trigger();
    QCOMPARE(m_window->headerField(0)->text(), QStringLiteral("<enc@example.jp>"));
    // DBUpdate is off right after display, and the forced update's status text comes from
    // PgpTexts.
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
    m_window->actions()->DBUpdate->setEnabled(true);
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(m_window->statusText(2), PgpTexts::kShownEncrypted);
    QCOMPARE(rows("Message_IdxTbl"), 0);
    // In a batch of two, the plain one is registered and the encrypted one not.
    m_prompt.openAnswers = {{encrypted, file(1)}};
    // One Yes for the batch question, so no per-file questions follow.
    m_prompt.answers = {Prompt::Answer::Yes};
    m_window->actions()->MessageOpen->trigger();
    QCOMPARE(rows("Message_IdxTbl"), 1);
    QCOMPARE(m_window->statusText(2), QStringLiteral("DB更新: 登録 1 通、登録済み 0 通、登録せず 1 通、失敗 0 通"));
}

void TestRegistrationController::severalFilesInBatchMode()
{
    m_prompt.openAnswers = {{file(1), file(2), file(3), file(4), file(5)}};
    // A single Yes answers the batch question; no per-file questions follow it.
    m_prompt.answers = {Prompt::Answer::Yes};
    m_window->actions()->MessageOpen->trigger();
    QCOMPARE(m_prompt.questions.size(), 1);
    QVERIFY(m_prompt.questions.first().startsWith(QStringLiteral("メールデータを確認せずに一括処理しますか? \r\n")));
    // Only the batch question is asked, with No as its default.
    QCOMPARE(m_prompt.defaults.first(), Prompt::Answer::No); // Enter does not register everything
    QCOMPARE(rows("Message_IdxTbl"), 5);
    QCOMPARE(rows("Message_DatTBL"), 5);
    QCOMPARE(m_window->statusText(2), QStringLiteral("DB更新: 登録 5 通、登録済み 0 通、登録せず 0 通、失敗 0 通"));
    // Again with two of them and a new one: the run ends with what it did.
    m_prompt = RecordingPrompt();
    // mail1 and mail2 are already stored and mail6 is new, giving 1 registered and 2 already
    // registered in the summary.
    m_prompt.openAnswers = {{file(1), file(6), file(2)}};
    m_prompt.answers = {Prompt::Answer::Yes};
    m_window->actions()->MessageOpen->trigger();
    QCOMPARE(rows("Message_IdxTbl"), 6);
    QCOMPARE(m_window->statusText(2), QStringLiteral("DB更新: 登録 1 通、登録済み 2 通、登録せず 0 通、失敗 0 通"));
}

void TestRegistrationController::severalFilesInConfirmModeCountDown()
{
    m_prompt.openAnswers = {{file(1), file(2), file(3), file(4), file(5)}};
    // The first No declines batch mode; the next five answer mail1 to mail5 in turn: Yes, No, Yes,
    // Yes, No, so mail1, mail3 and mail4 are stored.
    m_prompt.answers = {Prompt::Answer::No,  Prompt::Answer::Yes, Prompt::Answer::No,
                        Prompt::Answer::Yes, Prompt::Answer::Yes, Prompt::Answer::No};
    m_window->actions()->MessageOpen->trigger();
    QCOMPARE(m_prompt.questions.size(), 6);
    // Only the batch question defaults to No; each per-file question defaults to Yes.
    QCOMPARE(m_prompt.defaults,
             (QList<Prompt::Answer>{Prompt::Answer::No, Prompt::Answer::Yes, Prompt::Answer::Yes, Prompt::Answer::Yes,
                                    Prompt::Answer::Yes, Prompt::Answer::Yes}));
    for (int i = 1; i <= 5; ++i) {
        // The count in angle brackets is how many files remain, this one included: mail1 shows <5>
        // and mail5 shows <1>.
        const int number = 6 - i;
        QCOMPARE(
            m_prompt.questions.at(i),
            QStringLiteral("【ファイル名】<%1>\r\nmail%2.eml\r\nこのメールデータをDB登録しますか?").arg(number).arg(i));
    }
    QCOMPARE(rows("Message_IdxTbl"), 3);
}

void TestRegistrationController::nonMailFileAmongThem()
{
    const QString text = m_env->root() + QStringLiteral("/in/note.txt");
    TestEnvironment::writeFile(text, "not mail");
    m_prompt.openAnswers = {{text, file(2), file(3)}};
    // Two Yes answers for the two per-file questions.
    m_prompt.answers = {Prompt::Answer::Yes, Prompt::Answer::Yes};
    m_window->actions()->MessageOpen->trigger();
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("メールファイルではありません")});
    // The first file was not mail: no batch question, each message confirmed.
    QCOMPARE(m_prompt.questions.size(), 2);
    // The count starts at 2 since only the two mail files remain after note.txt.
    QVERIFY(m_prompt.questions.at(0).startsWith(QStringLiteral("【ファイル名】<2>")));
    QVERIFY(m_prompt.questions.at(1).startsWith(QStringLiteral("【ファイル名】<1>")));
    QCOMPARE(rows("Message_IdxTbl"), 2);
}

void TestRegistrationController::failureBetweenRowsLeavesNothing()
{
    // Failing the hook between the index row and the data row must leave neither row, so both
    // inserts go in together or not at all.
    m_registration->beforeDataRow = [] { return false; };
    m_prompt.openAnswers = {{file(1)}};
    m_window->actions()->MessageOpen->trigger();
    m_window->actions()->DBUpdate->trigger();
    // The error names Message_DatTBL, the table of the step that failed, and DBUpdate stays on for
    // another try.
    QCOMPARE(m_prompt.errors, QStringList{QStringLiteral("UPdate できませんでした(Message_DatTBL)")});
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
    QCOMPARE(rows("Message_IdxTbl"), 0);
    QCOMPARE(rows("Message_DatTBL"), 0);
}

void TestRegistrationController::dropOfSeveralItems()
{
    using Item = RegistrationController::DropItem;
    // Wraps bytes as a DropItem: a name and a function returning a freshly opened read-only buffer
    // over them.
    const auto bytesItem = [](const QString& name, const QByteArray& bytes) {
        return Item{name, [bytes]() -> std::unique_ptr<QIODevice> {
                        auto b = std::make_unique<QBuffer>();
                        b->setData(bytes);
                        b->open(QIODevice::ReadOnly);
                        return b;
                    }};
    };
    // Five items: a and c are mail, empty.eml's function returns no device, x.txt is not mail, and
    // d.eml comes after x.txt.
    QList<Item> items{bytesItem(QStringLiteral("a.eml"), mailBytes(1, QStringLiteral("a"))),
                      Item{QStringLiteral("empty.eml"), [] { return std::unique_ptr<QIODevice>(); }},
                      bytesItem(QStringLiteral("c.eml"), mailBytes(3, QStringLiteral("c"))),
                      bytesItem(QStringLiteral("x.txt"), "x"),
                      bytesItem(QStringLiteral("d.eml"), mailBytes(4, QStringLiteral("d")))};
    // One Yes for the batch question, asked since the first item is mail.
    m_prompt.answers = {Prompt::Answer::Yes};
    m_registration->dropItems(items);
    // The item with no device is reported as unreadable and skipped without ending the drop; x.txt
    // then gets the not-mail message.
    QCOMPARE(m_prompt.informations,
             (QStringList{QStringLiteral("** メール内容が読めませんでした **"),
                          QStringLiteral("メールファイルではありません")}));
    // Batch: a and c stored; the drop stopped at the item that is not mail.
    QCOMPARE(rows("Message_IdxTbl"), 2);
    QSqlQuery q(m_archive->database().database());
    // Ordered by name, the first stored file name is a.eml, the name the drop item gave.
    QVERIFY(q.exec(QStringLiteral("select Message_FileName from Message_DatTBL order by Message_FileName")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("a.eml"));
    q.finish();
    // The item without content leaves no empty work file behind.
    QVERIFY(!QFileInfo::exists(m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/empty.eml")));
}

void TestRegistrationController::listShowsColumnsFromSettingsAndDisplaysAgain()
{
    // Two messages stored in one batch before the list is opened, so it has rows to show.
    m_prompt.openAnswers = {{file(1, QStringLiteral("first")), file(2, QStringLiteral("second"))}};
    m_prompt.answers = {Prompt::Answer::Yes};
    m_window->actions()->MessageOpen->trigger();
    QCOMPARE(rows("Message_IdxTbl"), 2);

    // DBConnect is a toggle: checking it opens the list as the last tab, titled with the row
    // count, and makes that tab the current page.
    m_window->actions()->DBConnect->trigger();
    QVERIFY(m_window->actions()->DBConnect->isChecked());
    QVERIFY(m_window->state.pmode & PMode::ListOpen);
    QCOMPARE(tabArea(*m_window)->tabText(tabArea(*m_window)->count() - 1), QStringLiteral("DB List View（2 件）"));
    QCOMPARE(m_window->currentPage(), tabArea(*m_window)->count() - 1);
    QCOMPARE(m_window->statusText(2), QStringLiteral("DBと接続しました"));
    QVERIFY(m_window->actions()->DispMsgDat->isEnabled());
    QVERIFY(m_window->actions()->DBSelect->isEnabled());
    // With AutoView off, the PopupDisplay action carries Ctrl+R; the automatic display test finds
    // it empty.
    QCOMPARE(m_window->findChild<QAction*>(QStringLiteral("PopupDisplay"))->shortcut(),
             QKeySequence(QStringLiteral("Ctrl+R")));

    QTableView* grid = m_list->listWindow()->grid();
    QHeaderView* header = grid->horizontalHeader();
    // Visual column 0 follows the settings: its caption is T0 and its model column
    // MESSAGE_SUBJECT, reached through logicalIndex since visual and model order need not agree.
    QCOMPARE(grid->model()->headerData(header->logicalIndex(0), Qt::Horizontal).toString(), QStringLiteral("T0"));
    QCOMPARE(ArchiveListModel::columnNames().at(header->logicalIndex(0)), QStringLiteral("MESSAGE_SUBJECT"));
    // Visible_2=0 hides the column at visual position 2, MESSAGE_ID.
    QVERIFY(header->isSectionHidden(header->logicalIndex(2)));

    // Newest first: mail2 (2 Jan) is the first row.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Cleared first so the check below proves the double-click filled it.
    m_window->headerField(0)->clear();
    m_list->DBGrid1DblClick();
    QCOMPARE(m_window->headerField(0)->text(), QStringLiteral("<m2@example.jp>"));
    QCOMPARE(m_window->textPane()->toPlainText(), QStringLiteral("本文 2"));
    // A message shown from the list leaves DBUpdate off.
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());

    // Closing the list from the toggle.
    m_window->actions()->DBConnect->trigger();
    QVERIFY(!m_window->actions()->DBConnect->isChecked());
    QVERIFY(!m_window->actions()->DispMsgDat->isEnabled());
    QCOMPARE(tabArea(*m_window)->indexOf(m_list->listWindow()), -1);
}

void TestRegistrationController::automaticDisplayAfterWaitTime()
{
    m_prompt.openAnswers = {{file(1), file(2)}};
    m_prompt.answers = {Prompt::Answer::Yes};
    m_window->actions()->MessageOpen->trigger();
    // AutoView on with a WaitTime of 1, which the elapsed check below bounds at no less than 1000
    // ms.
    m_window->settings().parameters.setValue(QStringLiteral("AutoView"), QStringLiteral("1"));
    m_window->settings().parameters.setValue(QStringLiteral("WaitTime"), QStringLiteral("1"));
    m_window->actions()->DBConnect->trigger();
    // With AutoView on, the PopupDisplay shortcut is removed.
    QVERIFY(m_window->findChild<QAction*>(QStringLiteral("PopupDisplay"))->shortcut().isEmpty());
    QTableView* grid = m_list->listWindow()->grid();
    m_window->headerField(0)->clear();
    // Counts DispMsgDat triggers to prove the quick moves displayed only once.
    QSignalSpy shown(m_window->actions()->DispMsgDat, &QAction::triggered);
    QElapsedTimer timer;
    timer.start();
    // Moving quickly through rows shows only the row it stops on, a second later.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // The second move restarts the wait, so only row 1, mail1, the older message, is shown when it
    // ends.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QVERIFY(m_window->headerField(0)->text().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(m_window->headerField(0)->text(), QStringLiteral("<m1@example.jp>"), 5000);
    QVERIFY(timer.elapsed() >= 1000);
    QCOMPARE(shown.count(), 1);

    // With AutoView off again, moving to a row shows nothing right away.
    m_window->settings().parameters.setValue(QStringLiteral("AutoView"), QStringLiteral("0"));
    m_window->headerField(0)->clear();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QVERIFY(m_window->headerField(0)->text().isEmpty());
}

void TestRegistrationController::sortOrderAndFontSteps()
{
    // Subjects b, a and c for mail1 to mail3.
    m_prompt.openAnswers = {{file(1, QStringLiteral("b")), file(2, QStringLiteral("a")), file(3, QStringLiteral("c"))}};
    m_prompt.answers = {Prompt::Answer::Yes};
    m_window->actions()->MessageOpen->trigger();
    m_window->actions()->DBConnect->trigger();
    ArchiveListModel* model = m_archive->database().FDTbl1();
    const int subject = model->columnOf(QStringLiteral("MESSAGE_SUBJECT"));
    QHeaderView* header = m_list->listWindow()->grid()->horizontalHeader();
    QVERIFY(!header->isSortIndicatorShown()); // newest first, by no column's title
    // Clicks the middle of a section's title, in the header viewport's coordinates.
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    clickTitle(subject);
    // The first click on a title sorts ascending, so a comes first.
    QCOMPARE(model->data(model->index(0, subject)).toString(), QStringLiteral("a")); // first click: ascending
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), subject);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle(subject);
    // Clicking the same title again turns the order over.
    QCOMPARE(model->data(model->index(0, subject)).toString(), QStringLiteral("c")); // again: turned over
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    const int sender = model->columnOf(QStringLiteral("SENDER_NAME"));
    // A different column starts ascending.
    clickTitle(sender);
    QCOMPARE(header->sortIndicatorSection(), sender);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickTitle(subject);
    // Returning to subject starts ascending again rather than keeping descending.
    QCOMPARE(model->data(model->index(0, subject)).toString(), QStringLiteral("a")); // back: ascending again

    // S1Click steps the list font down one point and S2Click up one, kept in the settings: 10
    // becomes 9, then 10 and 11.
    m_window->settings().dLstFrmFntSize = 10;
    m_list->S1Click();
    QCOMPARE(m_window->settings().dLstFrmFntSize, 9);
    QCOMPARE(m_list->listWindow()->grid()->font().pointSize(), 9);
    m_list->S2Click();
    m_list->S2Click();
    QCOMPARE(m_window->settings().dLstFrmFntSize, 11);
}

void TestRegistrationController::floatingListDocksBackWhenClosed()
{
    m_prompt.openAnswers = {{file(1)}};
    m_window->actions()->MessageOpen->trigger();
    m_window->actions()->DBUpdate->trigger();
    m_window->actions()->DBConnect->trigger();
    // The size the list takes when it floats comes from the settings.
    m_window->settings().listWindow = {500, 300};
    TDBListFrm* list = m_list->listWindow();
    // Floating takes the list out of the tabs into a window of its own.
    m_list->floatList();
    QVERIFY(list->isWindow());
    QVERIFY(m_window->state.pmode & PMode::ListFloating);
    QCOMPARE(tabArea(*m_window)->indexOf(list), -1);
    QCOMPARE(list->size(), QSize(500, 300));
    // It stays above the main window as the desktop keeps a window above
    // its parent, not above every other program: neither takes the
    // stay-on-top flag.
    m_window->show();
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    // The main window is the floating list's transient parent.
    QCOMPARE(list->windowHandle()->transientParent(), m_window->windowHandle());
    QVERIFY(!(list->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!(m_window->windowFlags() & Qt::WindowStaysOnTopHint));
    // Resizing the floating list writes the new size back to the settings.
    list->resize(520, 310);
    QCOMPARE(m_window->settings().listWindow.width, 520);
    // Closing the floating window docks it back.
    list->close();
    // Docked again, the list is a tab whose title starts with DB List View.
    QVERIFY(!list->isWindow());
    QVERIFY(!(m_window->state.pmode & PMode::ListFloating));
    QVERIFY(
        tabArea(*m_window)->tabText(tabArea(*m_window)->indexOf(list)).startsWith(QStringLiteral("DB List View（")));
    // Closing the list while it floats docks it back and removes the page.
    m_list->floatList();
    m_window->actions()->DBConnect->trigger();
    QVERIFY(!list->isWindow());
    QCOMPARE(tabArea(*m_window)->indexOf(list), -1);
}

void TestRegistrationController::fileFromTheCommandLineIsShown()
{
    // As a file given to the program, or handed over by a second start.
    Q_EMIT m_window->openFileRequested(file(1));
    QVERIFY(!m_window->headerField(0)->text().isEmpty());
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
    QVERIFY(m_prompt.errors.isEmpty());
}

void TestRegistrationController::dropOfFilesFromTheDesktop()
{
    // The events do not own the mime data, so it is deleted at the end.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file(1)), QUrl::fromLocalFile(file(2))});
    // No declines batch mode, Yes registers mail1, No declines mail2.
    m_prompt.answers = {Prompt::Answer::No, Prompt::Answer::Yes, Prompt::Answer::No};
    QWidget* pane = m_window->dropTarget();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Sent straight to the drop target, enter first and then the drop.
    QCoreApplication::sendEvent(pane, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane, &drop);
    // Confirm mode: the first dropped message is asked about right after its display.
    QCOMPARE(m_prompt.questions.size(), 3);
    // Question 1 is mail1's, with two files remaining.
    QVERIFY(m_prompt.questions.at(1).startsWith(QStringLiteral("【ファイル名】<2>\r\nmail1.eml")));
    // Only mail1 was answered Yes, so one row.
    QCOMPARE(rows("Message_IdxTbl"), 1);
    QVERIFY(m_window->textPane()->isVisible());
    delete data;
}

void TestRegistrationController::msgAndNonMailAfterEmlNeverOverwriteIt()
{
    const QString eml = file(1, QStringLiteral("the eml"));
    const QString msg = m_env->root() + QStringLiteral("/in/outlook.msg");
    // A .msg file whose content cannot be read as one.
    TestEnvironment::writeFile(msg, QByteArray("\xD0\xCF\x11\xE0 not read yet", 20));
    const QString other = m_env->root() + QStringLiteral("/in/notes.txt");
    TestEnvironment::writeFile(other, "text");
    // The same .eml comes first and last, with the damaged .msg and a text file between.
    m_prompt.openAnswers = {{eml, msg, other, eml}};
    m_prompt.answers = {Prompt::Answer::Yes}; // batch
    m_window->actions()->MessageOpen->trigger();
    // The .eml is stored once, with its own bytes, type and name; the
    // damaged .msg and the text file are skipped with their messages.
    QCOMPARE(rows("Message_IdxTbl"), 1);
    QCOMPARE(rows("Message_DatTBL"), 1);
    QCOMPARE(storedBytes(QStringLiteral("<m1@example.jp>")), TestEnvironment::readFile(eml));
    QSqlQuery q(m_archive->database().database());
    QVERIFY(q.exec(QStringLiteral("select i.Message_ftype, i.MailBody, d.Message_FileName from Message_IdxTbl i "
                                  "join Message_DatTBL d on d.Message_ID = i.Message_ID")));
    QVERIFY(q.next());
    // The type, body and file name are all the .eml's, so nothing read later replaced them.
    QCOMPARE(q.value(0).toString(), QStringLiteral("1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("本文 1"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("mail1.eml"));
    q.finish();
    // The .msg message starts with its file name; the text file gets the plain not-mail message.
    QCOMPARE(m_prompt.informations.size(), 2);
    QVERIFY2(
        m_prompt.informations.at(0).startsWith(QStringLiteral("Outlook メッセージ(.msg)として読めません: outlook.msg")),
        qPrintable(m_prompt.informations.at(0)));
    QCOMPARE(m_prompt.informations.at(1), QStringLiteral("メールファイルではありません"));
    QVERIFY(m_prompt.errors.isEmpty());

    // A single .msg after a shown .eml: the view is cleared and DB更新 stays off.
    m_prompt.openAnswers = {{eml}};
    m_window->actions()->MessageOpen->trigger();
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
    m_prompt.openAnswers = {{msg}};
    m_window->actions()->MessageOpen->trigger();
    QVERIFY(m_window->headerField(0)->text().isEmpty());
    // displayed() false shows the reading controller dropped the .eml, not only the header field.
    QVERIFY(!m_reading->displayed());
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
    m_registration->DBUpdateExecute(); // even when called directly
    // The stored row still holds the .eml's bytes.
    QCOMPARE(storedBytes(QStringLiteral("<m1@example.jp>")), TestEnvironment::readFile(eml));
    QCOMPARE(rows("Message_IdxTbl"), 1);
}

void TestRegistrationController::unwritableWorkCopyIsSaidAndNothingShown()
{
    // The work copy cannot be written (a folder is in its place): the
    // system's reason is said, and nothing is shown or registered.
    const QString work = m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/mail1.eml");
    // A folder in place of the work copy's path makes writing the copy fail.
    QDir().mkpath(work + QStringLiteral("/inside"));
    m_registration->openFile(file(1));
    // Exactly one message, beginning with the work-copy text.
    QCOMPARE(m_prompt.informations.size(), 1);
    QVERIFY2(m_prompt.informations.first().startsWith(QStringLiteral("作業用のコピーを書き込めません: ")),
             qPrintable(m_prompt.informations.first()));
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
    QVERIFY(m_window->headerField(0)->text().isEmpty());
    // The folder is removed once the test is done with it.
    QDir(work).removeRecursively();
}

void TestRegistrationController::dropWithoutContentLeavesNothingToRegister()
{
    // An .eml shown first, so the failed drop must also clear a display that could be registered.
    const QString eml = file(1);
    m_prompt.openAnswers = {{eml}};
    m_window->actions()->MessageOpen->trigger();
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
    m_registration->dropItems({{QStringLiteral("mail1.eml"), [] { return std::unique_ptr<QIODevice>(); }}});
    // A drop whose function gives no device is reported as unreadable.
    QCOMPARE(m_prompt.informations, QStringList{QStringLiteral("** メール内容が読めませんでした **")});
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
    QVERIFY(m_window->headerField(0)->text().isEmpty());
    // Nothing is stored, not even the .eml shown before the drop.
    m_registration->DBUpdateExecute();
    QCOMPARE(rows("Message_IdxTbl"), 0);
    QCOMPARE(rows("Message_DatTBL"), 0);
}

namespace {
// A source whose reading fails part-way, as a file on a network share that
// goes away does.
class BrokenSource : public QIODevice
{
public:
    // Opened unbuffered so each read reaches readData instead of a buffer filled ahead.
    explicit BrokenSource(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Reports the full length, so the reader expects more bytes than readData will give.
    qint64 size() const override { return m_bytes.size(); }

protected:
    // Gives the first half of the bytes, then fails: for 100 bytes, reads up to position 50
    // succeed, a large read stops at 50, and any read from 50 on returns -1 with the error string
    // set.
    qint64 readData(char* data, qint64 most) override
    {
        if (pos() >= m_bytes.size() / 2) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = qMin(most, m_bytes.size() / 2 - pos());
        memcpy(data, m_bytes.constData() + pos(), size_t(n));
        return n;
    }
    // Writing always fails on this read-only device.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};
} // namespace

void TestRegistrationController::dropReadFailingPartWayIsNeitherShownNorRegistered()
{
    // 4000 bytes of padding put the halfway point well inside the body, so every header reads
    // before the failure.
    const QByteArray bytes = mailBytes(1, QStringLiteral("half")) + QByteArray(4000, 'x') + "\r\n";
    m_registration->dropItems({{QStringLiteral("mail1.eml"), [bytes]() -> std::unique_ptr<QIODevice> {
                                    return std::make_unique<BrokenSource>(bytes);
                                }}});
    QCOMPARE(m_prompt.informations.size(), 1);
    // The message carries the device's own error string.
    QVERIFY2(m_prompt.informations.first().contains(QStringLiteral("Input/output error")),
             qPrintable(m_prompt.informations.first()));
    QVERIFY(!m_window->actions()->DBUpdate->isEnabled());
    QVERIFY(m_window->headerField(0)->text().isEmpty());
    // Nothing was displayed, so a direct update stores nothing.
    m_registration->DBUpdateExecute();
    QCOMPARE(rows("Message_IdxTbl"), 0);
}

void TestRegistrationController::registersDisplayedBytesWhenTheWorkCopyIsGoneOrOverwritten()
{
    // A dropped X.eml that carries a forwarded X.eml as an attachment.
    const QByteArray inner = mailBytes(7, QStringLiteral("inner"));
    const QByteArray outer
        = "Message-Id: <outer@example.jp>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\n"
          "Subject: outer\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
          "Content-Type: text/plain; charset=UTF-8\r\n\r\nouter body\r\n--b\r\n"
          "Content-Type: message/rfc822; name=X.eml\r\nContent-Disposition: attachment; filename=X.eml\r\n\r\n"
        + inner + "\r\n--b--\r\n";
    // Drops a fresh buffer over the outer bytes, named X.eml.
    const auto drop = [&] {
        m_registration->dropItems({{QStringLiteral("X.eml"), [outer]() -> std::unique_ptr<QIODevice> {
                                        auto b = std::make_unique<QBuffer>();
                                        b->setData(outer);
                                        b->open(QIODevice::ReadOnly);
                                        return b;
                                    }}});
    };
    drop();
    QCOMPARE(m_window->headerField(0)->text(), QStringLiteral("<outer@example.jp>"));
    // Opening the attachment writes it apart from the work copy.
    QListWidget* list = m_window->attachmentList(1);
    QCOMPARE(list->count(), 1);
    list->setCurrentItem(list->item(0));
    m_reading->attachments().OpenWithA1Execute();
    const QString workCopy = m_window->state.MyAppDataPath + QStringLiteral("/mail_dat/X.eml");
    // The work copy still holds the outer bytes after the attachment was opened.
    QCOMPARE(TestEnvironment::readFile(workCopy), outer);
    // Even a work copy overwritten or removed (a switch of settings folders
    // moves the work folder) does not change what is stored.
    TestEnvironment::writeFile(workCopy, inner);
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(storedBytes(QStringLiteral("<outer@example.jp>")), outer);
    drop();
    // Second drop, then the whole work folder is removed and the subject edited before updating.
    QDir(m_window->state.MyAppDataPath + QStringLiteral("/mail_dat")).removeRecursively();
    m_window->headerField(7)->setText(QStringLiteral("edited"));
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(storedBytes(QStringLiteral("<outer@example.jp>")), outer);
    // The update replaced the outer row rather than adding one.
    QCOMPARE(rows("Message_IdxTbl"), 1);
    QVERIFY(storedBytes(QStringLiteral("<m7@example.jp>")).isEmpty());
}

void TestRegistrationController::failedInsertIsReportedNotUpdated()
{
    // Any failure of the insert but a duplicate key: here a rule of the
    // archive that the message breaks.
    {
        QSqlQuery q(m_archive->database().database());
        // The check constraint makes the insert fail for a reason other than a duplicate key.
        QVERIFY(q.exec(QStringLiteral(
            "alter table Message_IdxTbl add constraint CK_TEST check (Message_Subject <> 'forbidden')")));
    }
    // Committed so the changed table is in effect before the controller inserts.
    m_archive->database().database().commit();
    m_prompt.openAnswers = {{file(1, QStringLiteral("forbidden"))}};
    m_window->actions()->MessageOpen->trigger();
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(m_prompt.errors.size(), 1);
    // The error names the index table and carries the database's text with the constraint's name.
    QVERIFY(m_prompt.errors.first().startsWith(QStringLiteral("更新できませんでした(Message_IdxTbl)")));
    QVERIFY(m_prompt.errors.first().contains(QStringLiteral("CK_TEST"), Qt::CaseInsensitive));
    // No completion is reported, DBUpdate stays on, and both tables stay empty.
    QVERIFY(!m_window->statusText(2).contains(QStringLiteral("完了")));
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());
    QCOMPARE(rows("Message_IdxTbl"), 0);
    QCOMPARE(rows("Message_DatTBL"), 0);

    // The same for an update: the stored message stays as it was.
    m_window->headerField(7)->setText(QStringLiteral("allowed"));
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(rows("Message_IdxTbl"), 1);
    m_window->headerField(7)->setText(QStringLiteral("forbidden"));
    // Re-enabled because the successful update turned it off.
    m_window->actions()->DBUpdate->setEnabled(true);
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(m_prompt.errors.size(), 2);
    QSqlQuery q(m_archive->database().database());
    QVERIFY(q.exec(QStringLiteral("select Message_Subject from Message_IdxTbl")));
    QVERIFY(q.next());
    // The failed update left the row's subject as it was.
    QCOMPARE(q.value(0).toString(), QStringLiteral("allowed"));
    q.finish();
}

void TestRegistrationController::overlongFieldsAreFittedAndSaid()
{
    // 150 repeats of a two-character word make 300 characters, cut to the first 256.
    const QString subject = QStringLiteral("件名").repeated(150); // 300 characters
    // Each character is a surrogate pair, two UTF-16 units, so the 128 kept units are 64 whole
    // characters.
    const QString name = QStringLiteral("𠮟").repeated(100);      // 100 characters outside the BMP
    // One angle bracket, 300 letters and the 12-character domain part: 313 characters, cut to 256.
    const QString id = u'<' + QStringLiteral("a").repeated(300) + QStringLiteral("@example.jp>");
    const QByteArray bytes = QStringLiteral("Message-Id: %1\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\n"
                                            "From: %2 <s@example.jp>\r\nSubject: %3\r\n"
                                            "Content-Type: text/plain; charset=UTF-8\r\n\r\nbody\r\n")
                                 .arg(id, name, subject)
                                 .toUtf8();
    const QString path = m_env->root() + QStringLiteral("/in/long.eml");
    TestEnvironment::writeFile(path, bytes);
    m_prompt.openAnswers = {{path}};
    m_window->actions()->MessageOpen->trigger();
    m_window->actions()->DBUpdate->trigger();
    QVERIFY2(m_prompt.errors.isEmpty(), qPrintable(m_prompt.errors.join(u'\n')));
    // The update completes and the status names each column that was cut.
    QVERIFY(m_window->statusText(2).startsWith(QStringLiteral("DB更新が完了しました")));
    for (const char* column : {"Message_ID", "Sender_Name", "Message_Subject"})
        QVERIFY2(m_window->statusText(2).contains(QLatin1String(column)), column);
    QSqlQuery q(m_archive->database().database());
    QVERIFY(q.exec(QStringLiteral("select i.Message_ID, i.Sender_Name, i.Message_Subject, d.MailDat from "
                                  "Message_IdxTbl i join Message_DatTBL d on d.Message_ID = i.Message_ID")));
    QVERIFY(q.next());
    // Stored fields are cut by UTF-16 units: 256 for the id and subject, 128 for the sender name.
    QCOMPARE(q.value(0).toString(), id.left(256));
    QCOMPARE(q.value(1).toString(), name.left(128)); // 64 characters, each a surrogate pair
    QCOMPARE(q.value(2).toString(), subject.left(256));
    QCOMPARE(q.value(3).toByteArray(), bytes); // the full text stays in the stored message
    q.finish();
}

void TestRegistrationController::missingIdAndDateAreDerivedAndCanBeTyped()
{
    // No Message-ID and no Date: the key comes from the bytes, marked as
    // derived, and the date from the file's time.
    const QString path = m_env->root() + QStringLiteral("/in/nodate.eml");
    const QByteArray bytes = "Subject: s\r\n\r\nbody\r\n";
    TestEnvironment::writeFile(path, bytes);
    // The modification time the derived date must show.
    const QDateTime fileTime(QDate(2023, 4, 5), QTime(6, 7, 8));
    {
        // The file is closed at the end of the block, so its time is set before the window opens
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(fileTime, QFileDevice::FileModificationTime));
    }
    m_prompt.openAnswers = {{path}};
    m_window->actions()->MessageOpen->trigger();
    const QString derived = m_window->headerField(0)->text();
    // The derived key starts with <derived. and ends in the tallowin.invalid domain.
    QVERIFY2(derived.startsWith(QStringLiteral("<derived.")) && derived.endsWith(QStringLiteral("@tallowin.invalid>")),
             qPrintable(derived));
    // Italic text and a tooltip mark the id as derived, not read from the mail.
    QVERIFY(m_window->headerField(0)->font().italic());
    QVERIFY(!m_window->headerField(0)->toolTip().isEmpty());
    // The date from the file's time, shown with an unpadded hour: 6:07:08.
    QCOMPARE(m_window->headerField(1)->text(), QStringLiteral("2023/04/05 6:07:08"));
    m_window->actions()->DBUpdate->trigger();
    QVERIFY2(m_prompt.errors.isEmpty(), qPrintable(m_prompt.errors.join(u'\n')));
    QCOMPARE(rows("Message_IdxTbl"), 1);
    // The bytes are stored under the derived key.
    QCOMPARE(storedBytes(derived), bytes);

    // The same file again, opened or handed over as a drop (through a work
    // copy, which keeps the file's time): the same key, so the same row.
    m_prompt.openAnswers = {{path}};
    m_window->actions()->MessageOpen->trigger();
    QCOMPARE(m_window->headerField(0)->text(), derived);
    m_window->actions()->DBUpdate->trigger();
    // openFile yields the same key and date, so this update replaces the same row.
    m_registration->openFile(path);
    QCOMPARE(m_window->headerField(0)->text(), derived);
    QCOMPARE(m_window->headerField(1)->text(), QStringLiteral("2023/04/05 6:07:08"));
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(rows("Message_IdxTbl"), 1);

    // The user may type a key and a date of their own; an emptied date is explained.
    m_prompt.openAnswers = {{path}};
    m_window->actions()->MessageOpen->trigger();
    // Typing into the id field drops the derived mark.
    QTest::keyClicks(m_window->headerField(0), QStringLiteral("x"));
    QVERIFY(!m_window->headerField(0)->font().italic());
    m_window->headerField(0)->setText(QStringLiteral("<typed@example.jp>"));
    m_window->headerField(1)->setText(QString());
    m_window->actions()->DBUpdate->trigger();
    // An emptied date is refused with one error naming the Message Date field.
    QCOMPARE(m_prompt.errors.size(), 1);
    QVERIFY(m_prompt.errors.first().contains(QStringLiteral("「Message Date:」")));
    m_window->headerField(1)->setText(QStringLiteral("2024/03/04 5:06:07"));
    // With a date typed, the update stores a second row under the typed key with the same bytes.
    m_window->actions()->DBUpdate->trigger();
    QCOMPARE(m_prompt.errors.size(), 1);
    QCOMPARE(rows("Message_IdxTbl"), 2);
    QCOMPARE(storedBytes(QStringLiteral("<typed@example.jp>")), bytes);
}

void TestRegistrationController::filterIndexIsStoredOneBased()
{
    // 2 in the settings is the second filter, as the Windows program stores it.
    m_window->settings().mlFilterIndex = 2;
    m_prompt.openAnswers = {{file(1)}};
    m_prompt.filterChoices = {2};
    m_window->actions()->MessageOpen->trigger();
    // The dialog is shown on index 1, counting from 0, and the chosen 2 is stored back as 3.
    QCOMPARE(m_prompt.filterShown, QList<int>{1});
    QCOMPARE(m_window->settings().mlFilterIndex, 3);
    QVERIFY(m_prompt.fileDialogs.first().contains(QStringLiteral("E-Mailファイル(*.eml) (*.eml)")));
    // Nothing stored yet: the dialog opens on the mail files (.eml and .msg).
    m_window->settings().mlFilterIndex = 0;
    m_prompt.openAnswers = {{file(1)}};
    m_prompt.filterChoices.clear();
    m_window->actions()->MessageOpen->trigger();
    // Index 6 is the last filter, the mail-files one, stored back as 7.
    QCOMPARE(m_prompt.filterShown.last(), 6);
    QVERIFY(m_prompt.fileDialogs.last().endsWith(QStringLiteral(";;メールファイル(*.eml, *.msg) (*.eml *.msg)")));
    QCOMPARE(m_window->settings().mlFilterIndex, 7);
    // Cancelling the dialog leaves the message on display.
    QVERIFY(m_reading->displayed());
    // An empty answer list plays a cancelled dialog.
    m_prompt.openAnswers = {QStringList()};
    m_window->actions()->MessageOpen->trigger();
    QVERIFY(m_reading->displayed());
    QVERIFY(!m_window->headerField(0)->text().isEmpty());
}

void TestRegistrationController::replacingAnotherMessageIsAsked()
{
    // Two different files with the same Message-ID and date.
    const QString first = file(1, QStringLiteral("first"));
    const QString other = m_env->root() + QStringLiteral("/in/other.eml");
    TestEnvironment::writeFile(other, mailBytes(1, QStringLiteral("another message")));
    m_prompt.openAnswers = {{first}};
    m_window->actions()->MessageOpen->trigger();
    m_window->actions()->DBUpdate->trigger();
    // The same message again replaces without a question.
    m_prompt.openAnswers = {{first}};
    m_window->actions()->MessageOpen->trigger();
    m_window->actions()->DBUpdate->trigger();
    QVERIFY(m_prompt.questions.isEmpty());

    m_prompt.openAnswers = {{other}};
    m_prompt.answers = {Prompt::Answer::No};
    m_window->actions()->MessageOpen->trigger();
    m_window->actions()->DBUpdate->trigger();
    // A different message under a stored id is asked about, with No as default.
    QCOMPARE(m_prompt.questions.size(), 1);
    QVERIFY(m_prompt.questions.first().contains(QStringLiteral("置き換えますか")));
    QCOMPARE(m_prompt.defaults.first(), Prompt::Answer::No);
    // No keeps the first file's bytes and leaves DBUpdate on to ask again.
    QCOMPARE(storedBytes(QStringLiteral("<m1@example.jp>")), TestEnvironment::readFile(first));
    QVERIFY(m_window->actions()->DBUpdate->isEnabled());

    m_prompt.answers = {Prompt::Answer::Yes};
    m_window->actions()->DBUpdate->trigger();
    // Yes replaces the bytes in the one row.
    QCOMPARE(storedBytes(QStringLiteral("<m1@example.jp>")), TestEnvironment::readFile(other));
    QCOMPARE(rows("Message_IdxTbl"), 1);
}

void TestRegistrationController::mailboxImportFromTheMenuAndByDrop()
{
    // An mbox file from the menu: registered, summarised, the open list refreshed.
    QByteArray box;
    // Three messages, each after a From separator line, then a fourth with nothing in it.
    for (int n = 1; n <= 3; ++n)
        box += "From MAILER-DAEMON Fri Jan  5 09:03:07 2024\n" + mailBytes(n, QStringLiteral("box")) + "\n";
    box += "From x Fri Jan  5 09:03:07 2024\n\n"; // a message that holds nothing
    const QString mbox = m_env->root() + QStringLiteral("/in/Inbox");
    TestEnvironment::writeFile(mbox, box);
    // The list is opened first so the import's refresh shows on it.
    m_window->actions()->DBConnect->trigger();
    QCOMPARE(m_archive->database().FDTbl1()->rowCount(), 0);
    m_prompt.mailboxAnswers = {mbox};
    m_window->actions()->MailboxImport->trigger();
    QCOMPARE(rows("Message_IdxTbl"), 3);
    // The summary counts 3 registered and 1 that could not be, with a line naming the fourth as
    // empty.
    QVERIFY(m_prompt.informations.last().startsWith(
        QStringLiteral("Inbox: 登録 3 通、置き換え 0 通、登録済み 0 通、登録できず 1 通")));
    QVERIFY(m_prompt.informations.last().contains(QStringLiteral("Inbox #4: ファイルが空です")));
    QVERIFY(m_archive->database().isListOpen());
    // The open list was refreshed to the three new rows.
    QCOMPARE(m_archive->database().FDTbl1()->rowCount(), 3);
    QVERIFY(m_window->actions()->MailboxImport->isEnabled());

    // A Maildir folder dropped on the upper pane.
    const QString maildir = m_env->root() + QStringLiteral("/Maildir");
    // One message in the cur folder makes the folder a Maildir.
    TestEnvironment::writeFile(maildir + QStringLiteral("/cur/1:2,S"), mailBytes(7, QStringLiteral("dropped")));
    QCOMPARE(MailboxReader::kindOf(maildir), MailboxReader::Kind::Maildir);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(maildir)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window->dropTarget(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Dropping the folder imports it as a mailbox instead of reporting it as not a mail file.
    QCoreApplication::sendEvent(m_window->dropTarget(), &drop);
    QCOMPARE(rows("Message_IdxTbl"), 4);
    QVERIFY(m_prompt.informations.last().startsWith(QStringLiteral("Maildir: 登録 1 通")));
    QVERIFY(!m_prompt.informations.contains(QStringLiteral("メールファイルではありません")));
    delete data;
}

// The import runs on a worker with its own connection: the window's loop
// keeps turning meanwhile, "中止" keeps what was stored, and importing
// again completes the mailbox without duplicates.
void TestRegistrationController::mailboxImportRunsOffTheWindowThreadAndCancels()
{
    // Enough messages that the import spans several committed batches, leaving the timer time to
    // cancel between them.
    constexpr int kMessages = 2000;
    QByteArray box;
    for (int n = 1; n <= kMessages; ++n)
        box += "From MAILER-DAEMON Fri Jan  5 09:03:07 2024\n" + mailBytes(n, QStringLiteral("many")) + "\n";
    const QString mbox = m_env->root() + QStringLiteral("/in/Many");
    TestEnvironment::writeFile(mbox, box);
    // Cancelled once a batch is committed, as a user who sees it going.
    int ticks = 0;
    // ticks counts firings during importMailbox; only a turning event loop lets any happen.
    QTimer ticking;
    ticking.setInterval(5);
    connect(&ticking, &QTimer::timeout, this, [&] {
        ++ticks;
        auto* progress = m_window->findChild<QProgressDialog*>();
        // Clicks the progress dialog's button once rows are visible over the window's connection,
        // which is after a batch was committed.
        if (progress && progress->isVisible() && rows("Message_IdxTbl") > 0)
            progress->findChild<QPushButton*>()->click();
    });
    ticking.start();
    // Returns once the import has ended, here by cancellation.
    m_import->importMailbox(mbox);
    ticking.stop();
    QVERIFY(ticks > 0);
    const int stored = rows("Message_IdxTbl");
    // Some but not all messages stored, and the summary says the import stopped part-way.
    QVERIFY2(stored > 0 && stored < kMessages, qPrintable(QString::number(stored)));
    QVERIFY(m_prompt.informations.last().startsWith(QStringLiteral("Many: 登録 %1 通").arg(stored)));
    QVERIFY(m_prompt.informations.last().contains(QStringLiteral("(途中で取りやめました)")));
    QVERIFY(m_window->actions()->MailboxImport->isEnabled());

    // Importing again stores the rest: 2000 minus stored are registered, and the first run's
    // messages count as already registered.
    m_import->importMailbox(mbox);
    QCOMPARE(rows("Message_IdxTbl"), kMessages);
    QVERIFY(m_prompt.informations.last().startsWith(
        QStringLiteral("Many: 登録 %1 通、置き換え 0 通、登録済み %2 通").arg(kMessages - stored).arg(stored)));
}

// A second mailbox, dropped or handed over by a second start while one is
// imported, is imported after it, not inside it.
void TestRegistrationController::mailboxHandedOverDuringAnImportWaitsItsTurn()
{
    QByteArray first;
    // 600 messages, enough that the progress dialog is up when the timer fires.
    for (int n = 1; n <= 600; ++n)
        first += "From MAILER-DAEMON Fri Jan  5 09:03:07 2024\n" + mailBytes(n, QStringLiteral("first")) + "\n";
    const QString firstBox = m_env->root() + QStringLiteral("/in/First");
    TestEnvironment::writeFile(firstBox, first);
    const QString secondBox = m_env->root() + QStringLiteral("/in/Second");
    TestEnvironment::writeFile(
        secondBox, "From MAILER-DAEMON Fri Jan  5 09:03:07 2024\n" + mailBytes(1000, QStringLiteral("second")) + "\n");
    bool handedOver = false;
    QTimer hand;
    hand.setInterval(5);
    connect(&hand, &QTimer::timeout, this, [&] {
        // Hands the second mailbox over once, as soon as the progress dialog exists, while the
        // first import runs.
        if (!handedOver && m_window->findChild<QProgressDialog*>()) {
            handedOver = true;
            m_registration->openFile(secondBox);
        }
    });
    hand.start();
    m_import->importMailbox(firstBox);
    hand.stop();
    QVERIFY(handedOver);
    // The summaries arrive first then second, and 601 rows prove both imports completed.
    QCOMPARE(m_prompt.informations.size(), 2);
    QVERIFY2(m_prompt.informations.at(0).startsWith(QStringLiteral("First: 登録 600 通")),
             qPrintable(m_prompt.informations.at(0)));
    QVERIFY2(m_prompt.informations.at(1).startsWith(QStringLiteral("Second: 登録 1 通")),
             qPrintable(m_prompt.informations.at(1)));
    QCOMPARE(rows("Message_IdxTbl"), 601);
}

TALLOWIN_GUI_TEST_MAIN(TestRegistrationController)

#include "tst_RegistrationController.moc"
