/*
 * Checks the body index against a plain scan of every row, whatever state the rows are in: merged
 * into segments, waiting in Body_Waiting, written by another connection or by plain SQL, replaced,
 * or deleted. `registerBody` goes through registration, while `insertDirectly` bypasses it with
 * plain SQL, so both ways into the waiting table are used. `listed` runs a filter through the list
 * model, which uses the index. `scanned` runs the same condition directly against Message_IdxTbl,
 * and most tests require the two to agree. The BodyGrams tests check the gram lists and the bucket
 * encoding on their own, without an archive.
 */
#include "archive/ArchiveDeletion.h"
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/BackgroundMerge.h"
#include "archive/BodyGrams.h"
#include "archive/BodyIndex.h"
#include "archive/Registration.h"
#include "support/ArchiveFixture.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QtTest>

// The body index on a real embedded archive: a search through it lists
// exactly the rows the LIKE filter lists by reading every body, whatever
// state each row's grams are in.
class TestBodyIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init() { QVERIFY(m_fx.setUp()); }
    void cleanup() { m_fx.tearDown(); }

    void keywordGramsAreInEveryMatchingBody_data();
    void keywordGramsAreInEveryMatchingBody();
    void eachGramOfATextIsListedOnce_data();
    void eachGramOfATextIsListedOnce();
    void storedFormsRefuseDamage();
    void searchListsWhatTheScanLists_data();
    void searchListsWhatTheScanLists();
    void registrationQueuesItsRowsAndMerges();
    void dueMergeRunsOnAThreadOfItsOwn();
    void deletionAndOtherWritersKeepNumbersInStep();
    void mergeReadsEachWaitingMessageOnce();
    void rowsRegisteredDuringAMergeKeepWaiting();
    void mergeBetweenASearchsReadsHidesNothing();
    void damagedSegmentFallsBackToReading();
    void threesNarrowLatinWordsAndOlderSegmentsStillAnswer();
    void candidatesInSeveralListsListEachRowOnce();
    void reindexAddsTheIndexToAnOlderArchive();
    void rebuildReplacesAnIndexOfAnEarlierShape();

private:
    // Gives day i after 1 January 2024 at 09:00. Deletions pass the same day, because a message is
    // addressed by both its ID and its date.
    QDateTime dateOf(int i) const { return QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 0)); }
    // Registers through Registration, so the row waits the way the program writes it. The subject
    // is 件名 followed by the ID.
    bool registerBody(const QString& id, int day, const QString& body);
    // Writes only ID, date and body with plain SQL. The tests expect such rows to wait as well, so
    // whatever queues them has to act inside the database.
    void insertDirectly(const QString& id, int day, const QString& body);
    // A search of many row states: merged, pending, another writer's,
    // replaced and deleted.
    void fillManyStates();
    QStringList listed(const ArchiveFilter& filter);
    QStringList scanned(const ArchiveFilter& filter);
    int docRows(const QString& where);
    int waitingRows();
    QString cli(const QStringList& arguments, int* exitCode);

    ArchiveFixture m_fx;
};

bool TestBodyIndex::registerBody(const QString& id, int day, const QString& body)
{
    Registration::Input input;
    input.fields.Message_ID = id;
    input.fields.Message_Subject = QStringLiteral("件名 ") + id;
    input.date = dateOf(day);
    input.mailBody = body;
    input.fileName = id + QStringLiteral(".eml");
    input.bytes = body.toUtf8();
    return Registration::registerMessage(*m_fx.dm, input).ok();
}

