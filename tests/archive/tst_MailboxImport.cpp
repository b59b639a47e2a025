/*
 * Tests the mailbox reader and the import that stores its messages in an archive. Mailboxes are
 * built in memory by mail() and mbox() and written through the ArchiveFixture. MailboxReader reads
 * them, and MailboxImport::import or a run of tallowin-cli imports them. The results are checked
 * through table row counts, SQL on Message_DatTBL, and messages fetched back with ArchiveFetch.
 * Where python3 is installed, its mailbox module reads the same file for comparison. init() gives
 * each test a fresh fixture and cleanup() tears it down. Tests that run the command-line tool
 * close the fixture's connection first and reopen it afterwards.
 */
#include "archive/ArchiveFetch.h"
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveTarget.h"
#include "archive/ArchiveVerification.h"
#include "archive/BodyIndex.h"
#include "archive/FirebirdClient.h"
#include "archive/MailboxImport.h"
#include "archive/TDm_Ldb.h"
#include "platform/ChildProcessRunner.h"
#include "reading/MailboxReader.h"
#include "support/ArchiveFixture.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>

namespace {

// Builds message n with the given line ends, and can leave out the Message-Id or the Date. The
// Date's seconds are 10 + n, so n = 3 gives 09:03:13; fetched() rebuilds this to look the message
// up. The body has a line starting ">From", so the readers are compared on such a line too.
QByteArray mail(int n, const QByteArray& eol = "\n", bool withId = true, bool withDate = true)
{
    QByteArray m;
    if (withId)
        m += "Message-Id: <box" + QByteArray::number(n) + "@example.jp>" + eol;
    if (withDate)
        m += "Date: Fri, 05 Jan 2024 09:03:" + QByteArray::number(10 + n) + " +0000" + eol;
    m += "From: Sender <s@example.jp>" + eol + "Subject: message " + QByteArray::number(n) + eol;
    m += "Content-Type: text/plain; charset=UTF-8" + eol + eol;
    m += "body of " + QByteArray::number(n) + eol;
    m += ">From me, a quoted line" + eol + "last line" + eol;
    return m;
}

// Messages as an mbox writer stores them: a separator line before each, a
// blank line after each.
QByteArray mbox(const QList<QByteArray>& messages, const QByteArray& eol = "\n", bool finalBlank = true)
{
    QByteArray box;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        box += "From MAILER-DAEMON Fri Jan  5 09:03:07 2024" + eol + messages.at(i);
        // With finalBlank false the last message has no blank line after it, as in a cut-off file.
        if (i + 1 < messages.size() || finalBlank)
            box += eol;
    }
    return box;
}

// The messages as Python's mailbox module reads them, the independent reader.
QList<QByteArray> pythonReads(const QString& path)
{
    // An empty list means python3 is missing; callers then skip the test or fall back to mail().
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess p;
    // Each message's bytes go through base64 inside a JSON array, so line ends and any byte
    // survive stdout unchanged.
    p.start(python,
            {QStringLiteral("-c"),
             QStringLiteral("import mailbox, sys, json, base64\n"
                            "box = mailbox.mbox(sys.argv[1], create=False)\n"
                            "print(json.dumps([base64.b64encode(box.get_bytes(k)).decode() for k in box.keys()]))\n"),
             path});
    p.waitForFinished(30000);
    QList<QByteArray> messages;
    // Output that is not a JSON array, such as that of a failed run, gives an empty list.
    for (const QJsonValue& v : QJsonDocument::fromJson(p.readAllStandardOutput()).array())
        messages << QByteArray::fromBase64(v.toString().toLatin1());
    return messages;
}

QList<QByteArray> ourReads(const QString& path)
{
    QList<QByteArray> messages;
    const QString error = MailboxReader::forEachMessage(path, [&](const MailboxReader::Message& m) {
        messages << m.bytes;
        return true;
    });
    // A reader error replaces the list with a single element holding the error text, so any
    // comparison with expected messages fails and shows the error.
    return error.isEmpty() ? messages : QList<QByteArray>{error.toUtf8()};
}

} // namespace

