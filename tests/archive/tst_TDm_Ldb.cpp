/*
 * Exercises the archive data module against real database files: creating and opening archives,
 * storing and reading messages, listing and filtering them, locking between processes, and the
 * startup and upgrade path. Before each test, init builds a fresh TestEnvironment, creates an
 * empty archive at data/archive.fdb under its root and makes a ChildProcessRunner tied to
 * m_terminated. Tests then point a TDm_Ldb at that file and open it. Rows are written by
 * insertMessage as an index row plus a data row sharing one ID and date. Lock checks start the
 * command-line tool as a separate process, whose exit code tells whether the file is free.
 */
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveSchema.h"
#include "archive/ArchiveTarget.h"
#include "archive/ArchiveVerification.h"
#include "archive/FirebirdClient.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

// Writes one message as two rows keyed by the same ID and date: an index row with fixed sender and
// type values, then a data row holding the file bytes. Returns false after logging the driver's
// error text as soon as either insert fails, so a rejected index row never gets its data row. The
// file name comes from characters 1 to 4 of the ID, for example "<new1@x>" gives "new1.eml" and
// "<a@x>" gives "a@x>.eml".
bool insertMessage(TDm_Ldb& dm, const QString& id, const QDateTime& date, const QString& subject, const QString& body,
                   const QByteArray& file)
{
    QSqlQuery& q = dm.FDQry();
    q.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID, Message_Date, Sender_Name, Message_Subject, "
                             "Message_dtype, Message_ftype, MailBody) values (:id, :date, :sender, :subject, '1', "
                             "'1', :body)"));
    q.bindValue(QStringLiteral(":id"), id);
    q.bindValue(QStringLiteral(":date"), date);
    q.bindValue(QStringLiteral(":sender"), QStringLiteral("𠮟田 花子"));
    q.bindValue(QStringLiteral(":subject"), subject);
    q.bindValue(QStringLiteral(":body"), body);
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        return false;
    }
    QSqlQuery& d = dm.FDQry();
    d.prepare(QStringLiteral("insert into Message_DatTBL (Message_ID, Message_Date, Message_FileName, "
                             "Message_FileExt, MailDat) values (:id, :date, :name, '.eml', :data)"));
    d.bindValue(QStringLiteral(":id"), id);
    d.bindValue(QStringLiteral(":date"), date);
    // mid(1, 4) skips the leading "<" and keeps at most four characters.
    d.bindValue(QStringLiteral(":name"), id.mid(1, 4) + QStringLiteral(".eml"));
    d.bindValue(QStringLiteral(":data"), file);
    if (!d.exec()) {
        qWarning() << d.lastError().text();
        return false;
    }
    return true;
}

// Runs the command-line check in another process: it succeeds only when no
// other process has the archive open.
int checkFromAnotherProcess(const QString& path, QString* output = nullptr)
{
    // Starts the tool from the binary folder named by the environment, with the arguments "archive
    // check <path>".
    QProcess cli;
    cli.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
              {QStringLiteral("archive"), QStringLiteral("check"), path});
    // Returns -1 if the tool does not finish within 20 seconds; waitForFinished also returns false
    // when the process never started.
    if (!cli.waitForFinished(20000))
        return -1;
    // Standard output comes first and standard error is appended to it, so callers can search one
    // string for either message.
    if (output)
        *output = QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
    return cli.exitCode();
}

} // namespace

// Each slot runs between init and cleanup, so every test gets its own root folder and a newly
// created archive file.
class TestTDm_Ldb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void captionRules_data();
    void captionRules();
    void createMakesSchema();
    void createNeverOverwrites();
    void textOutsideBasicPlaneSurvives();
    void localDateTimeRoundTrip();
    void listIsNewestFirstAndDataQueryFetchesFile();
    void searchRowsGetTheirOwnFileNames();
    void closeReleasesTheFileEvenWithOpenQueries();
    void secondProcessGetsClearMessage();
    void monitorReadsRealOnDiskStructure();
    void upgradeRunsOnlyForOds13_0_data();
    void upgradeRunsOnlyForOds13_0();
    void startupWithoutUsableDatabase();
    void connectionCheck();
    void readOnlyArchiveSaysWhy();
    void colonInALocalPathIsExplained();

