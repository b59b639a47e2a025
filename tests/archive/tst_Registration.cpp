/*
 * Exercises the message archive from registration to retrieval: registering a message writes an
 * index row (Message_IdxTbl) and a data row (Message_DatTBL) under one Message_ID, and the tests
 * check those rows, re-registration, refused and rolled-back writes, fetching stored bytes back
 * into a folder, the list model's order and sorting, small list rules, column fitting, archive
 * verification, and the tallowin-cli archive commands run as a child process. Each slot gets a
 * fresh archive from ArchiveFixture in init() and hands it back in cleanup(). The fixture's
 * TDm_Ldb connection is what every registration, query and fetch goes through. Tests that start
 * the command line close that connection first, and reopen it when they count rows afterwards.
 */
#include "archive/ArchiveFetch.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveTexts.h"
#include "archive/ArchiveVerification.h"
#include "archive/FirebirdClient.h"
#include "archive/ListRules.h"
#include "archive/Registration.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageSummary.h"
#include "support/ArchiveFixture.h"
#include "support/MsgBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Builds a registration input from given fields instead of parsing a mail, so each stored column
// can be checked against a known value: key, date text and subject come from the caller, the
// sender is fixed, and the body is the subject behind a fixed prefix, e.g. subject "件名" gives body
// "本文 件名". The date is parsed with the same MessageFields::parseMessageDate the archive uses, so a
// date text it cannot read, such as "05.01.2024", makes registerMessage answer NoDate.
Registration::Input inputFor(const QString& file, const QString& id, const QString& date, const QString& subject)
{
    Registration::Input input;
    input.fields.Message_ID = id;
    input.fields.Message_Date = date;
    input.fields.Sender_Name = QStringLiteral("𠮟田");
    input.fields.Message_Subject = subject;
    // Stored as Message_dtype; registersBothRows reads it back as "2".
    input.MDatType = 2;
    input.date = MessageFields::parseMessageDate(date);
    input.mailBody = QStringLiteral("本文 ") + subject;
    // Only the name part is kept; the stored Message_FileName and the extension taken from it come
    // from this, e.g. ".../a.eml" gives "a.eml" and ".eml".
    input.fileName = QFileInfo(file).fileName();
    // The bytes are read once here, so what is stored is the file's content at this moment.
    input.bytes = TestEnvironment::readFile(file);
    return input;
}

} // namespace

class TestRegistration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first slot, not before each test as init() does.
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void registersBothRows();
    void registeringAgainKeepsOneRowWithLastValues();
    void emptyIdAndBadDateWriteNothing();
    void failureBetweenRowsLeavesNoPartialEntry();
    void unreadableFileLeavesNoPartialEntry();
    void fileTypeAndRegisteredFile();
    void fetchReplacesOlderFileAndReportsMissingData();
    void listIsNewestFirstAndSortsByColumn();
    void fontSteps_data();
    void fontSteps();
    void sortOrderOfATitleClick();
    void commandLineRegisterListFetch();
    void fitColumn_data();
    void fitColumn();
    void longFileNameAndExtensionAreStoredWithTheirData();
    void replacementIsReported();
    void refusedInsertIsAnErrorNotAStoredKey_data();
    void refusedInsertIsAnErrorNotAStoredKey();
    void dataRowLeftAloneIsReplaced();
    void verifyFindsWhatIsWrong();
    void registerReportsEachFileAsItIsDone();
    void registerCommitsEveryNFiles();
    void engineOutput_data();
    void engineOutput();

private:
    // Writes a file with the given bytes into the fixture's folder and returns its full path.
    QString mail(const QString& name, const QByteArray& bytes);

    // Set up again for every slot by init(); dm is the archive connection and archive the archive
    // file's path.
    ArchiveFixture m_fx;
};

void TestRegistration::init()
{
    // A failed setup fails the slot here, before its body touches the database.
    QVERIFY(m_fx.setUp());
}

void TestRegistration::cleanup()
{
    m_fx.tearDown();
}

QString TestRegistration::mail(const QString& name, const QByteArray& bytes)
{
    return m_fx.file(name, bytes);
}