// Test slots plus thin helpers over one ArchiveFixture, rebuilt for each test.
class TestMailboxImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { useProcessWideFirebirdLockFolder(); }
    void init();
    void cleanup();
    void mboxReadsAsPythonDoes_data();
    void mboxReadsAsPythonDoes();
    void fromLinesInBodiesStayInTheirMessage_data();
    void fromLinesInBodiesStayInTheirMessage();
    void maildirFoldersAndTree();
    void importRegistersRefusesAndFetchesBack();
    void messagesWithoutIdOrDateImportWhole();
    void secondRunAddsNothing();
    void importReadsWhatWaitsIntoTheBodyIndex();
    void nonRegularFilesAndHugeMessagesAreRefused();
    void batchLostAtCommitIsNeitherCountedNorUnnamed();
    void cancelledImportCompletesLater();
    void killedImportLeavesWholeMessagesAndCompletes();

private:
    QString write(const QString& name, const QByteArray& bytes);
    int rows(const char* table);
    QByteArray fetched(int n);

    // Provides the archive's path (archive), its open connection (dm) and the environment whose
    // root holds every written file.
    ArchiveFixture m_fx;
};

void TestMailboxImport::init()
{
    QVERIFY(m_fx.setUp());
}

void TestMailboxImport::cleanup()
{
    m_fx.tearDown();
}

QString TestMailboxImport::write(const QString& name, const QByteArray& bytes)
{
    return m_fx.file(name, bytes);
}

int TestMailboxImport::rows(const char* table)
{
    return m_fx.rows(table);
}

QByteArray TestMailboxImport::fetched(int n)
{
    const QDateTime date(QDate(2024, 1, 5), QTime(9, 3, 10 + n), Qt::UTC);
    const auto result = ArchiveFetch::FetchMsgDat(*m_fx.dm, QStringLiteral("<box%1@example.jp>").arg(n),
                                                  date.toLocalTime(), m_fx.env->root() + QStringLiteral("/fetched"));
    // A failed fetch gives an empty array, so the comparison that follows shows the loss.
    return result.ok ? TestEnvironment::readFile(result.path) : QByteArray();
}

void TestMailboxImport::mboxReadsAsPythonDoes_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<bool>("crlf");
    QTest::newRow("LF, quoted From line") << mbox({mail(1), mail(2), mail(3)}) << false;
    QTest::newRow("CRLF") << mbox({mail(1, "\r\n"), mail(2, "\r\n")}, "\r\n") << true;
    QTest::newRow("empty mailbox") << QByteArray() << false;
    QTest::newRow("last message without its blank line") << mbox({mail(1), mail(2)}, "\n", false) << false;
    // Cutting message 2 to 40 bytes ends the file in the middle of its headers.
    QTest::newRow("truncated last message") << mbox({mail(1), mail(2).left(40)}, "\n", false) << false;
    // Status headers that a mail client wrote stay part of the message bytes.
    QTest::newRow("client status headers kept")
        << mbox({"X-Mozilla-Status: 0001\nX-Mozilla-Status2: 00000000\n" + mail(1)}) << false;
}

void TestMailboxImport::mboxReadsAsPythonDoes()
{
    QFETCH(QByteArray, box);
    QFETCH(bool, crlf);
    const QString path = write(QStringLiteral("Inbox"), box);
    QCOMPARE(MailboxReader::kindOf(path), MailboxReader::Kind::Mbox);
    const QList<QByteArray> ours = ourReads(path);
    QList<QByteArray> python = pythonReads(path);
    // An empty box gives an empty Python list too, so only a non-empty box with no result means
    // python3 is missing.
    if (python.isEmpty() && !box.isEmpty())
        QSKIP("python3 is not available");
    // Python takes only "\n" for a blank line, so in a CRLF file it keeps
    // the blank line that ends each message; the reader drops it there too.
    if (crlf) {
        for (QByteArray& m : python) {
            if (m.endsWith("\r\n\r\n"))
                m.chop(2);
        }
    }
    QCOMPARE(ours, python);
    for (const QByteArray& m : ours)
        QVERIFY(!m.startsWith("From ")); // the separator is not part of a message
}