void TestBodyIndex::insertDirectly(const QString& id, int day, const QString& body)
{
    QSqlQuery q(m_fx.dm->database());
    QVERIFY(
        q.prepare(QStringLiteral("insert into Message_IdxTbl (Message_ID, Message_Date, MailBody) values (?, ?, ?)")));
    q.addBindValue(id);
    q.addBindValue(dateOf(day));
    q.addBindValue(body);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// Ten bodies covering what the grams must handle: Japanese, mixed-case Latin with % and _, a CRLF,
// the long s, full- and half-width forms, one character, an empty body, characters outside the
// BMP, and one body with no keyword.
const QStringList& bodies()
{
    static const QStringList texts{
        QStringLiteral("お見積りの件、ご依頼ありがとうございます。"),
        QStringLiteral("Hello World 50%_off INVOICE attached"),
        QStringLiteral("会議の資料です\r\n次回の会議は来週"),
        QStringLiteral("先日の見積について、依頼 そして 見積"),
        QStringLiteral("ſtop the invoice"), // the database's UPPER makes ſ an S
        QStringLiteral("ＡＢＣ全角の英字と ｱｲｳ 半角カナ"),
        QStringLiteral("見"),
        QString(),
        QStringLiteral("絵文字😀と𠮷野家"),
        QStringLiteral("nothing here"),
    };
    return texts;
}

void TestBodyIndex::fillManyStates()
{
    // Enough registered to merge twice, then more left pending.
    for (int i = 0; i < 30; ++i) {
        // Thirty registrations cycle through the ten bodies, so r0 to r29 hold each body three
        // times.
        QVERIFY(registerBody(QStringLiteral("r%1").arg(i), i, bodies().at(i % bodies().size())));
        // Merging part way puts the earlier rows into segments before the later ones are
        // registered.
        if (i == 9 || i == 19)
            QVERIFY(BodyIndex::mergePending(m_fx.dm->database(), 5));
    }
    // Written by another program: waiting, without grams.
    for (int i = 0; i < bodies().size(); ++i)
        insertDirectly(QStringLiteral("o%1").arg(i), 100 + i, bodies().at(i));
    // Replaced with another body (merged rows, then a pending row), and
    // deleted. r2's old and new bodies both hold 会議: a search finds it
    // through its number and among the waiting rows.
    QVERIFY(registerBody(QStringLiteral("r1"), 1, QStringLiteral("今は会議の話だけ")));
    QVERIFY(registerBody(QStringLiteral("r2"), 2, QStringLiteral("会議はまた来週")));
    QVERIFY(registerBody(QStringLiteral("r25"), 25, QStringLiteral("見積は取り下げ")));
    // r3 was registered before the first merge and r23 after the last one, so one deleted row had
    // been merged and the other had not.
    QVERIFY(ArchiveDeletion::DeleteMsgDat(*m_fx.dm, QStringLiteral("r3"), dateOf(3)).ok);
    QVERIFY(ArchiveDeletion::DeleteMsgDat(*m_fx.dm, QStringLiteral("r23"), dateOf(23)).ok);
}

// Closes the list first so that each call loads afresh. An error is only logged, and whatever rows
// the model then holds are returned.
QStringList TestBodyIndex::listed(const ArchiveFilter& filter)
{
    QString error;
    m_fx.dm->closeList();
    if (!m_fx.dm->filterList(filter, &error))
        qWarning() << error;
    QStringList ids;
    for (int r = 0; r < m_fx.dm->FDTbl1()->rowCount(); ++r)
        ids << m_fx.dm->FDTbl1()->messageId(r);
    ids.sort();
    return ids;
}

// Builds the same condition the search uses and runs it as plain SQL over every row without the
// index, so this is the reference answer. Values are bound in the order the condition lists them.
QStringList TestBodyIndex::scanned(const ArchiveFilter& filter)
{
    const SqlCondition where = ArchiveSearch::condition(filter);
    QSqlQuery q(m_fx.dm->database());
    q.prepare(QStringLiteral("select Message_ID from Message_IdxTbl where ") + where.sql);
    for (const QVariant& value : where.values)
        q.addBindValue(value);
    if (!q.exec())
        qWarning() << q.lastError().text();
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    ids.sort();
    return ids;
}

// Returns -1 when the query fails, so a missing table fails any count comparison.
int TestBodyIndex::waitingRows()
{
    QSqlQuery q(m_fx.dm->database());
    if (!q.exec(QStringLiteral("select count(*) from Body_Waiting")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Counts the Body_Doc rows matching a condition given as SQL text, or returns -1 if the query
// fails.
int TestBodyIndex::docRows(const QString& where)
{
    QSqlQuery q(m_fx.dm->database());
    if (!q.exec(QStringLiteral("select count(*) from Body_Doc where ") + where) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Runs the command-line program, allowing two minutes, and returns its stdout followed by its
// stderr. `exitCode` must not be null and is written whatever the outcome.
QString TestBodyIndex::cli(const QStringList& arguments, int* exitCode)
{
    QProcess process;
    process.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"), arguments);
    process.waitForFinished(120000);
    *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// `narrows` says whether the keyword line yields grams at all. When it does, every one of them
// must be among the body's grams, so a body that matches is never dropped by the index.
void TestBodyIndex::keywordGramsAreInEveryMatchingBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("narrows");
    QTest::newRow("japanese") << "お見積りの件"
                              << "見積" << true;
    QTest::newRow("latin, other case") << "Hello INVOICE"
                                       << "invoice" << true;
    // The database upper-cases ſ to S, and the grams must fold it the same way.
    QTest::newRow("long s upper-cases to S") << "ſtop"
                                             << "STOP" << true;
    QTest::newRow("dotless i upper-cases to I") << "fıx"
                                                << "FIX" << true;
    QTest::newRow("blank splits the runs") << "依頼 そして 見積"
                                           << "依頼 見積" << true;
    QTest::newRow("full-width blank too") << "依頼と見積"
                                          << "依頼\u3000見積" << true;
    QTest::newRow("outside BMP") << "𠮷野家"
                                 << "𠮷野" << true;
    QTest::newRow("digits and a hyphen") << "請求番号2024-0117です"
                                         << "2024-0117" << true;
    // Here it is the keyword that holds ſ and the body that holds s, and the keyword's grams must
    // still all be in the body.
    QTest::newRow("long s breaks a keyword's three") << "stop"
                                                     << "ſtop" << true;
    // Full-width Latin gives no grams, so the line cannot narrow a search.
    QTest::newRow("full-width latin: case unsure") << "ａｂｃ"
                                                   << "ＡＢＣ" << false;
    // A single character forms no pair, so there is nothing to require.
    QTest::newRow("one character") << "見"
                                   << "見" << false;
    QTest::newRow("single characters between blanks") << "a b"
                                                      << "a b" << false;
}

void TestBodyIndex::keywordGramsAreInEveryMatchingBody()
{
    QFETCH(QString, body);
    QFETCH(QString, line);
    QFETCH(bool, narrows);
    // nullopt means the line cannot narrow the search, which is not the same as an empty list. The
    // body's grams are sorted once so that each needed gram is found by binary search, and a miss
    // prints the gram in hex.
    const std::optional<QList<BodyGrams::Gram>> needed = BodyGrams::ofKeywordLine(line);
    QCOMPARE(needed.has_value(), narrows);
    if (!needed)
        return;
    QList<BodyGrams::Gram> held = BodyGrams::ofText(body);
    std::sort(held.begin(), held.end());
    for (const BodyGrams::Gram gram : *needed)
        QVERIFY2(std::binary_search(held.begin(), held.end(), gram), qPrintable(QString::number(gram, 16)));
}

void TestBodyIndex::eachGramOfATextIsListedOnce_data()
{
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << "ab" << 0;
    QTest::newRow("one character") << "ab" << 1;
    // Eight characters over 5000 draws repeat the same grams many times.
    QTest::newRow("few letters, many repeats") << "abcAB12 " << 5000;
    // More distinct grams than the set's first table holds: it grows.
    QTest::newRow("many distinct grams") << "見積依頼会議資料納期営業部製品仕様変更調整連絡確認ABCDEFGHIJ0123456789xyz"
                                         << 20000;
    QTest::newRow("a document over the kept table size") << "見積依頼会議資料納期営業部製品仕様変更調整連絡"
                                                            "確認ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefg"
                                                         << 300000;
}

// Whatever the text, each pair of folded units and each three of ASCII
// letters and digits is listed exactly once, call after call on one
// thread (the set behind it is reused, grown and let go).
void TestBodyIndex::eachGramOfATextIsListedOnce()
{
    QFETCH(QString, alphabet);
    QFETCH(int, length);
    // A fixed seed keeps the texts the same on every run. Three calls per row exercise the reused
    // set.
    QRandomGenerator random(5);
    for (int call = 0; call < 3; ++call) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += alphabet.at(int(random.bounded(int(alphabet.size()))));
        QList<BodyGrams::Gram> grams = BodyGrams::ofText(text);
        std::sort(grams.begin(), grams.end());
        // After sorting, equal neighbours would mean a gram was listed twice.
        QVERIFY(std::adjacent_find(grams.begin(), grams.end()) == grams.end());
        QSet<BodyGrams::Gram> pairs;
        QSet<QString> threes;
        const QString upper = text.toUpper();
        // The expected pairs are built independently: every two neighbouring UTF-16 units of the
        // upper-cased text, the first in the high 16 bits. For example, "AB" gives 0x00410042.
        for (int i = 0; i + 1 < upper.size(); ++i) {
            pairs.insert(BodyGrams::Gram(upper.at(i).unicode()) << 16 | upper.at(i + 1).unicode());
            const QString three = upper.mid(i, 3);
            // A three counts only when all three neighbouring units are ASCII capitals or digits
            // after upper-casing.
            static const QRegularExpression latin(QStringLiteral("^[A-Z0-9]{3}$"));
            if (latin.match(three).hasMatch())
                threes.insert(three);
        }
        // `isTriple` splits the list: its count must equal the distinct threes, and the rest must
        // equal the distinct pairs.
        const auto triples = std::count_if(grams.begin(), grams.end(), BodyGrams::isTriple);
        QCOMPARE(qsizetype(triples), threes.size());
        QCOMPARE(grams.size() - triples, pairs.size());
        for (const BodyGrams::Gram pair : std::as_const(pairs))
            QVERIFY(std::binary_search(grams.begin(), grams.end(), pair));
    }
}

void TestBodyIndex::storedFormsRefuseDamage()
{
    // A bucket maps grams to ascending lists of document numbers.
    const QByteArray bucket = BodyGrams::encodeBucket({{7, {1, 5}}, {9, {2}}, {0x30003000, {4, 8, 9}}});
    QCOMPARE(BodyGrams::findInBucket(bucket, 7), QList<quint64>({1, 5}));
    QCOMPARE(BodyGrams::findInBucket(bucket, 0x30003000), QList<quint64>({4, 8, 9}));
    // A gram absent from a sound bucket gives an empty list, while a damaged bucket gives nullopt.
    // The checks keep the two apart.
    QCOMPARE(BodyGrams::findInBucket(bucket, 8), QList<quint64>());
    QCOMPARE(BodyGrams::findInBucket(bucket, 0x40000000), QList<quint64>());
    // A bucket cut short by one byte must be detected, not read as a shorter list.
    QVERIFY(!BodyGrams::findInBucket(bucket.left(bucket.size() - 1), 0x30003000));
    // The values straddle 127/128 and reach 2^40, so numbers that take several bytes must
    // round-trip.
    const quint64 big = quint64(1) << 40;
    QCOMPARE(BodyGrams::findInBucket(BodyGrams::encodeBucket({{1, {0, 127, 128, 70000, big}}}), 1),
             QList<quint64>({0, 127, 128, 70000, big}));
    QVERIFY(!BodyGrams::findInBucket(QByteArray("\x01\xff\xff\xff\x0f", 5), 1));     // a count beyond the bytes
    QVERIFY(!BodyGrams::findInBucket(QByteArray("\x01\x02\x05\x00", 4), 1));         // not ascending
    QVERIFY(!BodyGrams::findInBucket(QByteArray(11, '\xff'), 1));                    // over 64 bits
    QVERIFY(!BodyGrams::findInBucket(QByteArray("\xff\xff\xff\xff\x7f\x00", 6), 1)); // a gram over 32 bits
}

void TestBodyIndex::searchListsWhatTheScanLists_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("allLines");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<bool>("narrowed"); // the index names the candidates
    QTest::newRow("one word") << QStringList{"見積"} << false << QString() << true;
    QTest::newRow("two words, and") << QStringList{"見積", "依頼"} << true << QString() << true;
    QTest::newRow("two words, or") << QStringList{"会議", "依頼"} << false << QString() << true;
    QTest::newRow("old and new body") << QStringList{"会議"} << false << QString() << true;
    QTest::newRow("latin any case") << QStringList{"invoice"} << false << QString() << true;
    QTest::newRow("long s") << QStringList{"STOP"} << false << QString() << true;
    QTest::newRow("blank between words") << QStringList{"依頼 見積"} << false << QString() << true;
    QTest::newRow("across a line break") << QStringList{"です\r\n次回"} << false << QString() << true;
    QTest::newRow("percent is itself") << QStringList{"50%_off"} << false << QString() << true;
    QTest::newRow("outside BMP") << QStringList{"𠮷野"} << false << QString() << true;
    QTest::newRow("half-width kana") << QStringList{"ｱｲｳ"} << false << QString() << true;
    QTest::newRow("with a sender") << QStringList{"見積"} << false << QStringLiteral("*") << true;
    QTest::newRow("nowhere") << QStringList{"存在しない語"} << false << QString() << true;
    // With no grams to require, `candidates` gives nullopt, and the search still has to match the
    // scan without the index.
    QTest::newRow("one character") << QStringList{"見"} << false << QString() << false;
    QTest::newRow("full-width latin") << QStringList{"ａｂｃ"} << false << QString() << false;
    // With "or", a blank line requires nothing, so the index cannot narrow. With "and", the other
    // line still narrows.
    QTest::newRow("or with a blank line") << QStringList{"見積", ""} << false << QString() << false;
    QTest::newRow("and with a blank line") << QStringList{"見積", ""} << true << QString() << true;
}

void TestBodyIndex::searchListsWhatTheScanLists()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, allLines);
    QFETCH(QString, sender);
    QFETCH(bool, narrowed);
    fillManyStates();
    ArchiveFilter filter;
    filter.bodyLines = lines;
    filter.allBodyLines = allLines;
    filter.sender = sender;
    // The index is first asked whether it narrows at all, and then the list must equal the scan.
    QCOMPARE(BodyIndex::candidates(m_fx.dm->database(), filter).has_value(), narrowed);
    const QStringList expected = scanned(filter);
    QCOMPARE(listed(filter), expected);
    // After a rebuild every row is in a segment, none waiting.
    QVERIFY(BodyIndex::rebuild(m_fx.dm->database()).ok);
    QCOMPARE(waitingRows(), 0);
    QCOMPARE(listed(filter), expected);
}

void TestBodyIndex::registrationQueuesItsRowsAndMerges()
{
    // A registration that fails between its rows leaves nothing behind.
    Registration::Input input;
    input.fields.Message_ID = QStringLiteral("failed");
    input.date = dateOf(1);
    input.mailBody = QStringLiteral("見積");
    input.fileName = QStringLiteral("failed.eml");
    // With the third argument returning false, `registerMessage` must report failure.
    QVERIFY(!Registration::registerMessage(*m_fx.dm, input, [] { return false; }).ok());
    QCOMPARE(waitingRows(), 0);

    // A registered row waits, in its own transaction; until its body is
    // read into a segment it is a candidate of every search.
    QVERIFY(registerBody(QStringLiteral("kept"), 2, QStringLiteral("お見積り")));
    QCOMPARE(waitingRows(), 1);
    // Nothing has been merged yet, so Body_Doc is empty.
    QCOMPARE(docRows(QStringLiteral("1 = 1")), 0);
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("見積")};
    // `candidates` gives an empty list, not nullopt: the index narrows, yet the waiting row is
    // still listed.
    QVERIFY(BodyIndex::candidates(m_fx.dm->database(), filter)->isEmpty());
    QCOMPARE(listed(filter), QStringList{QStringLiteral("kept")});
    QVERIFY(BodyIndex::mergePending(m_fx.dm->database(), 1));
    QCOMPARE(waitingRows(), 0);
    QCOMPARE(BodyIndex::candidates(m_fx.dm->database(), filter)->size(), 1);
    QCOMPARE(listed(filter), QStringList{QStringLiteral("kept")});

    // Registering again makes the row wait again, to be read again under a
    // new number.
    QVERIFY(registerBody(QStringLiteral("kept"), 2, QStringLiteral("ご依頼")));
    QCOMPARE(waitingRows(), 1);
    QVERIFY(listed(filter).isEmpty());
    QVERIFY(BodyIndex::mergePending(m_fx.dm->database(), 1));
    // After the second merge there is still one Body_Doc row, because kept's old number was
    // replaced by the new one.
    QCOMPARE(docRows(QStringLiteral("1 = 1")), 1);
    filter.bodyLines = QStringList{QStringLiteral("依頼")};
    QCOMPARE(BodyIndex::candidates(m_fx.dm->database(), filter)->size(), 1);
    QCOMPARE(listed(filter), QStringList{QStringLiteral("kept")});

    // Enough waiting rows: registration reads them into a segment after its
    // commit, looking once every so many registrations.
    QSqlDatabase db = m_fx.dm->database();
    QVERIFY(db.transaction());
    for (int i = 0; i < BodyIndex::kSegmentDocuments; ++i)
        insertDirectly(QStringLiteral("filler%1").arg(i), 10 + i, QString());
    QVERIFY(db.commit());
    QCOMPARE(waitingRows(), BodyIndex::kSegmentDocuments);
    // Stops as soon as a registration has merged, after at most `kMergeCheckInterval`
    // registrations. The waiting table must be empty by then.
    for (int i = 0; i < TDm_Ldb::kMergeCheckInterval && waitingRows() > 0; ++i)
        QVERIFY(registerBody(QStringLiteral("last%1").arg(i), 5, QStringLiteral("最後のご依頼")));
    QCOMPARE(waitingRows(), 0);
    // At least kept and one of the last registrations hold 依頼.
    QVERIFY(BodyIndex::candidates(m_fx.dm->database(), filter)->size() >= 2);
}

// The window's case: a due merge is handed on instead of run by the
// registering thread, and the background merge, on its own connection,
// reads the waiting rows while the registering connection goes on.
void TestBodyIndex::dueMergeRunsOnAThreadOfItsOwn()
{
    QSqlDatabase db = m_fx.dm->database();
    QVERIFY(db.transaction());
    for (int i = 0; i < BodyIndex::kSegmentDocuments; ++i)
        insertDirectly(QStringLiteral("filler%1").arg(i), 10 + i, i % 100 == 0 ? QStringLiteral("ご依頼") : QString());
    QVERIFY(db.commit());
    BackgroundMerge merge(m_fx.env->programFolder());
    QSignalSpy merged(&merge, &BackgroundMerge::merged);
    int handedOn = 0;
    // The hook replaces the merge the registering connection would run itself. Counting its calls
    // shows it was handed on exactly once over `kMergeCheckInterval` registrations.
    m_fx.dm->setMergeElsewhere([&] {
        ++handedOn;
        merge.request(m_fx.dm->target());
    });
    for (int i = 0; i < TDm_Ldb::kMergeCheckInterval; ++i)
        QVERIFY(registerBody(QStringLiteral("last%1").arg(i), 5, QStringLiteral("最後のご依頼")));
    QCOMPARE(handedOn, 1);
    // Registering goes on while the merge runs.
    QVERIFY(registerBody(QStringLiteral("during"), 6, QStringLiteral("途中のご依頼")));
    // The signal may have fired before waiting starts, so the count is checked first.
    QVERIFY(merged.count() == 1 || merged.wait(60000));
    // The test expects the signal's first argument to be an empty string after this merge.
    QCOMPARE(merged.first().first().toString(), QString());
    QVERIFY(waitingRows() <= 1); // the one registered during the merge may wait on
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("依頼")};
    QVERIFY(BodyIndex::candidates(m_fx.dm->database(), filter)->size() >= 21);
    QCOMPARE(listed(filter), scanned(filter));
}

