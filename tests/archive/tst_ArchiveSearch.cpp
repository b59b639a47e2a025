/*
 * Tests the archive's search filter, list sorting, stored search inputs, pattern history, history
 * files, export naming and writing, deletion, and the command-line verbs, all against an embedded
 * archive that ArchiveFixture builds for each test. init adds five messages through add, which
 * writes a matching index row and data row per message; each test then drives m_fx.dm (filterList,
 * openList, FDTbl1) and reads the visible order back through listedIds. cleanup tears the fixture
 * down after every test function and data row, so each one starts from the same five rows. The
 * command-line test closes the fixture's connection first, then runs tallowin-cli on the same
 * archive file.
 */
#include "archive/ArchiveDeletion.h"
#include "archive/ArchiveExport.h"
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/ArchiveTexts.h"
#include "archive/BodyIndex.h"
#include "archive/Registration.h"
#include "archive/SearchHistory.h"
#include "archive/SearchParameters.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageSummary.h"
#include "settings/ParameterTable.h"
#include "support/ArchiveFixture.h"

#include <QCollator>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// The search filter, the export names and the deletion, on a real embedded
// archive; the command-line verbs that call them.
class TestArchiveSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    // Runs after every test function and every data row, so rows, triggers or exceptions one test
    // adds never reach the next.
    void cleanup() { m_fx.tearDown(); }

    void filterNarrowsTheList_data();
    void filterNarrowsTheList();
    void missingSubjectsAndNamesAreFound();
    void iso2022JpExtensionCharactersAreFound();
    void typedTextChangesNothing();
    void filterAndSortStayUntilCleared();
    void fileNamesUnreadOnceAreReadAgain();
    void storedInputsAndTheirFallbacks_data();
    void storedInputsAndTheirFallbacks();
    void patternHistoryCommits();
    void historyFiles();
    void exportNames_data();
    void exportNames();
    void exportWritesTheStoredFile();
    void deletionRemovesBothRowsOrNeither();
    void commandLineSearchExportDelete();
    void sortFollowsTheCollator();
    void equalTextsKeepTheirOrderEitherWay();

private:
    // Writes one row to each of the two tables under the same ID and date; file becomes MailDat,
    // and its default "stored bytes" is what the command-line export test reads back.
    void add(const QString& id, const QDateTime& date, const QString& subject, const QString& sender,
             const QString& body, const QByteArray& file = "stored bytes");
    // Message IDs in the list model's current row order, which is newest first unless a sort has
    // been set.
    QStringList listedIds() const;
    // Runs tallowin-cli from TALLOWIN_BIN_DIR and returns its standard output; if the process is
    // not finished within 60 s it returns an empty string and leaves *exitCode as it was.
    QString cli(const QStringList& arguments, int* exitCode, QString* errors = nullptr) const;

    ArchiveFixture m_fx;
};

void TestArchiveSearch::init()
{
    // A failed setUp fails the test before the test function runs.
    QVERIFY(m_fx.setUp());
    // Times default to noon, so only the rows that give an hour test a boundary.
    const auto at
        = [](int y, int m, int d, int h = 12, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); };
    // The dates give this newest-first order: c (10 March 10:00), b (10 March 0:00), a (5 March
    // 9:07), e (1 March noon), d (1 February), which the "everything" row expects.
    add(QStringLiteral("a"), at(2024, 3, 5, 9, 7), QStringLiteral("請求書のご案内"), QStringLiteral("山田 太郎"),
        QStringLiteral("お見積りの件、ご依頼ありがとうございます。"));
    // b sits at midnight to test the day boundaries, and carries a quote in its sender and % and _
    // in its body.
    add(QStringLiteral("b"), at(2024, 3, 10, 0, 0), QStringLiteral("請求"), QStringLiteral("O'Brien"),
        QStringLiteral("Hello World 50%_off"));
    add(QStringLiteral("c"), at(2024, 3, 10, 10, 0), QStringLiteral("Re: 会議"), QStringLiteral("Sato"),
        QStringLiteral("会議の資料です"));
    // d and e differ only by _ against - in the subject, which separates ? from a literal _.
    add(QStringLiteral("d"), at(2024, 2, 1), QStringLiteral("report_2024"), QStringLiteral("suzuki"),
        QStringLiteral("先日の見積について、依頼 そして 見積"));
    add(QStringLiteral("e"), at(2024, 3, 1), QStringLiteral("report-2024"), QStringLiteral("x"),
        QStringLiteral("nothing"));
}

void TestArchiveSearch::add(const QString& id, const QDateTime& date, const QString& subject, const QString& sender,
                            const QString& body, const QByteArray& file)
{
    QSqlQuery q(m_fx.dm->database());
    // The column list puts the sender before the subject, so the binds below follow that order,
    // not the order of add's parameters.
    QVERIFY(q.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID, Message_Date, Sender_Name, "
                                     "Message_Subject, MailBody) values (?, ?, ?, ?, ?)")));
    q.addBindValue(id);
    q.addBindValue(date);
    q.addBindValue(sender);
    q.addBindValue(subject);
    q.addBindValue(body);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // The data row's file name is the ID plus ".eml", which fileNamesUnreadOnceAreReadAgain checks
    // row by row.
    QVERIFY(q.prepare(QStringLiteral("insert into Message_DatTBL (Message_ID, Message_Date, Message_FileName, "
                                     "Message_FileExt, MailDat) values (?, ?, ?, ?, ?)")));
    q.addBindValue(id);
    q.addBindValue(date);
    q.addBindValue(id + QStringLiteral(".eml"));
    q.addBindValue(QStringLiteral(".eml"));
    q.addBindValue(file);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // Releases the statement before the test goes on using the same database.
    q.finish();
}