void TestMailboxImport::fromLinesInBodiesStayInTheirMessage_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QList<QByteArray>>("messages");
    const QByteArray sep = "From MAILER-DAEMON Fri Jan  5 09:03:07 2024\n";
    const QByteArray head = "Subject: s\n\n";
    // A From line inside a paragraph, with no blank line before it, stays body text.
    QTest::newRow("From in a paragraph") << sep + head + "Hello,\nFrom now on we ship on Fridays.\n\n" + sep + head
            + "two\n" << QList<QByteArray>{head + "Hello,\nFrom now on we ship on Fridays.\n", head + "two\n"};
    // Here a blank line comes before it, but the line has no separator's date, so it stays in the
    // first message.
    QTest::newRow("From after a blank line, not a separator's form")
        << sep + head + "Dear all,\n\nFrom the desk of Yamada: see you.\n"
        << QList<QByteArray>{head + "Dear all,\n\nFrom the desk of Yamada: see you.\n"};
    // A "From -" line with a date after a blank line is a separator, and the blank line before it
    // is dropped from message one.
    QTest::newRow("Thunderbird's separator after a blank line")
        << sep + head + "one\n\nFrom - Fri Jan 05 09:03:07 2024\n" + head + "two\n"
        << QList<QByteArray>{head + "one\n", head + "two\n"};
    // Every \n becomes \r in both the box and the expected messages, so separators must be found
    // with bare CR line ends.
    QTest::newRow("CR line ends (old Mac)")
        << QByteArray(sep + head + "one\n\n" + sep + head + "two\n").replace('\n', '\r')
        << QList<QByteArray>{QByteArray(head + "one\n").replace('\n', '\r'),
                             QByteArray(head + "two\n").replace('\n', '\r')};
}

void TestMailboxImport::fromLinesInBodiesStayInTheirMessage()
{
    QFETCH(QByteArray, box);
    QFETCH(QList<QByteArray>, messages);
    QCOMPARE(ourReads(write(QStringLiteral("Inbox"), box)), messages);
}

void TestMailboxImport::maildirFoldersAndTree()
{
    const QString root = m_fx.env->root() + QStringLiteral("/Maildir");
    TestEnvironment::writeFile(root + QStringLiteral("/cur/1.host:2,S"), mail(1));
    TestEnvironment::writeFile(root + QStringLiteral("/new/2.host"), mail(2));
    QDir().mkpath(root + QStringLiteral("/tmp"));
    // The dotted .Sent folder and the nested Archive/2023 folder are both read as Maildirs of
    // their own.
    TestEnvironment::writeFile(root + QStringLiteral("/.Sent/cur/3.host:2,S"), mail(3));
    TestEnvironment::writeFile(root + QStringLiteral("/Archive/2023/new/4.host"), mail(4));
    QCOMPARE(MailboxReader::kindOf(root), MailboxReader::Kind::Maildir);
    QStringList seen;
    MailboxReader::forEachMessage(root, [&](const MailboxReader::Message& m) {
        seen << MailboxReader::storedName(m);
        return true;
    });
    // Stored names join the folder path with underscores, drop the leading dot, and number from 1
    // within each folder.
    QCOMPARE(
        seen,
        (QStringList{QStringLiteral("Maildir_000001.eml"), QStringLiteral("Maildir_000002.eml"),
                     QStringLiteral("Maildir_Sent_000001.eml"), QStringLiteral("Maildir_Archive_2023_000001.eml")}));
    const auto summary = MailboxImport::import(*m_fx.dm, root, {});
    QCOMPARE(summary.registered, 4);
    QCOMPARE(fetched(3), mail(3));
    // A folder above Maildirs is a tree of them; an unrelated folder or file is neither.
    QCOMPARE(MailboxReader::kindOf(m_fx.env->root()), MailboxReader::Kind::Maildir);
    QDir().mkpath(m_fx.env->root() + QStringLiteral("/plain/folder"));
    QCOMPARE(MailboxReader::kindOf(m_fx.env->root() + QStringLiteral("/plain")), MailboxReader::Kind::None);
    QCOMPARE(MailboxReader::kindOf(write(QStringLiteral("notes.txt"), "hello")), MailboxReader::Kind::None);
    // What the program imports when it is given a path: mailboxes, never a mail file.
    QVERIFY(MailboxReader::isMailboxToImport(root));
    QVERIFY(MailboxReader::isMailboxToImport(write(QStringLiteral("Inbox"), "From a\n" + mail(1))));
    // A file with an .eml name is never taken as a mailbox, although its content starts like an
    // mbox.
    QVERIFY(!MailboxReader::isMailboxToImport(write(QStringLiteral("one.eml"), "From a\n" + mail(1))));
    QVERIFY(!MailboxReader::isMailboxToImport(write(QStringLiteral("notes.txt"), "hello")));
    QVERIFY(!MailboxReader::isMailboxToImport(QString()));
    // Importing a folder of neither kind returns an error rather than an empty summary.
    QVERIFY(!MailboxImport::import(*m_fx.dm, m_fx.env->root() + QStringLiteral("/plain"), {}).error.isEmpty());
}