void TestBodyIndex::deletionAndOtherWritersKeepNumbersInStep()
{
    QVERIFY(registerBody(QStringLiteral("a"), 1, QStringLiteral("見積")));
    insertDirectly(QStringLiteral("b"), 2, QStringLiteral("見積"));
    // One merge reads both a and b, the registered row and the one inserted by hand, giving two
    // document numbers.
    QVERIFY(BodyIndex::mergePending(m_fx.dm->database(), 1));
    QCOMPARE(waitingRows(), 0);
    QCOMPARE(docRows(QStringLiteral("1 = 1")), 2);
    QSqlQuery q(m_fx.dm->database());
    QVERIFY(q.exec(QStringLiteral("update Message_IdxTbl set Message_Subject = 'x' where Message_ID = 'a'")));
    // Another writer's change may have touched the body: the row is read again.
    QCOMPARE(waitingRows(), 1);
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("見積")};
    // While a waits to be read again, the list still holds each matching row exactly once.
    QCOMPARE(listed(filter), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    // A new key drops the old key's number.
    QVERIFY(q.exec(QStringLiteral("update Message_IdxTbl set Message_ID = 'b2' where Message_ID = 'b'")));
    QCOMPARE(docRows(QStringLiteral("Doc_Message_ID = 'b'")), 0);
    QCOMPARE(listed(filter), QStringList({QStringLiteral("a"), QStringLiteral("b2")}));
    // Deleting a drops its number at once. No Body_Doc rows remain, since b's number went with its
    // change of key and b2 only waits.
    QVERIFY(ArchiveDeletion::DeleteMsgDat(*m_fx.dm, QStringLiteral("a"), dateOf(1)).ok);
    QCOMPARE(docRows(QStringLiteral("1 = 1")), 0);
    QCOMPARE(listed(filter), QStringList{QStringLiteral("b2")});
    // A deleted message that still waits is forgotten by the merge.
    QVERIFY(BodyIndex::mergePending(m_fx.dm->database(), 1));
    QCOMPARE(waitingRows(), 0);
    QCOMPARE(docRows(QStringLiteral("1 = 1")), 1);
    // Deleting every row by plain SQL removes their numbers as well.
    QVERIFY(q.exec(QStringLiteral("delete from Message_IdxTbl")));
    QCOMPARE(docRows(QStringLiteral("1 = 1")), 0);
    QVERIFY(listed(filter).isEmpty());
}