private:
    // Owns the temporary root folder that holds the archive, the data folder and the program
    // folder.
    std::unique_ptr<TestEnvironment> m_env;
    // Full path of the archive that init creates, root + "/data/archive.fdb".
    QString m_archive;
    // Handed to the runner at construction; the upgrade test expects it to be true exactly when
    // the upgrade tool ran, and resets it to false before calling connectAtStartup.
    bool m_terminated = false;
    std::unique_ptr<ChildProcessRunner> m_runner;
};

// Runs once before the first test, so the lock-folder setting holds for every test in this
// process.
void TestTDm_Ldb::initTestCase()
{
    useProcessWideFirebirdLockFolder();
}

void TestTDm_Ldb::init()
{
    m_env = std::make_unique<TestEnvironment>();
    m_archive = m_env->root() + QStringLiteral("/data/archive.fdb");
    QDir().mkpath(m_env->root() + QStringLiteral("/data"));
    // createArchive reports success with an empty string and failure with a message, so comparing
    // to QString() checks that the fresh archive was made.
    QCOMPARE(createArchive(ArchiveTarget{QString(), m_archive}), QString());
    m_runner = std::make_unique<ChildProcessRunner>(m_terminated);
}

void TestTDm_Ldb::cleanup()
{
    // The runner is released before the environment whose folder it worked in.
    m_runner.reset();
    m_env.reset();
}

void TestTDm_Ldb::captionRules_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("databaseName");
    // Rows cover an empty host, upper-case LOCALHOST and a host name merely containing
    // "localhost", all treated as local and captioned by file name alone; a remote host is shown
    // in the caption as "host:file name", and databaseName prefixes the full path with it, for
    // example "srv" and "D:\data\mail.fdb" give "srv:D:\data\mail.fdb".
    QTest::newRow("empty host") << ""
                                << "/data/mail.fdb" << true << "Tallowin 管理 -- mail.fdb"
                                << "/data/mail.fdb";
    QTest::newRow("LOCALHOST") << "LOCALHOST"
                               << "/data/mail.fdb" << true << "Tallowin 管理 -- mail.fdb"
                               << "/data/mail.fdb";
    QTest::newRow("db-localhost-1") << "db-localhost-1"
                                    << "/a/b.fdb" << true << "Tallowin 管理 -- b.fdb"
                                    << "/a/b.fdb";
    QTest::newRow("server") << "srv"
                            << "D:\\data\\mail.fdb" << false << "Tallowin 管理 -- srv:mail.fdb"
                            << "srv:D:\\data\\mail.fdb";
    // A host with a port keeps its "/3051" suffix in both the caption and the database name.
    QTest::newRow("server with port") << "127.0.0.1/3051"
                                      << "/srv/アーカイブ.fdb" << false
                                      << "Tallowin 管理 -- 127.0.0.1/3051:アーカイブ.fdb"
                                      << "127.0.0.1/3051:/srv/アーカイブ.fdb";
}

void TestTDm_Ldb::captionRules()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(bool, local);
    QFETCH(QString, caption);
    QFETCH(QString, databaseName);
    const ArchiveTarget target{host, path};
    QCOMPARE(target.isLocal(), local);
    QCOMPARE(archiveCaption(target), caption);
    QCOMPARE(target.databaseName(), databaseName);
}