QStringList TestArchiveSearch::listedIds() const
{
    QStringList ids;
    const ArchiveListModel* list = m_fx.dm->FDTbl1();
    for (int r = 0; r < list->rowCount(); ++r)
        ids << list->messageId(r);
    return ids;
}

void TestArchiveSearch::filterNarrowsTheList_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QStringList>("body");
    QTest::addColumn<bool>("allLines");
    // No sort is set here, so every expected list is newest first.
    QTest::addColumn<QStringList>("expected"); // newest first
    const QDate early(2000, 1, 1);
    const QDate late(2030, 1, 1);
    const QStringList none;
    QTest::newRow("everything") << early << late << QString() << QString() << none << false
                                << QStringList{"c", "b", "a", "e", "d"};
    // A pattern without wildcards must match the whole field: "請求" matches b only, not a's longer
    // "請求書のご案内".
    QTest::newRow("whole field") << early << late << "請求" << QString() << none << false << QStringList{"b"};
    QTest::newRow("*請求*") << early << late << "*請求*" << QString() << none << false << QStringList{"b", "a"};
    // The to date takes its whole day: c at 10:00 on 10 March is in, and e at noon on 1 March is
    // in; only d (1 February) is left out.
    QTest::newRow("to date takes its whole day") << QDate(2024, 3, 1) << QDate(2024, 3, 10) << QString() << QString()
                                                 << none << false << QStringList{"c", "b", "a", "e"};
    QTest::newRow("one day") << QDate(2024, 3, 10) << QDate(2024, 3, 10) << QString() << QString() << none << false
                             << QStringList{"c", "b"};
    // No message falls on 9 March, so nothing is listed.
    QTest::newRow("the day before") << QDate(2024, 3, 9) << QDate(2024, 3, 9) << QString() << QString() << none << false
                                    << none;
    // ? takes exactly one character, so it matches both the _ in d and the - in e.
    QTest::newRow("? is one character") << early << late << "report?2024" << QString() << none << false
                                        << QStringList{"e", "d"};
    // The database's own wildcards are taken literally: _ matches only d, and % in rep% finds
    // nothing because no subject holds "rep%".
    QTest::newRow("_ is itself") << early << late << "report_2024" << QString() << none << false << QStringList{"d"};
    QTest::newRow("% is itself") << early << late << QString() << QString() << QStringList{"50%_off"} << false
                                 << QStringList{"b"};
    QTest::newRow("% does not match any run") << early << late << "rep%" << QString() << none << false << none;
    QTest::newRow("quote") << early << late << QString() << "O'Brien" << none << false << QStringList{"b"};
    // Latin letters compare without case: "RE: *" matches "Re: 会議" and "sato" matches "Sato".
    QTest::newRow("latin letters ignore case") << early << late << "RE: *"
                                               << "sato" << none << false << QStringList{"c"};
    QTest::newRow("case in the body") << early << late << QString() << QString() << QStringList{"hello world"} << false
                                      << QStringList{"b"};
    // The * runs across the blank in "山田 太郎".
    QTest::newRow("sender with a blank") << early << late << QString() << "山田*" << none << false << QStringList{"a"};
    // Body lines are ORed without allLines: 会議 gives c, 依頼 gives a and d, listed newest first.
    QTest::newRow("body or") << early << late << QString() << QString() << QStringList{"会議", "依頼"} << false
                             << QStringList{"c", "a", "d"};
    // With allLines both words must appear: a and d hold 見積 and 依頼, c holds neither.
    QTest::newRow("body and") << early << late << QString() << QString() << QStringList{"見積", "依頼"} << true
                              << QStringList{"a", "d"};
    // A blank inside a line asks for the words in that order with anything between: d has 依頼
    // followed later by 見積, while a has 見積 only before 依頼.
    QTest::newRow("blank: in this order")
        << early << late << QString() << QString() << QStringList{"依頼 見積"} << false << QStringList{"d"};
    // A full-width blank works the same way: both a and d have 見積 followed later by 依頼.
    QTest::newRow("full-width blank") << early << late << QString() << QString() << QStringList{"見積　依頼"} << false
                                      << QStringList{"a", "d"};
    // An empty line matches every body, so under OR it lets every row through, and under AND (next
    // row) only 会議 still narrows, leaving c.
    QTest::newRow("empty line with or matches every body")
        << early << late << QString() << QString() << QStringList{"会議", ""} << false
        << QStringList{"c", "b", "a", "e", "d"};
    QTest::newRow("empty line with and") << early << late << QString() << QString() << QStringList{"会議", ""} << true
                                         << QStringList{"c"};
    // Lines of blanks alone apply no body filter; the from date alone drops d.
    QTest::newRow("only blank lines: no body filter")
        << QDate(2024, 3, 1) << late << QString() << QString() << QStringList{" ", ""} << true
        << QStringList{"c", "b", "a", "e"};
    // Every field at once: the subject keeps a and b, the 依頼 body line keeps a, and the sender
    // pattern * keeps both.
    QTest::newRow("all conditions") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << "*請求*"
                                    << "*" << QStringList{"依頼"} << false << QStringList{"a"};
}