// One registration fills both tables under the same Message_ID; the join below finds that pair and
// checks each column against what inputFor put in.
void TestRegistration::registersBothRows()
{
    const QString file = mail(QStringLiteral("a.eml"), "raw bytes \x00\x01 of the file");
    const auto result = Registration::registerMessage(
        *m_fx.dm,
        inputFor(file, QStringLiteral("<a@x>"), QStringLiteral("2024/01/05 9:03:07"), QStringLiteral("件名")));
    QVERIFY2(result.ok(), qPrintable(result.message));
    QSqlQuery q(m_fx.dm->database());
    QVERIFY(q.exec(QStringLiteral("select i.Sender_Name, i.Message_Subject, i.Message_dtype, i.Message_ftype, "
                                  "i.MailBody, d.Message_FileName, d.Message_FileExt, d.MailDat, i.Message_Date "
                                  "from Message_IdxTbl i join Message_DatTBL d on d.Message_ID = i.Message_ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("𠮟田"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("件名"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("2"));
    // Message_ftype comes from the ".eml" extension: the same code "1" that fileTypeCode gives for
    // it.
    QCOMPARE(q.value(3).toString(), QStringLiteral("1"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("本文 件名"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("a.eml"));
    QCOMPARE(q.value(6).toString(), QStringLiteral(".eml"));
    QCOMPARE(q.value(7).toByteArray(), TestEnvironment::readFile(file));
    // The date text "2024/01/05 9:03:07", with its one-digit hour, is stored as a timestamp of
    // 9:03:07 on 5 January 2024.
    QCOMPARE(q.value(8).toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7)));
}

// The second file is a .msg with other bytes, so the type code, the file name and the blob all
// show that every column of both rows takes the last values, not only the subject.
void TestRegistration::registeringAgainKeepsOneRowWithLastValues()
{
    const QString first = mail(QStringLiteral("first.eml"), "first file");
    const QString second = mail(QStringLiteral("second.msg"), "second file");
    QVERIFY(
        Registration::registerMessage(
            *m_fx.dm, inputFor(first, QStringLiteral("<same@x>"), QStringLiteral("2024/01/05"), QStringLiteral("old")))
            .ok());
    // The same key again: the insert fails and the update replaces the values.
    QVERIFY(Registration::registerMessage(
                *m_fx.dm,
                inputFor(second, QStringLiteral("<same@x>"), QStringLiteral("2024/01/05"), QStringLiteral("edited")))
                .ok());
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 1);
    QCOMPARE(m_fx.rows("Message_DatTBL"), 1);
    QSqlQuery q(m_fx.dm->database());
    QVERIFY(q.exec(QStringLiteral("select i.Message_Subject, i.Message_ftype, d.Message_FileName, d.MailDat from "
                                  "Message_IdxTbl i join Message_DatTBL d on d.Message_ID = i.Message_ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("edited"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("2"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("second.msg"));
    QCOMPARE(q.value(3).toByteArray(), QByteArray("second file"));
}

// A key of only spaces counts as empty and a day-first dotted date is not parsed; both are refused
// with a status and nothing is written.
void TestRegistration::emptyIdAndBadDateWriteNothing()
{
    const QString file = mail(QStringLiteral("a.eml"), "x");
    auto result = Registration::registerMessage(
        *m_fx.dm, inputFor(file, QStringLiteral("  "), QStringLiteral("2024/01/05"), QStringLiteral("s")));
    QCOMPARE(result.status, Registration::Result::Status::EmptyId);
    QCOMPARE(result.message, QStringLiteral("このメールデータはDB更新できません"));
    result = Registration::registerMessage(
        *m_fx.dm, inputFor(file, QStringLiteral("<a@x>"), QStringLiteral("05.01.2024"), QStringLiteral("s")));
    // The date check comes after the key check: this input has a key, so the answer is NoDate
    // rather than EmptyId.
    QCOMPARE(result.status, Registration::Result::Status::NoDate);
    // Said in Japanese, with where the date can be typed.
    QVERIFY(result.message.contains(QStringLiteral("日付")));
    QVERIFY(result.message.contains(QStringLiteral("「Message Date:」")));
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 0);
}

void TestRegistration::failureBetweenRowsLeavesNoPartialEntry()
{
    const QString file = mail(QStringLiteral("a.eml"), "x");
    // The third argument is a callback that here returns false; registerMessage then reports
    // DataFailed with the fixed message naming Message_DatTBL, and neither table keeps a row.
    const auto result = Registration::registerMessage(
        *m_fx.dm, inputFor(file, QStringLiteral("<p@x>"), QStringLiteral("2024/01/05 1:02:03"), QStringLiteral("s")),
        [] { return false; });
    QCOMPARE(result.status, Registration::Result::Status::DataFailed);
    QCOMPARE(result.message, QStringLiteral("UPdate できませんでした(Message_DatTBL)"));
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 0);
    QCOMPARE(m_fx.rows("Message_DatTBL"), 0);
    // A later registration of the same message works as if nothing happened.
    QVERIFY(Registration::registerMessage(
                *m_fx.dm,
                inputFor(file, QStringLiteral("<p@x>"), QStringLiteral("2024/01/05 1:02:03"), QStringLiteral("s")))
                .ok());
    QCOMPARE(m_fx.rows("Message_DatTBL"), 1);
}

void TestRegistration::unreadableFileLeavesNoPartialEntry()
{
    // A file that cannot be read is not displayed, so there is nothing to register.
    QString error;
    // A path that does not exist is refused at read time with an error naming the file; an empty
    // file is refused with an error containing "空".
    QVERIFY(!DisplayedMessage::read(m_fx.env->root() + QStringLiteral("/gone.eml"), {}, &error));
    QVERIFY(error.contains(QStringLiteral("gone.eml")));
    QVERIFY(!DisplayedMessage::read(mail(QStringLiteral("empty.eml"), QByteArray()), {}, &error));
    QVERIFY(error.contains(QStringLiteral("空")));
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 0);
}

// The type code is decided by the extension alone and ignores case: "EML" gives "1", "msg" gives
// "2", anything else "0".
void TestRegistration::fileTypeAndRegisteredFile()
{
    QCOMPARE(Registration::fileTypeCode(QStringLiteral("a.EML")), QStringLiteral("1"));
    QCOMPARE(Registration::fileTypeCode(QStringLiteral("a.msg")), QStringLiteral("2"));
    QCOMPARE(Registration::fileTypeCode(QStringLiteral("a.txt")), QStringLiteral("0"));
    // What is stored comes from the displayed message: the bytes read for
    // the display under the name it was given, whatever the file holds later.
    const QString work
        = mail(QStringLiteral("work.eml"), "Message-Id: <w@x>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0900\r\n\r\nb\r\n");
    // The fourth argument is the name the message is shown under; the file is overwritten right
    // after the read, yet inputFrom still gives the name "dropped.eml" and the bytes read here.
    const auto shown = DisplayedMessage::read(work, {}, nullptr, QStringLiteral("dropped.eml"));
    QVERIFY(shown);
    TestEnvironment::writeFile(work, "overwritten later");
    const Registration::Input input = Registration::inputFrom(*shown);
    QCOMPARE(input.fileName, QStringLiteral("dropped.eml"));
    QVERIFY(input.bytes.startsWith("Message-Id: <w@x>"));
    QCOMPARE(input.fields.Message_ID, QStringLiteral("<w@x>"));
    // The key and date are taken from the mail's own Message-Id and Date headers.
    QCOMPARE(input.date, MessageFields::parseMessageDate(input.fields.Message_Date));
}

// Fetching needs both the key and the exact stored timestamp; the date given here is the one
// registered.
void TestRegistration::fetchReplacesOlderFileAndReportsMissingData()
{
    const QString file = mail(QStringLiteral("stored.eml"), "the stored bytes");
    QVERIFY(Registration::registerMessage(
                *m_fx.dm,
                inputFor(file, QStringLiteral("<f@x>"), QStringLiteral("2024/02/03 4:05:06"), QStringLiteral("s")))
                .ok());
    const QString work = m_fx.env->root() + QStringLiteral("/mail_dat");
    // A file of the same name already sits in the target folder; FetchMsgDat writes to that same
    // path, so the stored bytes replace it.
    TestEnvironment::writeFile(work + QStringLiteral("/stored.eml"), "an older file of that name");
    const auto fetched = ArchiveFetch::FetchMsgDat(*m_fx.dm, QStringLiteral("<f@x>"),
                                                   QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)), work);
    QVERIFY2(fetched.ok, qPrintable(fetched.error));
    QCOMPARE(fetched.path, work + QStringLiteral("/stored.eml"));
    QCOMPARE(fetched.fileExt, QStringLiteral(".eml"));
    QCOMPARE(TestEnvironment::readFile(fetched.path), QByteArray("the stored bytes"));

    // An index row without its data row, as an older program could leave.
    QVERIFY(m_fx.dm->FDQry().exec(QStringLiteral("delete from Message_DatTBL")));
    m_fx.dm->FDQry().finish();
    const auto missing = ArchiveFetch::FetchMsgDat(*m_fx.dm, QStringLiteral("<f@x>"),
                                                   QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)), work);
    // noDataRow tells this case apart from an unknown key, and the error is the fixed kNoDataRow
    // text.
    QVERIFY(!missing.ok);
    QVERIFY(missing.noDataRow);
    QCOMPARE(missing.error, ArchiveTexts::kNoDataRow);
    // The index row is still listed, without a file name.
    QVERIFY(m_fx.dm->openList());
    QCOMPARE(m_fx.dm->FDTbl1()->rowCount(), 1);
    // Column 8 carries the data row's file name; with no data row it is empty rather than the row
    // being dropped.
    QCOMPARE(m_fx.dm->FDTbl1()->data(m_fx.dm->FDTbl1()->index(0, 8)).toString(), QString());
}