void TestTDm_Ldb::createMakesSchema()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), m_archive});
    QVERIFY(dm.open());
    const QStringList tables = dm.database().tables(QSql::Tables);
    QVERIFY(tables.contains(QStringLiteral("MESSAGE_IDXTBL"), Qt::CaseInsensitive));
    QVERIFY(tables.contains(QStringLiteral("MESSAGE_DATTBL"), Qt::CaseInsensitive));
    // The view's columns are compared in order, upper-cased; their positions matter because the
    // list model's columns follow them (subject at 7, file name at 8).
    const QSqlRecord view = dm.database().record(QStringLiteral("MAIL_VIEW"));
    QStringList columns;
    for (int i = 0; i < view.count(); ++i)
        columns << view.fieldName(i).toUpper();
    QCOMPARE(
        columns,
        (QStringList{QStringLiteral("MESSAGE_ID"), QStringLiteral("MESSAGE_DATE"), QStringLiteral("ACCOUNT_KEY"),
                     QStringLiteral("SENDER_NAME"), QStringLiteral("SENDER_ADDRESS"), QStringLiteral("RECIEVE_NAME"),
                     QStringLiteral("RECIEVE_ADDRESS"), QStringLiteral("MESSAGE_SUBJECT"),
                     QStringLiteral("MESSAGE_FILENAME"), QStringLiteral("MAILBODY")}));
    // The key pair is unique in both tables.
    const QDateTime date(QDate(2024, 1, 5), QTime(9, 3, 7));
    QVERIFY(insertMessage(dm, QStringLiteral("<a@x>"), date, QStringLiteral("s"), QStringLiteral("b"), "x"));
    // The repeat fails at its first insert, on the index table.
    QVERIFY(!insertMessage(dm, QStringLiteral("<a@x>"), date, QStringLiteral("s"), QStringLiteral("b"), "x"));
    // A data-table row with an existing key pair is rejected even without a matching index insert,
    // so uniqueness holds there on its own.
    QVERIFY(!dm.FDQry().exec(QStringLiteral("insert into Message_DatTBL (Message_ID, Message_Date) values "
                                            "('<a@x>', '2024-01-05 09:03:07')")));
    // Only a lower bound is checked, so adding schema statements does not break this test.
    QVERIFY(archiveSchemaStatements().size() >= 4);
}

void TestTDm_Ldb::createNeverOverwrites()
{
    // The bytes before and after are compared, so even a partial write over the existing archive
    // would fail the test.
    const QByteArray before = TestEnvironment::readFile(m_archive);
    const QString error = createArchive(ArchiveTarget{QString(), m_archive});
    QVERIFY(!error.isEmpty());
    QCOMPARE(TestEnvironment::readFile(m_archive), before);
    const QString notAFolder = m_env->root() + QStringLiteral("/missing-folder/x.fdb");
    // A path in a folder that does not exist must yield an error and leave no file behind.
    QVERIFY(!createArchive(ArchiveTarget{QString(), notAFolder}).isEmpty());
    QVERIFY(!QFileInfo::exists(notAFolder));
}

void TestTDm_Ldb::textOutsideBasicPlaneSurvives()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), m_archive});
    QVERIFY(dm.open());
    // Subject and body mix characters outside the Basic Multilingual Plane (surrogate pairs in
    // QString) with ones inside it, and the body holds a newline.
    const QString subject = QStringLiteral("𠮟責のお知らせ 😀 ①㈱Ⅱ");
    const QString body = QStringLiteral("本文 𠮟 🎉\n二行目 𩸽");
    const QDateTime date(QDate(2023, 12, 31), QTime(23, 59, 59));
    QVERIFY(insertMessage(dm, QStringLiteral("<bmp@x>"), date, subject, body, "raw"));
    // Closing and reopening makes the read-back go through a fresh open of the file.
    dm.close();
    QVERIFY(dm.open());
    QSqlQuery& q = dm.FDQry();
    QVERIFY(q.exec(QStringLiteral("select MESSAGE_SUBJECT, MAILBODY, SENDER_NAME from MAIL_VIEW")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), subject);
    QCOMPARE(q.value(1).toString(), body);
    QCOMPARE(q.value(2).toString(), QStringLiteral("𠮟田 花子"));
}

void TestTDm_Ldb::localDateTimeRoundTrip()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), m_archive});
    QVERIFY(dm.open());
    // The time is explicitly local, and toDateTime() must return an equal value.
    const QDateTime date(QDate(2024, 1, 5), QTime(9, 3, 7), Qt::LocalTime);
    QVERIFY(insertMessage(dm, QStringLiteral("<time@x>"), date, QStringLiteral("t"), QStringLiteral("b"), "f"));
    QSqlQuery& q = dm.FDQry();
    QVERIFY(q.exec(QStringLiteral("select MESSAGE_DATE, cast(MESSAGE_DATE as varchar(30)) from MAIL_VIEW")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDateTime(), date);
    QCOMPARE(q.value(0).toDateTime().time(), QTime(9, 3, 7));
    // Stored as the wall-clock time the display shows, with no zone shift.
    QVERIFY(q.value(1).toString().startsWith(QStringLiteral("2024-01-05 09:03:07")));
    // Ends the active SELECT before the data module runs its own statement.
    q.finish();
    // The key addresses the row with the same local date-time.
    QString error;
    // Finding the row by the same local date-time shows the value was stored without any zone
    // shift.
    QVERIFY(dm.fetchMessageData(QStringLiteral("<time@x>"), date, &error).has_value());
}