void TestMailboxImport::importRegistersRefusesAndFetchesBack()
{
    // Without a Message-ID (2) or a Date (4) a message still goes in; only
    // one that holds nothing at all (6) is refused.
    const QString path
        = write(QStringLiteral("Inbox"),
                mbox({mail(1), mail(2, "\n", false), mail(3), mail(4, "\n", true, false), mail(5), QByteArray()}));
    // The command-line tool opens the archive itself, so the fixture's connection is closed first.
    m_fx.dm->close();
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    QProcess p;
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("import"), m_fx.archive, path});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Exit code 1 goes with the one refused message, the empty sixth.
    QCOMPARE(p.exitCode(), 1);
    // Each refusal is printed as the mailbox name, #position and a reason.
    QVERIFY2(out.contains(QStringLiteral("Inbox #6: ファイルが空です\n")), qPrintable(out));
    // The summary counts appear in this order: registered, replaced, already archived, refused.
    // Here they are 5, 0, 0, 1.
    QVERIFY(out.contains(QStringLiteral("登録 5 通、置き換え 0 通、登録済み 0 通、登録できず 1 通")));
    QVERIFY(m_fx.dm->open());
    QCOMPARE(rows("Message_IdxTbl"), 5);
    // Every registered message fetches back as the independent reader reads it.
    const QList<QByteArray> python = pythonReads(path);
    for (const int n : {1, 3, 5})
        QCOMPARE(fetched(n), python.isEmpty() ? mail(n) : python.at(n - 1));
    QSqlQuery q(m_fx.dm->database());
    // Ordering by file name returns the rows as Inbox_000001 to Inbox_000005.
    QVERIFY(q.exec(QStringLiteral("select Message_FileName, Message_FileExt, Message_ID, Message_Date from "
                                  "Message_DatTBL order by Message_FileName")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Inbox_000001.eml"));
    QCOMPARE(q.value(1).toString(), QStringLiteral(".eml"));
    // The key derived from the bytes, the date from the separator line.
    QVERIFY(q.next());
    QVERIFY2(q.value(2).toString().startsWith(QStringLiteral("<derived.")), qPrintable(q.value(2).toString()));
    // Two more next() calls skip message 3 and land on message 4, the one without a Date. Its
    // stored date is 09:03:07 UTC in local time.
    QVERIFY(q.next() && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Inbox_000004.eml"));
    QCOMPARE(q.value(3).toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7), Qt::UTC).toLocalTime());
    // The stored key and date are enough to fetch the message back, even when both were derived.
    const auto fourth = ArchiveFetch::FetchMsgDat(*m_fx.dm, q.value(2).toString(), q.value(3).toDateTime(),
                                                  m_fx.env->root() + QStringLiteral("/fetched"));
    QVERIFY(fourth.ok);
    QCOMPARE(TestEnvironment::readFile(fourth.path), python.isEmpty() ? mail(4, "\n", true, false) : python.at(3));
    q = QSqlQuery(); // its transaction would keep the archive open
    m_fx.dm->close();
    // A second run over the same file counts the five as already archived and refuses the empty
    // one again.
    p.start(bin, {QStringLiteral("archive"), QStringLiteral("import"), m_fx.archive, path});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput())
                .contains(QStringLiteral("登録 0 通、置き換え 0 通、登録済み 5 通、登録できず 1 通")));
}