void TestRegistration::listIsNewestFirstAndSortsByColumn()
{
    // Three keys dated 2020, 2024 and 2022 share one file; their subjects "b件名", "c件名" and "A件名"
    // differ in case on purpose.
    const QString file = mail(QStringLiteral("a.eml"), "x");
    QVERIFY(Registration::registerMessage(
                *m_fx.dm,
                inputFor(file, QStringLiteral("<1@x>"), QStringLiteral("2020/01/01 1:00:00"), QStringLiteral("b件名")))
                .ok());
    QVERIFY(Registration::registerMessage(
                *m_fx.dm,
                inputFor(file, QStringLiteral("<2@x>"), QStringLiteral("2024/01/01 1:00:00"), QStringLiteral("c件名")))
                .ok());
    QVERIFY(Registration::registerMessage(
                *m_fx.dm,
                inputFor(file, QStringLiteral("<3@x>"), QStringLiteral("2022/01/01 1:00:00"), QStringLiteral("A件名")))
                .ok());
    QVERIFY(m_fx.dm->openList());
    ArchiveListModel* list = m_fx.dm->FDTbl1();
    QCOMPARE(list->rowCount(), 3);
    // Newest first: the 2024 message <2@x> heads the list, and column 1 shows its date in the same
    // form it was registered in.
    QCOMPARE(list->messageId(0), QStringLiteral("<2@x>"));
    QCOMPARE(list->data(list->index(0, 1)).toString(), QStringLiteral("2024/01/01 1:00:00"));
    // The body is read when asked for.
    QCOMPARE(list->data(list->index(0, ArchiveListModel::BodyColumn)).toString(), QStringLiteral("本文 c件名"));
    // Column 7 is sorted by the subjects here: ignoring case, "A件名" < "b件名" < "c件名" puts <3@x>
    // first ascending and <2@x> first descending.
    list->sort(7, Qt::AscendingOrder);
    QCOMPARE(list->messageId(0), QStringLiteral("<3@x>")); // case is ignored: "A" before "b"
    list->sort(7, Qt::DescendingOrder);
    QCOMPARE(list->messageId(0), QStringLiteral("<2@x>"));
    // The bodies are the subjects behind one prefix, so sorting by body gives the same order as
    // the subjects.
    list->sort(ArchiveListModel::BodyColumn, Qt::AscendingOrder);
    QCOMPARE(list->messageId(0), QStringLiteral("<3@x>"));
    QCOMPARE(list->data(list->index(0, 8)).toString(), QStringLiteral("a.eml"));
    list->sort(8, Qt::DescendingOrder); // every file name is read for it
    QCOMPARE(list->data(list->index(2, 8)).toString(), QStringLiteral("a.eml"));
}