void TestArchiveSearch::filterNarrowsTheList()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, subject);
    QFETCH(QString, sender);
    QFETCH(QStringList, body);
    QFETCH(bool, allLines);
    QFETCH(QStringList, expected);
    ArchiveFilter filter{from, to, subject, sender, body, allLines};
    QString error;
    // filterList returns false and fills error on failure; on success the model holds only the
    // matching rows.
    QVERIFY2(m_fx.dm->filterList(filter, &error), qPrintable(error));
    QCOMPARE(listedIds(), expected);
}

void TestArchiveSearch::missingSubjectsAndNamesAreFound()
{
    // NULL as other programs and earlier versions wrote it, and a message
    // without Subject and From registered now.
    add(QStringLiteral("null"), QDateTime(QDate(2024, 3, 2), QTime(8, 0)), QString(), QString(), QStringLiteral("x"));
    // A message with neither a Subject nor a From header.
    const QByteArray bytes = "Message-Id: <bare@x>\r\nDate: Sat, 02 Mar 2024 09:00:00 +0000\r\n\r\nbare\r\n";
    const auto shown = DisplayedMessage::fromBytes(bytes, QStringLiteral("bare.eml"), {}, nullptr);
    QVERIFY(shown);
    QVERIFY(Registration::registerMessage(*m_fx.dm, Registration::inputFrom(*shown)).ok());
    QSqlQuery q(m_fx.dm->database());
    QVERIFY(q.exec(
        QStringLiteral("select Message_Subject, Sender_Name from Message_IdxTbl where Message_ID = '<bare@x>'")));
    QVERIFY(q.next());
    // Registration stores something other than NULL for the missing headers, unlike the "null" row
    // added above.
    QVERIFY(!q.value(0).isNull() && !q.value(1).isNull());
    q.finish();
    // Both * and ** match the NULL row and the registered one; <bare@x> (9:00) lists before "null"
    // (8:00), newest first.
    for (const QString& pattern : {QStringLiteral("*"), QStringLiteral("**")}) {
        ArchiveFilter filter{QDate(2024, 3, 2), QDate(2024, 3, 3), pattern, pattern, {}, false};
        QString error;
        QVERIFY2(m_fx.dm->filterList(filter, &error), qPrintable(error));
        QCOMPARE(listedIds(), (QStringList{QStringLiteral("<bare@x>"), QStringLiteral("null")}));
    }
    // A pattern that needs text still leaves them out.
    ArchiveFilter filter{QDate(2024, 3, 2), QDate(2024, 3, 3), QStringLiteral("*?*"), QString(), {}, false};
    // Called without an error pointer; *?* needs at least one character, so both rows stay out.
    QVERIFY(m_fx.dm->filterList(filter));
    QCOMPARE(listedIds(), QStringList());
}

void TestArchiveSearch::iso2022JpExtensionCharactersAreFound()
{
    // As an iPhone writes 髙橋 and 山﨑 and Windows ① in ISO-2022-JP: stored
    // as those characters, not as private-use code points, and found by them.
    const QByteArray bytes = "Message-Id: <jis@x>\r\nDate: Wed, 20 Mar 2024 09:00:00 +0900\r\n"
                             "From: =?ISO-2022-JP?B?GyRCOzN5dRsoQg==?= <yamazaki@x.jp>\r\n"
                             "Subject: =?ISO-2022-JP?B?GyRCfGI2NhsoQg==?=\r\n"
                             "Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n"
                             "\x1b$B|b66MM-!$N$*OC\x1b(B\r\n"; // 髙橋様①のお話
    QString error;
    const auto shown = displayBytesWithoutWindow(bytes, QStringLiteral("jis.eml"), {}, &error);
    QVERIFY2(shown, qPrintable(error));
    QVERIFY(Registration::registerMessage(*m_fx.dm, Registration::inputFrom(*shown)).ok());
    const QDate from(2024, 3, 1);
    const QDate to(2024, 3, 31);
    const QStringList expected{QStringLiteral("<jis@x>")};
    // Returns the IDs, or a one-element list holding the error text, so a failing search shows its
    // reason in the QCOMPARE output.
    const auto search = [&](const ArchiveFilter& filter) {
        QString error;
        return m_fx.dm->filterList(filter, &error) ? listedIds() : QStringList{error};
    };
    for (const QString& word : {QStringLiteral("髙橋"), QStringLiteral("①")}) {
        // First found through the direct body search, then again after merging the waiting body
        // into the index.
        QCOMPARE(search(ArchiveFilter{from, to, QString(), QString(), {word}, false}), expected);
        // Through the body index too, once the waiting body is merged.
        QVERIFY(BodyIndex::mergePending(m_fx.dm->database(), 1));
        QCOMPARE(search(ArchiveFilter{from, to, QString(), QString(), {word}, false}), expected);
    }
    // The same characters are found in the subject and the sender too.
    QCOMPARE(search(ArchiveFilter{from, to, QStringLiteral("*髙橋*"), QString(), {}, false}), expected);
    QCOMPARE(search(ArchiveFilter{from, to, QString(), QStringLiteral("山﨑"), {}, false}), expected);
}