void TestTDm_Ldb::listIsNewestFirstAndDataQueryFetchesFile()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), m_archive});
    QVERIFY(dm.open());
    // 70000 bytes with every byte value ((i * 7) mod 256 cycles through all 256), including zeros,
    // so the blob round-trip checks length and binary content.
    QByteArray binary(70000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    const QDateTime older(QDate(2020, 5, 1), QTime(8, 0));
    const QDateTime newer(QDate(2024, 5, 1), QTime(8, 0));
    const QDateTime middle(QDate(2022, 5, 1), QTime(8, 0));
    // Inserted in the order old, new, middle so that a list sorted by insertion would not pass.
    QVERIFY(insertMessage(dm, QStringLiteral("<old1@x>"), older, QStringLiteral("old"), QString(), "o"));
    QVERIFY(insertMessage(dm, QStringLiteral("<new1@x>"), newer, QStringLiteral("new"), QString(), binary));
    QVERIFY(insertMessage(dm, QStringLiteral("<mid1@x>"), middle, QStringLiteral("mid"), QString(), "m"));

    QString error;
    QVERIFY2(dm.openList(&error), qPrintable(error));
    QVERIFY(dm.isListOpen());
    ArchiveListModel* list = dm.FDTbl1();
    // Three rows and ten columns, one per MAIL_VIEW column; column 7 is the subject and column 8
    // the file name.
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->columnCount(), 10);
    QCOMPARE(list->data(list->index(0, 7)).toString(), QStringLiteral("new"));
    QCOMPARE(list->data(list->index(1, 7)).toString(), QStringLiteral("mid"));
    QCOMPARE(list->data(list->index(2, 7)).toString(), QStringLiteral("old"));
    QCOMPARE(list->data(list->index(0, 8)).toString(), QStringLiteral("new1.eml"));

    const auto data = dm.fetchMessageData(QStringLiteral("<new1@x>"), newer, &error);
    QVERIFY(data.has_value());
    QCOMPARE(data->fileName, QStringLiteral("new1.eml"));
    QCOMPARE(data->fileExt, QStringLiteral(".eml"));
    QCOMPARE(data->bytes, binary);
    // A missing ID gives an empty optional while error stays empty.
    QVERIFY(!dm.fetchMessageData(QStringLiteral("<none@x>"), newer, &error).has_value());
    QVERIFY(error.isEmpty()); // no row is not an error of the statement
    dm.closeList();
    QVERIFY(!dm.isListOpen());
    // closeList empties the same model object rather than deleting it, so the pointer taken
    // earlier is still usable.
    QCOMPARE(list->rowCount(), 0);
}