void TestMailboxImport::messagesWithoutIdOrDateImportWhole()
{
    // Generated mail as a script writes it: no Message-ID, no Date, some
    // with a Received header, in a Maildir and in an mbox file.
    const QString maildir = m_fx.env->root() + QStringLiteral("/Generated");
    QByteArrayList messages;
    for (int n = 1; n <= 30; ++n) {
        QByteArray m = "From: robot@example.jp\nSubject: report " + QByteArray::number(n) + "\n";
        // Every third message gets a Received header; n = 3 gives 10:00:13 +0900.
        if (n % 3 == 0)
            m.prepend("Received: from a by b; Tue, 2 Jan 2024 10:00:" + QByteArray::number(10 + n) + " +0900\n");
        m += "\nline " + QByteArray::number(n) + "\n";
        messages << m;
        TestEnvironment::writeFile(maildir + QStringLiteral("/cur/%1.M%2P1.host:2,S").arg(1704412800 + n).arg(n), m);
    }
    const QString box = write(QStringLiteral("Boxed.mbox"), mbox(messages));
    for (const QString& path : {maildir, box}) {
        auto summary = MailboxImport::import(*m_fx.dm, path, {});
        QVERIFY2(summary.ok(), qPrintable(summary.error));
        // The sum is checked, because the mbox run can find messages that the Maildir run already
        // archived.
        QCOMPARE(summary.registered + summary.alreadyArchived, 30);
        summary = MailboxImport::import(*m_fx.dm, path, {});
        QCOMPARE(summary.registered, 0);
        QCOMPARE(summary.alreadyArchived, 30);
    }
    // Those dated by a Received header are the same message in both.
    QCOMPARE(rows("Message_IdxTbl"), 50);
    QSqlQuery q(m_fx.dm->database());
    // Maildir: the file name's delivery time, or the newest Received header.
    QVERIFY(q.exec(QStringLiteral("select Message_Date from Message_DatTBL where Message_FileName in "
                                  "('Generated_000001.eml', 'Generated_000003.eml') order by Message_FileName")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDateTime(), QDateTime::fromSecsSinceEpoch(1704412801));
    QVERIFY(q.next());
    // 10:00:13 +0900 is 01:00:13 UTC, the newest Received header of message 3.
    QCOMPARE(q.value(0).toDateTime(), QDateTime(QDate(2024, 1, 2), QTime(1, 0, 13), Qt::UTC).toLocalTime());
    q = QSqlQuery(); // its transaction would keep the archive open
    m_fx.dm->close();
    QProcess verify;
    verify.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
                 {QStringLiteral("archive"), QStringLiteral("verify"), m_fx.archive});
    QVERIFY(verify.waitForFinished(60000));
    // A non-zero exit from verify fails the test and shows the tool's output.
    QVERIFY2(verify.exitCode() == 0, verify.readAll().constData());
}

// An import of a few hundred messages or more leaves none of them waiting
// for the body index: searches right after find them through it. A small
// one leaves its few waiting for a fuller segment.
void TestMailboxImport::importReadsWhatWaitsIntoTheBodyIndex()
{
    QList<QByteArray> many;
    for (int n = 1; n <= 300; ++n)
        many << mail(n);
    QCOMPARE(MailboxImport::import(*m_fx.dm, write(QStringLiteral("Many"), mbox(many)), {}).registered, 300);
    // After 300 messages none are left waiting.
    QCOMPARE(rows("Body_Waiting"), 0);
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("body of 299")};
    // An empty optional would mean the index could not answer; here it must find message 299
    // alone.
    const std::optional<QList<qint64>> found = BodyIndex::candidates(m_fx.dm->database(), filter);
    QVERIFY(found);
    QCOMPARE(found->size(), 1);

    QList<QByteArray> few;
    for (int n = 301; n <= 320; ++n)
        few << mail(n);
    QCOMPARE(MailboxImport::import(*m_fx.dm, write(QStringLiteral("Few"), mbox(few)), {}).registered, 20);
    // Twenty messages from a small import all stay waiting.
    QCOMPARE(rows("Body_Waiting"), 20);
}