void TestArchiveSearch::typedTextChangesNothing()
{
    const QDate early(2000, 1, 1);
    const QDate late(2030, 1, 1);
    // Each string carries quotes, comment marks, a backslash or the database's escape characters,
    // and each is tried in all three fields.
    for (const QString& hostile : {QStringLiteral("'; drop table Message_IdxTbl; --"), QStringLiteral("*' or '1'='1*"),
                                   QStringLiteral("\\"), QStringLiteral("a\\%b"), QStringLiteral("\"")}) {
        for (int field = 0; field < 3; ++field) {
            ArchiveFilter filter{early, late};
            (field == 0 ? filter.subject : field == 1 ? filter.sender : filter.bodyLines.emplace_back()) = hostile;
            QString error;
            // Each must run without an error and match none of the five rows.
            QVERIFY2(m_fx.dm->filterList(filter, &error), qPrintable(hostile + QStringLiteral(": ") + error));
            QCOMPARE(listedIds(), QStringList());
        }
    }
    // The table still holds the five rows after all these searches.
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 5);
    // The text is found when it is there.
    add(QStringLiteral("f"), QDateTime(QDate(2024, 4, 1), QTime(8, 0)), QStringLiteral("'; drop table x"),
        QStringLiteral("a\\%b"), QStringLiteral("back\\slash"));
    // Sender "A\%B" matches "a\%b" with case ignored and the backslash and % taken literally; the
    // body line "\" matches the backslash in "back\slash".
    ArchiveFilter filter{early, late, QStringLiteral("'; drop*"), QStringLiteral("A\\%B"), {QStringLiteral("\\")}};
    QVERIFY(m_fx.dm->filterList(filter));
    QCOMPARE(listedIds(), QStringList{"f"});
}

// Names the archive could not give are not taken as "no file": the list
// asks again, and says it failed meanwhile.
void TestArchiveSearch::fileNamesUnreadOnceAreReadAgain()
{
    QVERIFY(m_fx.dm->openList());
    ArchiveListModel* list = m_fx.dm->FDTbl1();
    // The connection is closed under the open model, so the next load fails and reports why.
    m_fx.dm->database().close();
    QString error;
    QVERIFY(!list->loadAllFileNames(&error));
    QVERIFY(!error.isEmpty());
    // Once reopened the load succeeds, which shows the failed names were not kept as empty.
    QVERIFY(m_fx.dm->open());
    QVERIFY(list->loadAllFileNames());
    for (int r = 0; r < list->rowCount(); ++r)
        QCOMPARE(list->fileName(r), list->messageId(r) + QStringLiteral(".eml"));
}

void TestArchiveSearch::filterAndSortStayUntilCleared()
{
    ArchiveListModel* list = m_fx.dm->FDTbl1();
    QVERIFY(m_fx.dm->openList());
    // The sort is set before the filter, and the filter keeps it.
    list->sort(list->columnOf(QStringLiteral("MESSAGE_SUBJECT")), Qt::AscendingOrder);
    QVERIFY(m_fx.dm->filterList(ArchiveFilter{QDate(2024, 3, 1), QDate(2024, 3, 31)}));
    const QStringList bySubject{"c", "e", "b", "a"}; // Re: 会議, report-2024, 請求, 請求書のご案内
    QCOMPARE(listedIds(), bySubject);
    // Closed and opened again, as a deletion does: the same rows, the same order.
    m_fx.dm->closeList();
    QVERIFY(m_fx.dm->openList());
    QCOMPARE(listedIds(), bySubject);
    QVERIFY(m_fx.dm->isListFiltered());
    // After clearListFilter a reopen lists all five rows again.
    m_fx.dm->clearListFilter();
    m_fx.dm->closeList();
    QVERIFY(m_fx.dm->openList());
    QCOMPARE(listedIds().size(), 5);
}