void TestRegistration::fontSteps_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("shrunk");
    QTest::addColumn<int>("enlarged");
    // Each row pins exact steps: 10 goes to 9 and 11, 11 to 9 and 12, 20 to 18 and 22, 8 to 7 and
    // 9, and 1 shrinks to 0 and grows to 2.
    QTest::newRow("10") << 10 << 9 << 11;
    QTest::newRow("11") << 11 << 9 << 12;
    QTest::newRow("20") << 20 << 18 << 22;
    QTest::newRow("8") << 8 << 7 << 9;
    QTest::newRow("1") << 1 << 0 << 2;
}

void TestRegistration::fontSteps()
{
    QFETCH(int, size);
    QFETCH(int, shrunk);
    QFETCH(int, enlarged);
    QCOMPARE(ListRules::shrinkFontSize(size), shrunk);
    QCOMPARE(ListRules::enlargeFontSize(size), enlarged);
}

// A new column starts ascending; the sorted one turns over.
void TestRegistration::sortOrderOfATitleClick()
{
    using ListRules::nextSortOrder;
    // The arguments are the clicked column, the column sorted now (-1 for none) and the order now;
    // the order only turns over when the first two agree, and any other column gets ascending
    // whatever the current order.
    QCOMPARE(nextSortOrder(3, -1, Qt::DescendingOrder), Qt::AscendingOrder); // first click, newest-first list
    QCOMPARE(nextSortOrder(3, 3, Qt::AscendingOrder), Qt::DescendingOrder);
    QCOMPARE(nextSortOrder(3, 3, Qt::DescendingOrder), Qt::AscendingOrder);
    QCOMPARE(nextSortOrder(4, 3, Qt::DescendingOrder), Qt::AscendingOrder); // another column
    QCOMPARE(nextSortOrder(4, 3, Qt::AscendingOrder), Qt::AscendingOrder);
}