void TestBodyIndex::mergeReadsEachWaitingMessageOnce()
{
    // Changed three times before a merge: three waiting rows, one document.
    QVERIFY(registerBody(QStringLiteral("a"), 1, QStringLiteral("見積")));
    QVERIFY(registerBody(QStringLiteral("a"), 1, QStringLiteral("ご依頼")));
    QVERIFY(registerBody(QStringLiteral("a"), 1, QStringLiteral("会議")));
    // Each registration adds its own waiting row, even for the same message.
    QCOMPARE(waitingRows(), 3);
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("会議")};
    QCOMPARE(listed(filter), QStringList{QStringLiteral("a")});
    QVERIFY(BodyIndex::mergePending(m_fx.dm->database(), 1));
    QCOMPARE(waitingRows(), 0);
    QCOMPARE(docRows(QStringLiteral("1 = 1")), 1);
    QCOMPARE(BodyIndex::candidates(m_fx.dm->database(), filter)->size(), 1);
    QCOMPARE(listed(filter), QStringList{QStringLiteral("a")});
    // The earlier bodies' words are not in the document, because the merge read only the latest
    // body.
    filter.bodyLines = QStringList{QStringLiteral("依頼")};
    QVERIFY(BodyIndex::candidates(m_fx.dm->database(), filter)->isEmpty());
}