// A search's rows ask for their file names by ID, a chunk at a time; two
// messages sharing an ID (different dates) each get their own, and rows
// the search left out are never read.
void TestTDm_Ldb::searchRowsGetTheirOwnFileNames()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), m_archive});
    QVERIFY(dm.open());
    QSqlDatabase db = dm.database();
    // All 904 inserts run in one transaction and are committed together before the search.
    QVERIFY(db.transaction());
    QSqlQuery index(db);
    QSqlQuery data(db);
    QVERIFY(index.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID, Message_Date, Message_Subject) "
                                         "values (?, ?, ?)")));
    QVERIFY(data.prepare(QStringLiteral("insert into Message_DatTBL (Message_ID, Message_Date, Message_FileName, "
                                        "Message_FileExt, MailDat) values (?, ?, ?, '.eml', 'x')")));
    QHash<QString, QString> expected; // by ID and date
    const auto add = [&](const QString& id, const QDateTime& date, const QString& subject, const QString& name) {
        index.addBindValue(id);
        index.addBindValue(date);
        index.addBindValue(subject);
        data.addBindValue(id);
        data.addBindValue(date);
        data.addBindValue(name);
        QVERIFY2(index.exec() && data.exec(), qPrintable(index.lastError().text() + data.lastError().text()));
        // Keyed by ID plus ISO date, so the twins give two keys such as
        // "<twin@x>2024-03-02T10:00:00" and "<twin@x>2024-03-03T10:00:00".
        expected.insert(id + date.toString(Qt::ISODate), name);
    };
    const QDateTime day(QDate(2024, 3, 1), QTime(10, 0));
    // Odd i get subject "found": 225 of the 450, and the two twins make 227 search rows.
    for (int i = 0; i < 450; ++i)
        add(QStringLiteral("<m%1@x>").arg(i), day.addSecs(i), i % 2 ? QStringLiteral("found") : QStringLiteral("not"),
            QStringLiteral("m%1.eml").arg(i));
    add(QStringLiteral("<twin@x>"), day.addDays(1), QStringLiteral("found"), QStringLiteral("twin-first.eml"));
    add(QStringLiteral("<twin@x>"), day.addDays(2), QStringLiteral("found"), QStringLiteral("twin-second.eml"));
    QVERIFY(db.commit());

    ArchiveFilter filter;
    filter.subject = QStringLiteral("found");
    QString error;
    QVERIFY2(dm.filterList(filter, &error), qPrintable(error));
    ArchiveListModel* list = dm.FDTbl1();
    QCOMPARE(list->rowCount(), 227);
    // Loads the names for every row before they are compared, so each comparison reads a value
    // already fetched.
    list->loadAllFileNames();
    for (int row = 0; row < list->rowCount(); ++row)
        QCOMPARE(list->fileName(row),
                 expected.value(list->messageId(row) + list->messageDate(row).toString(Qt::ISODate)));
}

void TestTDm_Ldb::closeReleasesTheFileEvenWithOpenQueries()
{
    {
        TDm_Ldb dm(*m_runner, m_env->programFolder());
        dm.pointConnection(ArchiveTarget{QString(), m_archive});
        QVERIFY(dm.open());
        for (int i = 0; i < 3; ++i) {
            QVERIFY(insertMessage(dm, QStringLiteral("<m%1@x>").arg(i), QDateTime(QDate(2024, 1, 1 + i), QTime(1, 0)),
                                  QStringLiteral("s"), QStringLiteral("b"), "f"));
        }
        QVERIFY(dm.openList());
        QSqlQuery& unfinished = dm.FDQry();
        QVERIFY(unfinished.exec(QStringLiteral("select * from Message_IdxTbl")));
        // Leaves a statement open with rows unread so close has to deal with it.
        QVERIFY(unfinished.next()); // a SELECT left half read
        dm.close();
        QVERIFY(!dm.isOpen());
        // Another process can have the file now: the engine let it go.
        QCOMPARE(checkFromAnotherProcess(m_archive), 0);
        QVERIFY(dm.open());
        QVERIFY(dm.openList());
        QCOMPARE(dm.FDTbl1()->rowCount(), 3);
    }
    // Checked again after the object went out of scope, so destruction also leaves the file free.
    QCOMPARE(checkFromAnotherProcess(m_archive), 0);
}

void TestTDm_Ldb::secondProcessGetsClearMessage()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), m_archive});
    QVERIFY(dm.open());
    QElapsedTimer timer;
    timer.start();
    QString output;
    // Exit code 1 is the tool's failure while this process holds the archive open.
    QCOMPARE(checkFromAnotherProcess(m_archive, &output), 1);
    // Under 15 seconds, well inside the 20-second limit, so a held lock is reported rather than
    // waited out.
    QVERIFY(timer.elapsed() < 15000);
    QVERIFY2(output.contains(QStringLiteral("別のプログラムが使用中です")), qPrintable(output));
    // The output must carry both the specific in-use message and the general connection failure
    // text.
    QVERIFY(output.contains(QStringLiteral("Data Base 接続NG!!")));
}