void TestRegistration::commandLineRegisterListFetch()
{
    // The fixture's connection is closed before the child process opens the same archive file.
    m_fx.dm->close();
    // The subject is an encoded word; the list output later must show it as "件名", and the body is
    // plain UTF-8 text.
    const QString a = mail(QStringLiteral("a.eml"),
                           "Message-Id: <cli@x>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\n"
                           "Subject: =?UTF-8?B?5Lu25ZCN?=\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n本文\r\n");
    // Without a Message-ID the key comes from the bytes: registered, and
    // recognised as archived when it comes again.
    const QString noId = mail(QStringLiteral("noid.eml"), "Date: Fri, 05 Jan 2018 09:03:07 +0000\r\n\r\nbody\r\n");
    // The binary's folder comes from TALLOWIN_BIN_DIR; if the variable is unset the path is just
    // "/tallowin-cli".
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    QProcess p;
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("register"), m_fx.archive, a, noId});
    // Every child run gets at most 30 seconds; a timeout fails the test instead of hanging it.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // One line per file, in the order the files were given, each "name: registered".
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("a.eml: registered\nnoid.eml: registered\n"));
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("register"), m_fx.archive, noId});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // Registering the file without Message-ID again derives the same key from the same bytes, so
    // it is reported as already archived and the exit code stays 0.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("noid.eml: already archived\n"));

    // With --body the list is a JSON array whose rows carry upper-case column names, MAILBODY
    // included; ten keys per row.
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("list"), QStringLiteral("--body"), m_fx.archive});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), 2);
    // The message dated 2018 is older than the 2024 one, so newest-first puts its derived key
    // last.
    QVERIFY(
        rows.last().toObject().value(QStringLiteral("MESSAGE_ID")).toString().startsWith(QStringLiteral("<derived.")));
    const QJsonObject row = rows.first().toObject();
    QCOMPARE(row.value(QStringLiteral("MESSAGE_SUBJECT")).toString(), QStringLiteral("件名"));
    QCOMPARE(row.value(QStringLiteral("MAILBODY")).toString(), QStringLiteral("本文"));
    QCOMPARE(row.keys().size(), 10);
    // The date is passed to fetch exactly as the list printed it, so fetch must accept the list's
    // own date form.
    const QString date = row.value(QStringLiteral("MESSAGE_DATE")).toString();

    const QString out = m_fx.env->root() + QStringLiteral("/out");
    QDir().mkpath(out);
    p.start(bin,
            {QStringLiteral("archive"), QStringLiteral("fetch"), m_fx.archive, QStringLiteral("<cli@x>"), date, out});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // fetch prints the path of the file it wrote, and that file holds the registered bytes
    // unchanged.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), out + QStringLiteral("/a.eml"));
    QCOMPARE(TestEnvironment::readFile(out + QStringLiteral("/a.eml")), TestEnvironment::readFile(a));
    // Fetched again into the same folder: the first copy stays.
    p.start(bin,
            {QStringLiteral("archive"), QStringLiteral("fetch"), m_fx.archive, QStringLiteral("<cli@x>"), date, out});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // Fetched again into the same folder, the existing "a.eml" is kept and the copy gets " (2)"
    // before its extension.
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), out + QStringLiteral("/a (2).eml"));
    QCOMPARE(TestEnvironment::readFile(out + QStringLiteral("/a (2).eml")), TestEnvironment::readFile(a));

    // Honest reports: each refusal says why, a replacement says so, and an
    // unknown key is not called a missing file.
    const QString notMail = mail(QStringLiteral("notes.txt"), "Message-Id: <t@x>\r\n\r\nx\r\n");
    const QString empty = mail(QStringLiteral("empty.eml"), QByteArray());
    // The same headers as a.eml, so the same Message-Id <cli@x>, but another body: the run reports
    // it as replaced.
    const QString other = mail(QStringLiteral("other.eml"), TestEnvironment::readFile(a).replace("本文", "別文"));
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("register"), m_fx.archive, notMail, empty, other});
    QVERIFY(p.waitForFinished(30000));
    // Exit code 1 because two of the three files were refused, even though the third was stored.
    QCOMPARE(p.exitCode(), 1);
    // SkipEmptyParts drops the empty piece after the final newline, leaving exactly one entry per
    // file.
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QStringLiteral("notes.txt: メールファイルではありません"));
    // Only the start is compared: the refusal goes on after this text.
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("empty.eml: ファイルが空です")), qPrintable(lines.at(1)));
    QCOMPARE(lines.at(2), QStringLiteral("other.eml: replaced"));
    p.start(
        bin,
        {QStringLiteral("archive"), QStringLiteral("fetch"), m_fx.archive, QStringLiteral("<unknown@x>"), date, out});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 1);
    // An unknown key gives kNoSuchMessage on standard error and exit code 1, not the missing-data
    // report.
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()).trimmed(), ArchiveTexts::kNoSuchMessage);
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("register"), QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                .startsWith(QStringLiteral("usage: tallowin-cli archive register")));
}

void TestRegistration::fitColumn_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("fitted");
    // The size counts characters, not UTF-16 units: a surrogate pair counts as one and is never
    // split, so "a𠮟b" cut to 2 keeps "a𠮟", three UTF-16 units.
    QTest::newRow("short") << QStringLiteral("件名") << 64 << QStringLiteral("件名");
    QTest::newRow("exact") << QStringLiteral("abc") << 3 << QStringLiteral("abc");
    QTest::newRow("cut") << QStringLiteral("abcd") << 3 << QStringLiteral("abc");
    QTest::newRow("pairs count once") << QStringLiteral("𠮟𠮟𠮟") << 2 << QStringLiteral("𠮟𠮟");
    QTest::newRow("never half a pair") << QStringLiteral("a𠮟b") << 2 << QStringLiteral("a𠮟");
    QTest::newRow("empty") << QString() << 1 << QString();
}

void TestRegistration::fitColumn()
{
    QFETCH(QString, value);
    QFETCH(int, size);
    QFETCH(QString, fitted);
    QCOMPARE(Registration::fitColumn(value, size), fitted);
}