void TestBodyIndex::damagedSegmentFallsBackToReading()
{
    fillManyStates();
    QVERIFY(BodyIndex::rebuild(m_fx.dm->database()).ok);
    QSqlQuery q(m_fx.dm->database());
    // Every segment's postings are overwritten with two bytes that do not decode.
    QVERIFY(q.exec(QStringLiteral("update Body_Segment set Seg_Postings = x'FFFF'")));
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("見積")};
    // A damaged segment makes `candidates` give nullopt, so the search reads every body and still
    // agrees with the scan.
    QVERIFY(!BodyIndex::candidates(m_fx.dm->database(), filter));
    QCOMPARE(listed(filter), scanned(filter));
    // The scan finds rows, so the agreement above is not between two empty lists.
    QVERIFY(!scanned(filter).isEmpty());
}

// Every pair of "marmalade" is in each body but only one holds the word: its
// threes leave only that one. A segment written before threes were
// recorded answers by its pairs, beside segments written since.
void TestBodyIndex::threesNarrowLatinWordsAndOlderSegmentsStillAnswer()
{
    QVERIFY(registerBody(QStringLiteral("holds"), 1, QStringLiteral("We made Marmalade today.")));
    QVERIFY(registerBody(QStringLiteral("pairs"), 2, QStringLiteral("ma ar rm al la ad de")));
    QVERIFY(registerBody(QStringLiteral("near"), 3, QStringLiteral("marmelade, armada, salad")));
    // The rebuild puts all three bodies into segments.
    QVERIFY(BodyIndex::rebuild(m_fx.dm->database()).ok);
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("marmalade")};
    // Once threes are required, only holds remains a candidate.
    QCOMPARE(BodyIndex::candidates(m_fx.dm->database(), filter)->size(), 1);
    QCOMPARE(listed(filter), QStringList{QStringLiteral("holds")});

    // As an archive indexed before: no threes and no mark in any segment.
    QSqlDatabase db = m_fx.dm->database();
    QSqlQuery rows(db);
    QVERIFY(rows.exec(QStringLiteral("select Seg_Bucket, Seg_No, Seg_Postings from Body_Segment")));
    // Each segment is decoded, its threes and the `kTriplesRecorded` mark are removed, and it is
    // re-encoded, so it looks as if written before threes existed.
    QList<std::tuple<int, int, QByteArray>> older;
    while (rows.next()) {
        std::optional<QList<BodyGrams::Posting>> postings = BodyGrams::decodeBucket(rows.value(2).toByteArray());
        QVERIFY(postings);
        postings->removeIf([](const BodyGrams::Posting& posting) {
            return BodyGrams::isTriple(posting.gram) || posting.gram == BodyGrams::kTriplesRecorded;
        });
        older.append({rows.value(0).toInt(), rows.value(1).toInt(), BodyGrams::encodeBucket(*postings)});
    }
    QSqlQuery rewrite(db);
    QVERIFY(rewrite.prepare(
        QStringLiteral("update Body_Segment set Seg_Postings = ? where Seg_Bucket = ? and Seg_No = ?")));
    // Values are bound in the order of the placeholders: postings, bucket, segment.
    for (const auto& [bucket, segment, bytes] : older) {
        rewrite.addBindValue(bytes);
        rewrite.addBindValue(bucket);
        rewrite.addBindValue(segment);
        QVERIFY2(rewrite.exec(), qPrintable(rewrite.lastError().text()));
    }
    // With pairs alone all three bodies are candidates, yet the list still gives only holds.
    QCOMPARE(BodyIndex::candidates(db, filter)->size(), 3);
    QCOMPARE(listed(filter), QStringList{QStringLiteral("holds")});

    // A segment merged since records threes; the older one still answers.
    QVERIFY(registerBody(QStringLiteral("later"), 4, QStringLiteral("MARMALADE on toast")));
    QVERIFY(registerBody(QStringLiteral("later pairs"), 5, QStringLiteral("ma ar rm al la ad de")));
    QVERIFY(BodyIndex::mergePending(db, 1));
    // Four candidates: the three from the old segment by pairs, plus later from the new segment by
    // threes. "later pairs" is dropped there.
    QCOMPARE(BodyIndex::candidates(db, filter)->size(), 4);
    QCOMPARE(listed(filter), (QStringList{QStringLiteral("holds"), QStringLiteral("later")}));
    QCOMPARE(listed(filter), scanned(filter));
}