void TestMailboxImport::secondRunAddsNothing()
{
    const QString path = write(QStringLiteral("Inbox"), mbox({mail(1), mail(2), mail(3)}));
    auto summary = MailboxImport::import(*m_fx.dm, path, {});
    QCOMPARE(summary.registered, 3);
    summary = MailboxImport::import(*m_fx.dm, path, {});
    QCOMPARE(summary.registered, 0);
    QCOMPARE(summary.replaced, 0);
    QCOMPARE(summary.alreadyArchived, 3);
    QVERIFY(summary.replacedNames.isEmpty());

    QCOMPARE(rows("Message_IdxTbl"), 3);
    QCOMPARE(rows("Message_DatTBL"), 3);

    // Other bytes under a key that is archived already replace it, and the
    // summary names which messages that were.
    QByteArray changed = mail(2);
    // Same Message-Id and Date as mail(2), but different bytes.
    changed.replace("body of 2", "corrected body of 2");
    summary = MailboxImport::import(*m_fx.dm, write(QStringLiteral("Corrected"), mbox({changed, mail(4)})), {});
    QCOMPARE(summary.registered, 1);
    QCOMPARE(summary.replaced, 1);
    // A replaced message is named by its Message-Id followed by its subject in corner brackets.
    QCOMPARE(summary.replacedNames, QStringList{QStringLiteral("<box2@example.jp>「message 2」")});
    QVERIFY(summary.describe().endsWith(QStringLiteral("置き換えたメール: <box2@example.jp>「message 2」")));
}

void TestMailboxImport::nonRegularFilesAndHugeMessagesAreRefused()
{
    // A link to /dev/zero would be read until memory ran out; a file over
    // the size limit is refused without being read.
    const QString maildir = m_fx.env->root() + QStringLiteral("/Odd");
    TestEnvironment::writeFile(maildir + QStringLiteral("/cur/1.good"), mail(1));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), maildir + QStringLiteral("/cur/2.zero")));
    {
        QFile huge(maildir + QStringLiteral("/cur/3.huge"));
        QVERIFY(huge.open(QIODevice::WriteOnly));
        // resize makes the file one byte over kMaxMessageSize.
        QVERIFY(huge.resize(MailboxReader::kMaxMessageSize + 1)); // sparse: takes no room
    }
    QStringList lines;
    MailboxImport::Options options;
    // Each refusal is collected as "mailbox #position: reason" for the checks below.
    options.refused = [&lines](const MailboxImport::Refusal& r) {
        lines << QStringLiteral("%1 #%2: %3").arg(r.mailbox).arg(r.position).arg(r.reason);
    };
    const auto summary = MailboxImport::import(*m_fx.dm, maildir, options);
    QVERIFY2(summary.error.isEmpty(), qPrintable(summary.error));
    QCOMPARE(summary.registered, 1);
    QCOMPARE(summary.refusedCount(), 2);
    QCOMPARE(lines.size(), 2);
    // 2.zero is expected in the first refusal line and 3.huge in the second.
    QVERIFY2(lines.at(0).contains(QStringLiteral("2.zero")), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).contains(QStringLiteral("3.huge")), qPrintable(lines.at(1)));
    QCOMPARE(rows("Message_IdxTbl"), 1);
}