// The list sorts as the collator orders its texts, whatever it uses to get
// there (a sort by collation keys once broke the case rule: Debian's Qt
// collates without ICU, and its keys keep letter case).
void TestArchiveSearch::sortFollowsTheCollator()
{
    // Subjects mixing case, embedded numbers and kana; their dates (January 2023) lie before the
    // five rows from init.
    const QStringList subjects{"item 10", "Item 9", "アイテム", "item 2", "ITEM 1", "あいうえお", "Zeta", "alpha"};
    for (int i = 0; i < subjects.size(); ++i)
        add(QStringLiteral("s%1").arg(i), QDateTime(QDate(2023, 1, 1 + i), QTime(8, 0)), subjects.at(i),
            QStringLiteral("x"), QStringLiteral("y"));
    ArchiveListModel* list = m_fx.dm->FDTbl1();
    QVERIFY(m_fx.dm->openList());
    const int column = list->columnOf(QStringLiteral("MESSAGE_SUBJECT"));
    list->sort(column, Qt::AscendingOrder);
    QStringList listed;
    for (int r = 0; r < list->rowCount(); ++r)
        listed << list->data(list->index(r, column)).toString();
    // expected starts as the listed order itself, so a stable sort by this collator leaves it
    // unchanged only if the list was already in collator order; numeric mode puts "item 2" before
    // "item 10".
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    QStringList expected = listed;
    std::stable_sort(expected.begin(), expected.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    QCOMPARE(listed, expected);
    // By date, newest first when descending.
    list->sort(list->columnOf(QStringLiteral("MESSAGE_DATE")), Qt::DescendingOrder);
    QCOMPARE(list->messageId(0), QStringLiteral("c"));
    QCOMPARE(list->messageId(list->rowCount() - 1), QStringLiteral("s0"));
}

// A sort by a text column is stable in both directions: rows of equal
// text keep the order the previous sort gave them.
void TestArchiveSearch::equalTextsKeepTheirOrderEitherWay()
{
    // Subjects by ID: t0 b, t1 a, t2 B, t3 a, t4 c, t5 b, t6 A.
    const QStringList subjects{"b", "a", "B", "a", "c", "b", "A"};
    for (int i = 0; i < subjects.size(); ++i)
        add(QStringLiteral("t%1").arg(i), QDateTime(QDate(2023, 2, 1 + i), QTime(8, 0)), subjects.at(i),
            QStringLiteral("x"), QStringLiteral("y"));
    ArchiveListModel* list = m_fx.dm->FDTbl1();
    QVERIFY(m_fx.dm->filterList(ArchiveFilter{QDate(2023, 2, 1), QDate(2023, 2, 28)}));
    const auto ids = [list] {
        QStringList out;
        for (int r = 0; r < list->rowCount(); ++r)
            out << list->messageId(r);
        return out;
    };
    const int subject = list->columnOf(QStringLiteral("MESSAGE_SUBJECT"));
    // Sorting by date first puts the rows in order t0 to t6; the case-insensitive subject sort
    // then groups a (t1, t3, t6), b (t0, t2, t5) and c (t4), each group keeping that date order.
    list->sort(list->columnOf(QStringLiteral("MESSAGE_DATE")), Qt::AscendingOrder);
    list->sort(subject, Qt::AscendingOrder); // the case is ignored
    QCOMPARE(ids(), (QStringList{"t1", "t3", "t6", "t0", "t2", "t5", "t4"}));
    list->sort(list->columnOf(QStringLiteral("MESSAGE_DATE")), Qt::AscendingOrder);
    // Descending reverses the groups but not the rows inside them: t0, t2, t5 keep their date
    // order behind t4.
    list->sort(subject, Qt::DescendingOrder);
    QCOMPARE(ids(), (QStringList{"t4", "t0", "t2", "t5", "t1", "t3", "t6"}));
}

void TestArchiveSearch::storedInputsAndTheirFallbacks_data()
{
    QTest::addColumn<QString>("fromDate");
    QTest::addColumn<QString>("toDate");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    // The "Dummy Data" value counts as unset: from falls back to one month before today, 15 June
    // giving 15 May, and to falls back to today.
    QTest::newRow("not set") << kDummyData << QString() << QDate(2025, 6, 15) << QDate(2025, 5, 15)
                             << QDate(2025, 6, 15);
    // One month before 31 March lands on the last day of February: 28 in 2025, 29 in the leap year
    // 2024.
    QTest::newRow("31 March") << QString() << QString() << QDate(2025, 3, 31) << QDate(2025, 2, 28)
                              << QDate(2025, 3, 31);
    QTest::newRow("31 March, leap year") << QString() << QString() << QDate(2024, 3, 31) << QDate(2024, 2, 29)
                                         << QDate(2024, 3, 31);
    // Text that cannot be read as a date, or an impossible month and day, falls back as if unset.
    QTest::newRow("unreadable") << "yesterday"
                                << "2024/13/40" << QDate(2025, 6, 15) << QDate(2025, 5, 15) << QDate(2025, 6, 15);
    // A single-digit month and day are read; storing always writes them zero-padded, as the checks
    // below show.
    QTest::newRow("stored") << "2024/01/05"
                            << "2024/2/9" << QDate(2025, 6, 15) << QDate(2024, 1, 5) << QDate(2024, 2, 9);
}

void TestArchiveSearch::storedInputsAndTheirFallbacks()
{
    QFETCH(QString, fromDate);
    QFETCH(QString, toDate);
    QFETCH(QDate, today);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    ParameterTable parameters;
    parameters.setValue(QStringLiteral("FromDate"), fromDate);
    parameters.setValue(QStringLiteral("ToDate"), toDate);
    const SearchInputs inputs = readSearchInputs(parameters, today);
    QCOMPARE(inputs.from, from);
    QCOMPARE(inputs.to, to);
    QCOMPARE(inputs.subject, QString()); // "Dummy Data" is no pattern
    storeSearchInputs(parameters, SearchInputs{QDate(2024, 1, 5), QDate(2024, 12, 31), "*請求*", "O'Brien"});
    QCOMPARE(parameters.value(QStringLiteral("FromDate")), QStringLiteral("2024/01/05"));
    QCOMPARE(parameters.value(QStringLiteral("ToDate")), QStringLiteral("2024/12/31"));
    QCOMPARE(parameters.value(QStringLiteral("Subject")), QStringLiteral("*請求*"));
    QCOMPARE(parameters.value(QStringLiteral("SenderName")), QStringLiteral("O'Brien"));
}

void TestArchiveSearch::patternHistoryCommits()
{
    PatternHistory h;
    h.entries = {"x", "abc", "y"};
    // Enter: blanks go, the text goes on top, its older copy goes.
    QCOMPARE(h.commitTyped(QStringLiteral(" a b c ")), QStringLiteral("abc"));
    QCOMPARE(h.entries, (QStringList{"abc", "x", "y"}));
    // Leaving: blanks stay.
    QCOMPARE(h.commitOnLeave(QStringLiteral("見積 依頼")), QStringLiteral("見積 依頼"));
    QCOMPARE(h.entries.first(), QStringLiteral("見積 依頼"));
    // An empty text on leaving adds nothing and removes nothing, so four entries remain.
    QCOMPARE(h.commitOnLeave(QString()), QString());
    QCOMPARE(h.entries.size(), 4);
    // An empty commit deletes the entry last picked, entry 0 when none was.
    PatternHistory picked = h;
    // pick(2) marks "x"; a typed text of blanks only is empty once stripped, so it deletes "x".
    picked.pick(2);
    QCOMPARE(picked.commitTyped(QStringLiteral("   ")), QString());
    QCOMPARE(picked.entries, (QStringList{"見積 依頼", "abc", "y"}));
    // h has no pick, so the empty commit deletes entry 0, "見積 依頼".
    QCOMPARE(h.commitTyped(QString()), QString());
    QCOMPARE(h.entries, (QStringList{"abc", "x", "y"}));
    // The 21st entry is dropped.
    PatternHistory full;
    // Entries "20" down to "1"; committing "new" pushes "1" off the end, leaving "2" last.
    for (int i = 20; i >= 1; --i)
        full.entries << QString::number(i);
    full.commitTyped(QStringLiteral("new"));
    QCOMPARE(full.entries.size(), 20);
    QCOMPARE(full.entries.first(), QStringLiteral("new"));
    QCOMPARE(full.entries.last(), QStringLiteral("2"));
    // Only the first older copy goes.
    QStringList twice{"a", "b", "a", "a"};
    // Only one later copy of the first entry is removed, not every one.
    PatternHistory::RemoveOlderDuplicate(twice);
    QCOMPARE(twice, (QStringList{"a", "b", "a"}));
}

void TestArchiveSearch::historyFiles()
{
    const QString path = m_fx.env->root() + QStringLiteral("/$Subject_KeyStr.Txt");
    // A missing file reads as an empty list.
    QCOMPARE(readHistoryFile(path), QStringList());
    // An empty entry survives the write and read.
    writeHistoryFile(path, {"請求", "O'Brien", ""});
    QCOMPARE(readHistoryFile(path), (QStringList{"請求", "O'Brien", ""}));
    // Unwritable: ignored, the file stays as it was.
    const QString folder = m_fx.env->root() + QStringLiteral("/locked");
    QDir().mkpath(folder);
    writeHistoryFile(folder + QStringLiteral("/h.txt"), {"old"});
    {
        ReadOnlyFolder locked(folder);
        // When the folder cannot be made read-only here, the second write is skipped and the check
        // below still expects "old".
        if (locked.active())
            writeHistoryFile(folder + QStringLiteral("/h.txt"), {"new"});
    }
    // value(0) gives an empty string if the file came back empty, so the comparison fails rather
    // than crashes.
    QCOMPARE(readHistoryFile(folder + QStringLiteral("/h.txt")).value(0), QStringLiteral("old"));
}

void TestArchiveSearch::exportNames_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    // With the date 2024-03-05 09:07:30 from exportNames, [DateTime] gives 202403050907 without
    // seconds, and the extension comes from the stored name.
    QTest::newRow("default") << "[Subject]_[DateTime]"
                             << "会議"
                             << "a.eml"
                             << "会議_202403050907.eml";
    QTest::newRow("date") << "[Date]"
                          << "会議"
                          << "a.eml"
                          << "20240305.eml";
    QTest::newRow("no tokens") << "archive"
                               << "会議"
                               << "a.msg"
                               << "archive.msg";
    // [Subject] and [Date] match in any case, while the next row shows [DateTime] only as written.
    QTest::newRow("any case") << "[SUBJECT]-[date]"
                              << "会議"
                              << "a.eml"
                              << "会議-20240305.eml";
    QTest::newRow("[DateTime] only as written") << "[datetime]"
                                                << "会議"
                                                << "a.eml"
                                                << "[datetime].eml";
    QTest::newRow("every occurrence") << "[Date][Date]"
                                      << "x"
                                      << "a.eml"
                                      << "2024030520240305.eml";
    // A pattern that expands to nothing gives the stored name whole.
    QTest::newRow("expands to nothing") << "[Subject]"
                                        << ""
                                        << "stored.eml"
                                        << "stored.eml";
    // Slashes become underscores, dots stay, so the name cannot lead outside the folder.
    QTest::newRow("slashes") << "[Subject]"
                             << "../../etc/passwd"
                             << "a.eml"
                             << ".._.._etc_passwd.eml";
    // NUL and the other control characters each become an underscore.
    QTest::newRow("NUL and control") << "[Subject]"
                                     << QStringLiteral("請求") + QChar(0) + QStringLiteral("書") + QChar(1) << "a.eml"
                                     << "請求_書_.eml";
    QTest::newRow("allowed marks stay") << "[Subject]"
                                        << "Re: 見積? <*|\">"
                                        << "a.eml"
                                        << "Re: 見積? <*|\">.eml";
}