void TestRegistration::longFileNameAndExtensionAreStoredWithTheirData()
{
    // An extension longer than its column once left an index row without data.
    const QString file = mail(QStringLiteral("a.") + QStringLiteral("x").repeated(40), "bytes");
    const auto result = Registration::registerMessage(
        *m_fx.dm, inputFor(file, QStringLiteral("<ext@x>"), QStringLiteral("2024/01/05"), QStringLiteral("s")));
    QVERIFY2(result.ok(), qPrintable(result.message));
    // shortened names each column whose value was cut; both rows are still written.
    QVERIFY(result.shortened.contains(QStringLiteral("Message_FileExt")));
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 1);
    QCOMPARE(m_fx.rows("Message_DatTBL"), 1);
    QSqlQuery q(m_fx.dm->database());
    QVERIFY(q.exec(QStringLiteral("select Message_FileExt, MailDat from Message_DatTBL")));
    QVERIFY(q.next());
    // The stored extension keeps the dot and 15 x's, 16 characters in all, while the blob is
    // stored whole.
    QCOMPARE(q.value(0).toString(), u'.' + QStringLiteral("x").repeated(15));
    QCOMPARE(q.value(1).toByteArray(), QByteArray("bytes"));
}

void TestRegistration::replacementIsReported()
{
    const QString a = mail(QStringLiteral("a.eml"), "first");
    const QString b = mail(QStringLiteral("b.eml"), "different");
    const auto key = [](const QString& f) {
        return inputFor(f, QStringLiteral("<r@x>"), QStringLiteral("2024/01/05 1:00:00"), QStringLiteral("s"));
    };
    // First registration: nothing existed, so nothing was replaced.
    auto result = Registration::registerMessage(*m_fx.dm, key(a));
    QVERIFY(!result.replaced);
    result = Registration::registerMessage(*m_fx.dm, key(a));
    // The same key again with the same bytes counts as replaced, but replacedOther stays false;
    // different bytes under the same key set replacedOther, and there is still one data row.
    QVERIFY(result.replaced);
    QVERIFY(!result.replacedOther); // the same bytes again
    result = Registration::registerMessage(*m_fx.dm, key(b));
    QVERIFY(result.replacedOther);
    QCOMPARE(m_fx.rows("Message_DatTBL"), 1);
}

void TestRegistration::refusedInsertIsAnErrorNotAStoredKey_data()
{
    QTest::addColumn<QString>("constraint");
    QTest::addColumn<int>("status");
    // A check constraint that refuses the subject "no" on the index table, or any non-null blob on
    // the data table, makes the insert fail for a reason other than a taken key. The status is
    // carried as an int and compared as one.
    QTest::newRow("index row") << "alter table Message_IdxTbl add constraint CK_Refuse check (Message_Subject <> 'no')"
                               << int(Registration::Result::Status::IndexFailed);
    QTest::newRow("data row") << "alter table Message_DatTBL add constraint CK_Refuse check (MailDat is null)"
                              << int(Registration::Result::Status::DataFailed);
}

void TestRegistration::refusedInsertIsAnErrorNotAStoredKey()
{
    // An insert the database refuses for any reason but a taken key is
    // reported; it is never answered by an update.
    QFETCH(QString, constraint);
    QFETCH(int, status);
    {
        QSqlQuery q(m_fx.dm->database());
        // The query goes out of scope before the connection is closed below.
        QVERIFY(q.exec(constraint));
    }
    m_fx.dm->close();
    const QString file = mail(QStringLiteral("a.eml"), "refused");
    const auto result = Registration::registerMessage(
        *m_fx.dm, inputFor(file, QStringLiteral("<no@x>"), QStringLiteral("2024/01/05 1:00:00"), QStringLiteral("no")));
    QCOMPARE(int(result.status), status);
    // The engine's refusal names the constraint in upper case, and registerMessage passes that
    // text on in its message.
    QVERIFY2(result.message.contains(QStringLiteral("CK_REFUSE")), qPrintable(result.message));
    // The refusal is not taken for an existing key, so no update follows, nothing counts as
    // replaced and both tables stay empty.
    QVERIFY(!result.replaced);
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 0);
    QCOMPARE(m_fx.rows("Message_DatTBL"), 0);
}

void TestRegistration::dataRowLeftAloneIsReplaced()
{
    // A data row without its index row (left by another program): the
    // registration takes its key and says what it replaced.
    QSqlQuery q(m_fx.dm->database());
    QVERIFY(
        q.prepare(QStringLiteral("insert into Message_DatTBL (Message_ID, Message_Date, MailDat) values (?, ?, ?)")));
    q.addBindValue(QStringLiteral("<lone@x>"));
    q.addBindValue(MessageFields::parseMessageDate(QStringLiteral("2024/01/05 1:00:00")));
    q.addBindValue(QByteArray("older bytes"));
    QVERIFY(q.exec());
    // finish() releases the insert so the same query can run the select at the end.
    q.finish();
    const QString file = mail(QStringLiteral("a.eml"), "newer bytes");
    const auto result = Registration::registerMessage(
        *m_fx.dm,
        inputFor(file, QStringLiteral("<lone@x>"), QStringLiteral("2024/01/05 1:00:00"), QStringLiteral("s")));
    QVERIFY2(result.ok(), qPrintable(result.message));
    // The registration takes over the lone data row: it counts as replaced, as replacedOther
    // because the bytes differ, and it adds the missing index row.
    QVERIFY(result.replaced);
    QVERIFY(result.replacedOther);
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 1);
    QVERIFY(q.exec(QStringLiteral("select MailDat from Message_DatTBL")) && q.next());
    QCOMPARE(q.value(0).toByteArray(), QByteArray("newer bytes"));
}