void TestMailboxImport::batchLostAtCommitIsNeitherCountedNorUnnamed()
{
    // The disk fills up: the archive may grow by a few hundred kilobytes only.
    QList<QByteArray> messages;
    for (int n = 1; n <= 200; ++n) {
        QByteArray filler;
        for (int i = 0; i < 400; ++i)
            filler += QByteArray::number((n * 7919 + i * 104729) % 1000003) + (i % 12 ? " " : "\n");
        messages << mail(n) + filler + "\n";
    }
    // Whether the write that fails is a statement's or the commit's depends
    // on where the limit falls among the pages the engine allocates: each
    // limit is tried on a fresh archive until a commit has failed.
    bool commitFailed = false;
    // Limits of 200, 260, ... up to 800 KB are tried, stopping at the first one whose output
    // reports a failed commit.
    for (int kilobytes = 200; kilobytes <= 800 && !commitFailed; kilobytes += 60) {
        m_fx.tearDown();
        QVERIFY(m_fx.setUp());
        const QString path = write(QStringLiteral("Full"), mbox(messages));
        m_fx.dm->close();
        // The limit is the fresh archive's size plus the allowance, so kilobytes = 200 lets it
        // grow by 204800 bytes.
        const qint64 limit = QFileInfo(m_fx.archive).size() + kilobytes * 1024;
        QProcess p;
        limitFileSize(p, limit);
        // Committing every five messages makes many commits, so the limit can fall on one of them.
        p.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
                {QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--commit-every"),
                 QStringLiteral("5"), m_fx.archive, path});
        QVERIFY(p.waitForFinished(120000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitCode(), 1);
        static const QRegularExpression summaryLine(
            QStringLiteral("登録 (\\d+) 通、置き換え 0 通、登録済み 0 通、登録できず (\\d+) 通"));
        const QRegularExpressionMatch m = summaryLine.match(out);
        QVERIFY2(m.hasMatch(), qPrintable(out));
        // The failure at that limit is taken as a commit's when the output carries the
        // commit-failure message.
        commitFailed = out.contains(QStringLiteral("保存されませんでした"));
        QVERIFY(m_fx.dm->open());
        // What it says it registered is what the archive holds, and every
        // message it took in and lost is named.
        QCOMPARE(rows("Message_IdxTbl"), m.captured(1).toInt());
        QVERIFY(m.captured(1).toInt() < 200);
        const qsizetype named
            = out.count(QStringLiteral("\nFull #")) + (out.startsWith(QStringLiteral("Full #")) ? 1 : 0);
        QCOMPARE(named, qsizetype(m.captured(2).toInt()));
    }
    QVERIFY2(commitFailed, "no limit made a commit fail");
}

void TestMailboxImport::cancelledImportCompletesLater()
{
    const QString path = write(QStringLiteral("Inbox"), mbox({mail(1), mail(2), mail(3), mail(4), mail(5)}));
    MailboxImport::Options options;
    options.commitEvery = 2;
    // Returning false once three messages are handled cancels the import.
    options.progress = [](const MailboxImport::Summary& s) { return s.handled() < 3; };
    auto summary = MailboxImport::import(*m_fx.dm, path, options);
    QVERIFY(summary.cancelled);
    // With commitEvery at 2, the third handled message is still committed when the import stops.
    QCOMPARE(summary.registered, 3);
    QCOMPARE(rows("Message_IdxTbl"), 3); // what was handled is committed, whole
    // A run without a progress callback picks up the two that are left.
    summary = MailboxImport::import(*m_fx.dm, path, {});
    QCOMPARE(summary.alreadyArchived, 3);
    QCOMPARE(summary.registered, 2);
    QCOMPARE(rows("Message_DatTBL"), 5);
}

void TestMailboxImport::killedImportLeavesWholeMessagesAndCompletes()
{
    QList<QByteArray> messages;
    for (int n = 1; n <= 40; ++n)
        messages << mail(n) + QByteArray(20000, 'x') + "\n";
    const QString path = write(QStringLiteral("Big"), mbox(messages));
    m_fx.dm->close();
    const QString bin = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    // Two kills in a row: the second run starts on an archive that the first one left behind.
    for (const int afterMs : {150, 300}) {
        QProcess p;
        p.start(bin,
                {QStringLiteral("archive"), QStringLiteral("import"), QStringLiteral("--commit-every"),
                 QStringLiteral("3"), m_fx.archive, path});
        QVERIFY(p.waitForStarted());
        QTest::qWait(afterMs);
        p.kill();
        p.waitForFinished();
    }
    // Every committed message is whole: no index row without its file.
    QVERIFY(m_fx.dm->open());
    const auto report = ArchiveVerification::verify(*m_fx.dm);
    // On failure only the first problem is described.
    QVERIFY2(report.ok(), qPrintable(report.problems.value(0).describe()));
    const auto summary = MailboxImport::import(*m_fx.dm, path, {});
    QVERIFY(summary.ok());
    // A plain import afterwards ends with all 40 messages in the archive, however many the killed
    // runs had committed.
    QCOMPARE(summary.registered + summary.alreadyArchived, 40);
    QCOMPARE(rows("Message_IdxTbl"), 40);
}

QTEST_GUILESS_MAIN(TestMailboxImport)
#include "tst_MailboxImport.moc"