void TestArchiveSearch::exportNames()
{
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    const QDateTime date(QDate(2024, 3, 5), QTime(9, 7, 30));
    QCOMPARE(ArchiveExport::proposedName(pattern, subject, date, stored), expected);
}

void TestArchiveSearch::exportWritesTheStoredFile()
{
    const QDateTime date(QDate(2024, 3, 5), QTime(9, 7));
    // A subject of 250 characters that take three bytes each in UTF-8 (750 bytes), far past what a
    // file name may hold.
    add(QStringLiteral("long"), date, QString(250, u'長'), QStringLiteral("s"), QStringLiteral("b"), "the bytes");
    const QString out = m_fx.env->root() + QStringLiteral("/out");
    QDir().mkpath(out);
    ArchiveExport::Result r = ArchiveExport::exportMessage(*m_fx.dm, QStringLiteral("long"), date, QString(), out);
    QVERIFY2(r.ok, qPrintable(r.error));
    // Cut to what a file system takes, the extension kept.
    QVERIFY(QFileInfo(r.path).fileName().toUtf8().size() <= 255);
    QVERIFY(r.path.endsWith(QStringLiteral(".eml")));
    QCOMPARE(TestEnvironment::readFile(r.path), QByteArray("the bytes"));
    // The same name again (two messages of one subject and minute): the
    // file there is kept, and the export takes the next free name.
    const QString first = r.path;
    // Exporting the same message again gives the same proposed name; the first file stays and the
    // new one gets " (2)" before the extension.
    r = ArchiveExport::exportMessage(*m_fx.dm, QStringLiteral("long"), date, QString(), out);
    QVERIFY2(r.ok, qPrintable(r.error));
    QVERIFY(r.path != first);
    QVERIFY2(r.path.endsWith(QStringLiteral(" (2).eml")), qPrintable(r.path));
    QVERIFY(QFileInfo(r.path).fileName().toUtf8().size() <= 255);
    QCOMPARE(TestEnvironment::readFile(first), QByteArray("the bytes"));
    // An unknown ID reports kNoSuchMessage and writes nothing, so the folder still holds two
    // files.
    r = ArchiveExport::exportMessage(*m_fx.dm, QStringLiteral("missing"), date, QString(), out);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, ArchiveTexts::kNoSuchMessage);
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 2);
    // Only the data row is gone: the export says that, as the window does.
    QSqlQuery q(m_fx.dm->database());
    QVERIFY(q.exec(QStringLiteral("delete from Message_DatTBL where Message_ID = 'long'")));
    q.finish();
    r = ArchiveExport::exportMessage(*m_fx.dm, QStringLiteral("long"), date, QString(), out);
    QVERIFY(!r.ok);
    // The window's kNoDataRow text, with its line breaks turned into blanks.
    QCOMPARE(r.error, QString(ArchiveTexts::kNoDataRow).replace(QLatin1String("\r\n"), QLatin1String(" ")));
}