void TestBodyIndex::candidatesInSeveralListsListEachRowOnce()
{
    fillManyStates();
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("見積")};
    std::optional<QList<qint64>> documents = BodyIndex::candidates(m_fx.dm->database(), filter);
    QVERIFY(documents && !documents->isEmpty());
    // Numbers no row has, between and after the real ones, so that the
    // candidates take several lists.
    QList<qint64> many = *documents;
    for (qint64 n = 1000000; n < 1012000; ++n)
        many.append(n);
    std::sort(many.begin(), many.end());
    SqlCondition where = ArchiveSearch::condition(filter);
    // `restrictTo` turns the numbers into the condition's sources. This many numbers must be split
    // into at least three lists.
    BodyIndex::restrictTo(where, many);
    QVERIFY(where.sources && where.sources->size() >= 3);
    ArchiveListModel list;
    QString error;
    // The model loads with the restricted condition and must list exactly what the scan lists,
    // each row once.
    QVERIFY2(list.load(m_fx.dm->database(), &where, &error), qPrintable(error));
    QStringList ids;
    for (int r = 0; r < list.rowCount(); ++r)
        ids << list.messageId(r);
    ids.sort();
    QCOMPARE(ids, scanned(filter));
    // No numbers: the waiting rows alone; none waiting, no rows.
    BodyIndex::restrictTo(where, {});
    QVERIFY(list.load(m_fx.dm->database(), &where));
    QVERIFY(list.rowCount() > 0);
    // After a merge nothing waits, so an empty number list yields no rows.
    QVERIFY(BodyIndex::mergePending(m_fx.dm->database(), 1));
    QVERIFY(list.load(m_fx.dm->database(), &where));
    QCOMPARE(list.rowCount(), 0);
}