void TestTDm_Ldb::readOnlyArchiveSaysWhy()
{
    ReadOnlyFile locked(m_archive);
    // Skipped, not failed, where the file system cannot make the file read-only or the engine
    // opens it anyway.
    if (!locked.active())
        QSKIP("this file system cannot make a file read-only");
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), m_archive});
    QString error;
    if (dm.open(&error))
        QSKIP("the engine opened the read-only file");
    QVERIFY2(error.contains(QStringLiteral("書き込みできないため開けません")), qPrintable(error));
    // The message must name the archive path and tell the user to copy the file before opening it.
    QVERIFY(error.contains(m_archive));
    QVERIFY(error.contains(QStringLiteral("コピーしてから開いてください")));
}

void TestTDm_Ldb::colonInALocalPathIsExplained()
{
    // "backup 10:30.fdb" is a local file, never a server's address: it is
    // created, opened and listed like any other archive.
    const QString named = m_env->root() + QStringLiteral("/data/backup 10:30.fdb");
    // The colon sits only in the file name, so creation succeeds and returns an empty string.
    QCOMPARE(createArchive(ArchiveTarget{QString(), named}), QString());
    QVERIFY(QFileInfo::exists(named));
    {
        TDm_Ldb dm(*m_runner, m_env->programFolder());
        dm.pointConnection(ArchiveTarget{QString(), named});
        QString error;
        QVERIFY2(dm.open(&error), qPrintable(error));
        QVERIFY(dm.openList(&error));
        // The caption keeps the colon and shows only the file name.
        QCOMPARE(dm.caption(), QStringLiteral("Tallowin 管理 -- backup 10:30.fdb"));
        const auto report = ArchiveVerification::verify(dm); // gfix is given the second name too
        QVERIFY2(report.ok(), qPrintable(report.problems.value(0).describe()));
        dm.close();
    }
    // The second name it was opened by is gone again.
    QCOMPARE(QDir(m_env->root() + QStringLiteral("/data"))
                 .entryList({QStringLiteral(".tallowin-*")}, QDir::Files | QDir::Hidden),
             QStringList());
    // A folder with ":" in its own path cannot be helped that way: said clearly.
    const QString inFolder = m_env->root() + QStringLiteral("/data/10:30/mail.fdb");
    QDir().mkpath(QFileInfo(inFolder).absolutePath());
    // Here the colon is in a folder name; createArchive returns an error that mentions folders
    // without ":".
    QVERIFY(createArchive(ArchiveTarget{QString(), inFolder}).contains(QStringLiteral("「:」を含まないフォルダー")));
    // The file is copied in so that open meets a real archive and fails only because of the path.
    QVERIFY(QFile::copy(m_archive, inFolder));
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), inFolder});
    QString error;
    QVERIFY(!dm.open(&error));
    QVERIFY2(error.contains(QStringLiteral("「:」を含まないフォルダー")), qPrintable(error));
    const ArchiveTarget onServer{QStringLiteral("dbserver"), QStringLiteral("C:/data/mail.fdb")};
    // A path on a server host is not judged unusable even though "C:" holds a colon.
    QVERIFY(!onServer.localPathUnusable());
}

void TestTDm_Ldb::monitorReadsRealOnDiskStructure()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    dm.pointConnection(ArchiveTarget{QString(), m_archive});
    QVERIFY(dm.open());
    QString error;
    // Reads the live monitoring row for the open archive, which must report this archive's path
    // and an on-disk structure of major version 12 or later.
    const auto row = dm.readMonitor(&error);
    QVERIFY2(row.has_value(), qPrintable(error));
    QCOMPARE(row->databaseName, m_archive);
    QVERIFY(row->ods.major >= 12);
    // needsUpgrade may be true only when the major version is 13, matching the upgrade test's
    // table.
    QVERIFY(!TDm_Ldb::needsUpgrade(row->ods) || row->ods.major == 13);
}

void TestTDm_Ldb::upgradeRunsOnlyForOds13_0_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("runs");
    // Only ODS 13.0 triggers the upgrade; 13.1 and 12.0 must not.
    QTest::newRow("13.0 (Firebird 4)") << 13 << 0 << true;
    QTest::newRow("13.1 (Firebird 5)") << 13 << 1 << false;
    QTest::newRow("12.0 (Firebird 3)") << 12 << 0 << false;
}