void TestArchiveSearch::deletionRemovesBothRowsOrNeither()
{
    const QDateTime dateOfA(QDate(2024, 3, 5), QTime(9, 7));
    // Deleting a removes its row from each table: five become four in both.
    ArchiveDeletion::Result r = ArchiveDeletion::DeleteMsgDat(*m_fx.dm, QStringLiteral("a"), dateOfA);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 4);
    QCOMPARE(m_fx.rows("Message_DatTBL"), 4);
    // A second deletion of the same ID and date reports notFound rather than a plain failure.
    r = ArchiveDeletion::DeleteMsgDat(*m_fx.dm, QStringLiteral("a"), dateOfA);
    QVERIFY(!r.ok);
    QVERIFY(r.notFound);

    // The index row refuses to go, after the data row went: neither goes.
    QSqlQuery q(m_fx.dm->database());
    // This exception and trigger live in the fixture's archive, which cleanup discards after this
    // test.
    QVERIFY(q.exec(QStringLiteral("create exception KEEP_INDEX 'the index row stays'")));
    QVERIFY(q.exec(QStringLiteral("create trigger keep_index for Message_IdxTbl before delete as "
                                  "begin exception KEEP_INDEX; end")));
    q.finish();
    r = ArchiveDeletion::DeleteMsgDat(*m_fx.dm, QStringLiteral("b"), QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    QVERIFY(!r.ok);
    QVERIFY(!r.notFound);
    // The error text carries the trigger's message, and both tables keep their four rows.
    QVERIFY2(r.error.contains(QStringLiteral("the index row stays")), qPrintable(r.error));
    QCOMPARE(m_fx.rows("Message_IdxTbl"), 4);
    QCOMPARE(m_fx.rows("Message_DatTBL"), 4);
}