void TestRegistration::verifyFindsWhatIsWrong()
{
    // A sound archive: three messages registered as the window registers them.
    QStringList files;
    for (int i = 1; i <= 3; ++i) {
        // Each body is 60000 copies of one letter, char('a' + i): 'b' for v1, 'c' for v2, 'd' for
        // v3; the Date minutes differ per message.
        files << mail(QStringLiteral("v%1.eml").arg(i),
                      QStringLiteral("Message-Id: <v%1@x>\r\nDate: Fri, 05 Jan 2024 09:0%1:07 +0000\r\n"
                                     "Subject: s\r\nContent-Type: text/plain\r\n\r\n")
                              .arg(i)
                              .toUtf8()
                          + QByteArray(60000, char('a' + i)) + "\r\n");
        QString error;
        const auto shown = DisplayedMessage::read(files.last(), {}, &error);
        QVERIFY(shown);
        QVERIFY(Registration::registerMessage(*m_fx.dm, Registration::inputFrom(*shown)).ok());
    }
    // An Outlook note (no Message-ID, no times) and a mail without a date:
    // keys and dates derived, and the stored bytes agree with them.
    MsgBuilder note;
    // A .msg built from two Unicode properties, with neither a Message-ID nor times; the other
    // file has no Date header, so both keys are derived.
    note.unicode(0x0037, QStringLiteral("メモ")).unicode(0x1000, QStringLiteral("本文"));
    const QString msg = mail(QStringLiteral("note.msg"), note.bytes());
    const QString undated = mail(QStringLiteral("undated.eml"), "Subject: s\r\n\r\nbody\r\n");
    for (const QString& file : {msg, undated}) {
        QString error;
        const auto shown = displayWithoutWindow(file, {}, &error);
        QVERIFY2(shown, qPrintable(error));
        QVERIFY(shown->keyDerived());
        QVERIFY(Registration::registerMessage(*m_fx.dm, Registration::inputFrom(*shown)).ok());
    }
    auto report = ArchiveVerification::verify(*m_fx.dm);
    QVERIFY2(report.ok(), qPrintable(report.problems.value(0).describe()));
    // Three mails plus the note and the undated mail: five messages checked and no problem in a
    // sound archive.
    QCOMPARE(report.messagesChecked, 5);
    // A stored .msg that no longer reads is found.
    {
        QSqlQuery damage(m_fx.dm->database());
        // The note's blob no longer reads as its file type, and verification reports that one
        // message under its derived key.
        QVERIFY(damage.exec(QStringLiteral("update Message_DatTBL set MailDat = 'not a compound file' "
                                           "where Message_FileName = 'note.msg'")));
    }
    // The change is committed before verification reads the archive.
    m_fx.dm->database().commit();
    report = ArchiveVerification::verify(*m_fx.dm);
    QCOMPARE(report.problems.size(), 1);
    QVERIFY2(report.problems.first().messageId.startsWith(QStringLiteral("<derived.")),
             qPrintable(report.problems.first().describe()));
    {
        QSqlQuery undo(m_fx.dm->database());
        // Removing the derived messages from both tables leaves only v1 to v3 for the next checks.
        QVERIFY(undo.exec(QStringLiteral("delete from Message_IdxTbl where Message_ID starting with '<derived.'")));
        QVERIFY(undo.exec(QStringLiteral("delete from Message_DatTBL where Message_ID starting with '<derived.'")));
    }
    m_fx.dm->database().commit();

    // A key typed by hand, an index row without its file, a file without its row.
    QSqlQuery q(m_fx.dm->database());
    // v1's key is renamed in both tables to one its bytes do not give; v2 loses its data row and
    // v3 its index row. Verification must name exactly these three keys.
    QVERIFY(q.exec(QStringLiteral("update Message_DatTBL set Message_ID = '<typed@x>' where Message_ID = '<v1@x>'")));
    QVERIFY(q.exec(QStringLiteral("update Message_IdxTbl set Message_ID = '<typed@x>' where Message_ID = '<v1@x>'")));
    QVERIFY(q.exec(QStringLiteral("delete from Message_DatTBL where Message_ID = '<v2@x>'")));
    QVERIFY(q.exec(QStringLiteral("delete from Message_IdxTbl where Message_ID = '<v3@x>'")));
    q.finish();
    m_fx.dm->database().commit();
    report = ArchiveVerification::verify(*m_fx.dm);
    QStringList found;
    for (const auto& problem : report.problems)
        found << problem.messageId;
    found.sort();
    QCOMPARE(found, (QStringList{QStringLiteral("<typed@x>"), QStringLiteral("<v2@x>"), QStringLiteral("<v3@x>")}));

    // A damaged page: the command line finds it and fails.
    m_fx.dm->close();
    m_fx.dm.reset();
    QFile file(m_fx.archive);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The page size is taken as 16384 bytes here.
    const qsizetype page = 16384;
    // A run of 2000 'd's occurs only in v3's body, whose data row is still stored after the
    // deletions above.
    const qsizetype at = bytes.indexOf(QByteArray(2000, 'd')); // in a page of a stored message
    QVERIFY(at >= 0);
    // at - at % page is the start of the page holding that run, e.g. at = 40000 gives 40000 - 7232
    // = 32768.
    bytes[at - at % page] = 0x07; // the page's type: now it claims to be an index page
    file.seek(0);
    file.write(bytes);
    file.close();
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    QProcess p;
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("verify"), m_fx.archive});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The command line exits with 1 and names both the page damage and a count of problems.
    QCOMPARE(p.exitCode(), 1);
    QVERIFY2(out.contains(QStringLiteral("Firebird の検証でページの損傷が見つかりました")), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("件の問題があります")));
    // A fresh TDm_Ldb is put back into the fixture before cleanup() runs.
    m_fx.dm = std::make_unique<TDm_Ldb>(*m_fx.runner, m_fx.env->programFolder());
}