void TestTDm_Ldb::upgradeRunsOnlyForOds13_0()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, runs);
    // A stand-in for the upgrade tool in the program folder's Firebird
    // folder: it records its arguments and takes a moment, as the real one does.
    const QString record = m_env->root() + QStringLiteral("/gfix-called.txt");
    const QString tool = m_env->programFolder() + QStringLiteral("firebird/gfix");
    // The script sleeps 0.2 seconds, then writes each argument on its own line into the record
    // file, so the record exists only if the tool was run.
    TestEnvironment::writeFile(
        tool, QStringLiteral("#!/bin/sh\nsleep 0.2\nprintf '%s\\n' \"$@\" > '%1'\n").arg(record).toUtf8());
    // The script needs the owner execute bit or it could not be started.
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);

    TDm_Ldb dm(*m_runner, m_env->programFolder());
    // The upgrade tool is looked up as "firebird/gfix" under the program folder.
    QCOMPARE(dm.upgradeToolPath(), tool);
    // The probe replaces the real version read, so each data row decides the ODS version seen at
    // startup.
    dm.setOdsProbe([major, minor] { return TDm_Ldb::OdsVersion{major, minor}; });
    m_terminated = false;
    const TDm_Ldb::StartupResult result = dm.connectAtStartup(ArchiveTarget{QString(), m_archive});
    QVERIFY(result.connected);
    QVERIFY(dm.isOpen());
    QCOMPARE(result.caption, QStringLiteral("Tallowin 管理 -- archive.fdb"));
    QCOMPARE(result.upgraded, runs);
    // The record file, the upgraded flag and m_terminated must all agree with the expected outcome
    // for that row.
    QCOMPARE(QFileInfo::exists(record), runs);
    QCOMPARE(m_terminated, runs);
    if (runs) {
        // Empty lines are dropped so the trailing newline after the last argument does not add an
        // element.
        QCOMPARE(QString::fromUtf8(TestEnvironment::readFile(record)).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("-upgrade"), m_archive, QStringLiteral("-user"), QStringLiteral("sysdba"),
                              QStringLiteral("-pass"), QStringLiteral("plonkiver")}));
    }
}

void TestTDm_Ldb::startupWithoutUsableDatabase()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    QSignalSpy captions(&dm, &TDm_Ldb::captionChanged);
    // An empty path must not connect, and the caption falls back to the bare title.
    TDm_Ldb::StartupResult result = dm.connectAtStartup(ArchiveTarget{QString(), QString()});
    QVERIFY(!result.connected);
    QCOMPARE(result.caption, QStringLiteral("Tallowin 管理"));
    // The last captionChanged signal must carry the same bare title, so a window tracking the
    // signal shows no stale file name.
    QCOMPARE(captions.last().first().toString(), QStringLiteral("Tallowin 管理"));

    // 8192 bytes of 'x' are not a database, so the engine fails and startup must return a
    // non-empty error.
    TestEnvironment::writeFile(m_env->root() + QStringLiteral("/garbage.fdb"), QByteArray(8192, 'x'));
    result = dm.connectAtStartup(ArchiveTarget{QString(), m_env->root() + QStringLiteral("/garbage.fdb")});
    QVERIFY(!result.connected);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(result.caption, QStringLiteral("Tallowin 管理"));
}

void TestTDm_Ldb::connectionCheck()
{
    TDm_Ldb dm(*m_runner, m_env->programFolder());
    QString error;
    // An explicit "localhost" host works with a local path, and a check leaves the module closed
    // whether it succeeds or fails.
    QVERIFY(dm.checkConnection(ArchiveTarget{QStringLiteral("localhost"), m_archive}, &error));
    QVERIFY(!dm.isOpen());
    QVERIFY(!dm.checkConnection(ArchiveTarget{QString(), m_env->root() + QStringLiteral("/none.fdb")}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!dm.isOpen());
}

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(TestTDm_Ldb)
#include "tst_TDm_Ldb.moc"