void TestBodyIndex::reindexAddsTheIndexToAnOlderArchive()
{
    fillManyStates();
    QSqlQuery q(m_fx.dm->database());
    // Running every drop statement leaves the archive as one made before the index.
    for (const QString& drop : BodyIndex::dropStatements())
        QVERIFY2(q.exec(drop), qPrintable(drop));
    q.finish();
    m_fx.dm->close();
    QVERIFY(m_fx.dm->open());
    QVERIFY(!m_fx.dm->hasBodyIndex());
    // Without the index everything still works: registration and search.
    QVERIFY(registerBody(QStringLiteral("older"), 50, QStringLiteral("古い見積")));
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("見積")};
    // The scan is taken while there is no index. The list must match it both before and after the
    // reindex.
    const QStringList expected = scanned(filter);
    QVERIFY(expected.contains(QStringLiteral("older")));
    QCOMPARE(listed(filter), expected);
    m_fx.dm->close();

    int exitCode = -1;
    const QString output = cli({QStringLiteral("archive"), QStringLiteral("reindex"), m_fx.archive}, &exitCode);
    QCOMPARE(exitCode, 0);
    // 39 = 30 registered + 10 inserted − 2 deleted + older. The replaced r1, r2 and r25 keep one
    // document each.
    QVERIFY2(output.contains(QStringLiteral("body index: 39 messages in 1 segments")), qPrintable(output));
    QVERIFY(m_fx.dm->open());
    QVERIFY(m_fx.dm->hasBodyIndex());
    QVERIFY(BodyIndex::candidates(m_fx.dm->database(), filter));
    QCOMPARE(listed(filter), expected);
    // A message registered after the reindex joins the search through the new index.
    QVERIFY(registerBody(QStringLiteral("newer"), 51, QStringLiteral("新しい見積")));
    QStringList withNewer = expected;
    withNewer << QStringLiteral("newer");
    withNewer.sort();
    QCOMPARE(listed(filter), withNewer);

    // An archive path with .none appended makes the program write something and exit with 1.
    QCOMPARE(
        cli({QStringLiteral("archive"), QStringLiteral("reindex"), m_fx.archive + QStringLiteral(".none")}, &exitCode)
            .isEmpty(),
        false);
    QCOMPARE(exitCode, 1);
}