QString TestArchiveSearch::cli(const QStringList& arguments, int* exitCode, QString* errors) const
{
    QProcess p;
    p.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"), arguments);
    // Waits up to 60000 ms for the process to finish.
    if (!p.waitForFinished(60000))
        return {};
    *exitCode = p.exitCode();
    // Standard error is read only when the caller asks for it.
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestArchiveSearch::commandLineSearchExportDelete()
{
    // The fixture's connection is closed before the separate process opens the same archive file.
    m_fx.dm->close();
    const QString db = m_fx.archive;
    int code = -1;
    // The same rows as the list, in its order, as the list prints them.
    const QJsonArray all = QJsonDocument::fromJson(cli({"archive", "list", db}, &code).toUtf8()).array();
    QCOMPARE(code, 0);
    QJsonArray expected;
    for (const QJsonValue& row : all) {
        if (row.toObject().value(QStringLiteral("MESSAGE_SUBJECT")).toString().contains(QStringLiteral("請求")))
            expected.append(row);
    }
    QCOMPARE(expected.size(), 2);
    QString out = cli({"archive", "search", db, "--subject", "*請求*"}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(QJsonDocument::fromJson(out.toUtf8()).array(), expected);
    // Both body words within 1 to 10 March: d has both but is dated 1 February, so only a remains.
    out = cli({"archive", "search", db, "--from", "2024/03/01", "--to", "2024/03/10", "--body", "見積", "--body",
               "依頼", "--and"},
              &code);
    QCOMPARE(code, 0);
    const QJsonArray rows = QJsonDocument::fromJson(out.toUtf8()).array();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value(QStringLiteral("MESSAGE_ID")).toString(), QStringLiteral("a"));
    // An option's value that looks like a switch is searched for.
    out = cli({"archive", "search", db, "--subject", "-h"}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(QJsonDocument::fromJson(out.toUtf8()).array(), QJsonArray());
    // A pattern longer than the database compares is refused, not
    // answered with nothing found.
    QString tooLong;
    // Refused with exit code 1 and a message on standard error.
    cli({"archive", "search", db, "--subject", QString(9000, u'請')}, &code, &tooLong);
    QCOMPARE(code, 1);
    QVERIFY2(tooLong.contains(QStringLiteral("長すぎます")), qPrintable(tooLong));
    cli({"archive", "search", db, "--body", QStringLiteral("見積 ").repeated(3000)}, &code, &tooLong);
    QCOMPARE(code, 1);
    // A date it cannot read, or a from date after the to date, gives exit code 2.
    cli({"archive", "search", db, "--from", "5 March"}, &code);
    QCOMPARE(code, 2);
    cli({"archive", "search", db, "--from", "2024/03/10", "--to", "2024/03/01"}, &code);
    QCOMPARE(code, 2);

    const QString outDir = m_fx.env->root() + QStringLiteral("/exported");
    QDir().mkpath(outDir);
    // The export prints the written path; [Date]_[Subject] gives 20240305 and a's subject.
    out = cli({"archive", "export", db, "a", "2024/03/05 9:07:00", outDir, "--pattern", "[Date]_[Subject]"}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(out.trimmed(), outDir + QStringLiteral("/20240305_請求書のご案内.eml"));
    QCOMPARE(TestEnvironment::readFile(out.trimmed()), QByteArray("stored bytes"));

    QString errors;
    // The deletion prints its confirmation on standard output.
    out = cli({"archive", "delete", db, "a", "2024/03/05 9:07:00"}, &code);
    QCOMPARE(code, 0);
    QCOMPARE(out.trimmed(), QStringLiteral("メッセージデータを削除しました"));
    // A second deletion of a fails with code 1 and the not-found message on standard error.
    cli({"archive", "delete", db, "a", "2024/03/05 9:07:00"}, &code, &errors);
    QCOMPARE(code, 1);
    QCOMPARE(errors.trimmed(), QStringLiteral("この Message ID と日付のメッセージはアーカイブにありません"));
    // Exporting the deleted message fails too, and the folder still holds only the one file
    // written earlier.
    cli({"archive", "export", db, "a", "2024/03/05 9:07:00", outDir}, &code, &errors);
    QCOMPARE(code, 1);
    QCOMPARE(QDir(outDir).entryList(QDir::Files).size(), 1);
}

QTEST_GUILESS_MAIN(TestArchiveSearch)
#include "tst_ArchiveSearch.moc"