void TestRegistration::registerReportsEachFileAsItIsDone()
{
    // Output to a pipe is block-buffered unless flushed: a killed run would
    // then have reported nothing of what it stored. Each line must arrive
    // while the run is still going.
    m_fx.dm->close();
    QStringList arguments{QStringLiteral("archive"), QStringLiteral("register"), m_fx.archive};
    // 150 files, enough that storing all of them takes longer than the first line takes to arrive.
    for (int i = 0; i < 150; ++i)
        arguments << mail(QStringLiteral("m%1.eml").arg(i),
                          QStringLiteral("Message-Id: <f%1@x>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\n\r\nb\r\n")
                              .arg(i)
                              .toUtf8());
    QProcess p;
    p.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"), arguments);
    // Waits only for the first output; the kill below cuts the run short there.
    QVERIFY(p.waitForReadyRead(30000));
    p.kill(); // at the first line
    p.waitForFinished();
    // Whatever had been written before the kill is still readable.
    const QByteArray reported = p.readAll();
    QVERIFY(reported.startsWith("m0.eml: registered\n"));
    // Block-buffered output would have come only when all 150 were stored.
    QVERIFY(m_fx.dm->open());
    const int stored = m_fx.rows("Message_IdxTbl");
    // Fewer than 150 rows shows the first line came while the run was still going; at least one
    // row per reported line shows nothing was reported before it was stored.
    QVERIFY2(stored < 150, "the first line came only when the run ended");
    // And what was reported is stored.
    QVERIFY(stored >= reported.count('\n'));
}

void TestRegistration::registerCommitsEveryNFiles()
{
    m_fx.dm->close();
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << mail(QStringLiteral("b%1.eml").arg(i),
                      QStringLiteral("Message-Id: <batch%1@x>\r\nDate: Fri, 05 Jan 2024 09:03:07 +0000\r\n\r\nb\r\n")
                          .arg(i)
                          .toUtf8());
    // A refusal inside a batch takes nothing else with it.
    files.insert(2, mail(QStringLiteral("empty.eml"), ""));
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    QProcess p;
    p.start(bin,
            QStringList{QStringLiteral("archive"), QStringLiteral("register"), QStringLiteral("--commit-every"),
                        QStringLiteral("0"), m_fx.archive}
                + files);
    QVERIFY(p.waitForFinished(30000));
    // A batch size of 0 is refused with exit code 2.
    QCOMPARE(p.exitCode(), 2);
    p.start(bin,
            QStringList{QStringLiteral("archive"), QStringLiteral("register"), QStringLiteral("--commit-every"),
                        QStringLiteral("2"), m_fx.archive}
                + files);
    QVERIFY(p.waitForFinished(30000));
    // Exit code 1 for the single refusal; the lines follow the argument order, and the refusal
    // text names the file.
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
             QStringLiteral("b0.eml: registered\nb1.eml: registered\nempty.eml: ファイルが空です: empty.eml\n"
                            "b2.eml: registered\nb3.eml: registered\nb4.eml: registered\n"));
    QVERIFY(m_fx.dm->open());
    // All five good files are in both tables: the refused file inside a batch of 2 took none of
    // its neighbours with it.
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 5);
    QCOMPARE(m_fx.rows("Message_DatTBL"), 5);
}

void TestRegistration::engineOutput_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("damage");
    // Empty output means no damage, and page warnings alone, as a crash can leave, are not damage;
    // any page or record-level error, or text that is no summary at all, counts as damage.
    QTest::newRow("sound") << QString() << false;
    QTest::newRow("orphan pages after a crash")
        << "Summary of validation errors Number of database page warnings : 12" << false;
    QTest::newRow("page errors")
        << "Summary of validation errors Number of database page errors : 1 Number of database page warnings : 1"
        << true;
    QTest::newRow("record errors") << "Summary of validation errors Number of record level errors : 3" << true;
    QTest::newRow("anything else") << "I/O error during open" << true;
}

void TestRegistration::engineOutput()
{
    QFETCH(QString, output);
    QFETCH(bool, damage);
    QCOMPARE(ArchiveVerification::engineOutputShowsDamage(output), damage);
}

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_Registration.moc"