void TestBodyIndex::rowsRegisteredDuringAMergeKeepWaiting()
{
    // The merge reads the waiting rows, then empties the table in the same
    // transaction: that it takes exactly the rows it read rests on the
    // transaction being a snapshot. Here another connection registers
    // between the read and the delete.
    QVERIFY(registerBody(QStringLiteral("before"), 1, QStringLiteral("見積")));
    // A second TDm_Ldb on the same archive plays the other connection.
    TDm_Ldb other(*m_fx.runner, m_fx.env->programFolder());
    other.pointConnection(ArchiveTarget{QString(), m_fx.archive});
    QVERIFY(other.open());
    QSqlDatabase merging = m_fx.dm->database();
    QVERIFY(merging.transaction());
    QSqlQuery q(merging);
    // Reads the isolation level of the merging transaction through Firebird's system context.
    QVERIFY(q.exec(QStringLiteral("select rdb$get_context('SYSTEM', 'ISOLATION_LEVEL') from rdb$database"))
            && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("SNAPSHOT"));
    QVERIFY(q.exec(QStringLiteral("select count(*) from Body_Waiting")) && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    Registration::Input input;
    input.fields.Message_ID = QStringLiteral("during");
    input.date = dateOf(2);
    input.mailBody = QStringLiteral("見積");
    input.fileName = QStringLiteral("during.eml");
    // during commits on the other connection between the read and the delete.
    QVERIFY(Registration::registerMessage(other, input).ok());
    QVERIFY(q.exec(QStringLiteral("delete from Body_Waiting")));
    q.finish();
    QVERIFY(merging.commit());
    // Only during is left, because the delete removed just the rows the snapshot saw.
    QVERIFY(q.exec(QStringLiteral("select Wait_Message_ID from Body_Waiting")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("during"));
    QVERIFY(!q.next());
    q.finish();
    other.close();
}

// A search reads the segments, then the rows and the waiting bodies; a merge
// committed by another connection in between moved the waiting bodies into
// a segment the search had already read, and they were in neither read.
void TestBodyIndex::mergeBetweenASearchsReadsHidesNothing()
{
    for (int i = 0; i < 30; ++i)
        QVERIFY(registerBody(QStringLiteral("w%1").arg(i), i, QStringLiteral("お見積りをお送りします")));
    QCOMPARE(waitingRows(), 30);
    TDm_Ldb other(*m_fx.runner, m_fx.env->programFolder());
    other.pointConnection(ArchiveTarget{QString(), m_fx.archive});
    QVERIFY(other.open());
    bool merged = false;
    // The hook runs between the search's reads and merges all waiting rows on the other
    // connection.
    m_fx.dm->setBetweenSearchReads([&] { merged = BodyIndex::mergePending(other.database(), 1); });
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("見積")};
    // All 30 must still be found even though the merge moved them between the two reads.
    QCOMPARE(listed(filter).size(), 30);
    QVERIFY(merged);
    m_fx.dm->setBetweenSearchReads({});
    QCOMPARE(waitingRows(), 0);
    QCOMPARE(listed(filter).size(), 30); // and from the segment, once merged
    other.close();
}

void TestBodyIndex::rebuildReplacesAnIndexOfAnEarlierShape()
{
    fillManyStates();
    // An earlier shape: numbers and segments, no table of waiting rows.
    QSqlQuery q(m_fx.dm->database());
    // The first three drop statements plus Body_Waiting leave an archive with numbers and segments
    // but no waiting table.
    for (const QString& drop : BodyIndex::dropStatements().mid(0, 3) + QStringList{"drop table Body_Waiting"})
        QVERIFY2(q.exec(drop), qPrintable(drop));
    q.finish();
    QVERIFY(!BodyIndex::isPresent(m_fx.dm->database()));
    const BodyIndex::RebuildResult result = BodyIndex::rebuild(m_fx.dm->database());
    QVERIFY2(result.ok, qPrintable(result.error));
    // 38 documents: 30 registered + 10 inserted − 2 deleted.
    QCOMPARE(result.documents, 38);
    m_fx.dm->forgetBodyIndexState();
    QVERIFY(m_fx.dm->hasBodyIndex());
    QVERIFY(registerBody(QStringLiteral("newer"), 51, QStringLiteral("新しい見積")));
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("見積")};
    QVERIFY(BodyIndex::candidates(m_fx.dm->database(), filter));
    QVERIFY(listed(filter).contains(QStringLiteral("newer")));
    QCOMPARE(listed(filter), scanned(filter));
}

QTEST_GUILESS_MAIN(TestBodyIndex)
#include "tst_BodyIndex.moc"
