/*
 * Tests the IMAP parsing layer without a network: modified UTF-7 folder names in both directions,
 * an ImapResponseReader fed bytes in any chunking, and the ImapData helpers that read folders,
 * response codes, search results, fetched bodies, internal dates and UID sets out of parsed
 * responses. The reader holds state between calls: feed() appends bytes, each next() yields one
 * response or reports NeedMore or Error, and pending() counts bytes not yet consumed. Every slot
 * builds its own reader, so no state passes from one test to the next.
 */
#include "imap/ImapData.h"
#include "imap/ImapResponse.h"
#include "imap/ModifiedUtf7.h"

#include <QtTest>

// What the IMAP archive reads from a server: folder names in modified
// UTF-7, responses with their literals however the bytes arrive, and the
// data in them.
class TestImapResponse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void modifiedUtf7_data();
    void modifiedUtf7();
    void modifiedUtf7Refusals();
    void responsesWhateverTheChunks();
    void literalsAreTakenWhole();
    void badBytesEndTheReading_data();
    void badBytesEndTheReading();
    void folders();
    void codesSearchAndFetch();
    void internalDates();
    void uidSets();
};

void TestImapResponse::modifiedUtf7_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("ASCII") << QStringLiteral("INBOX") << QByteArray("INBOX");
    // A literal ampersand travels as "&-", so the wire form is one byte longer than the name.
    QTest::newRow("ampersand") << QStringLiteral("Q&A") << QByteArray("Q&-A");
    QTest::newRow("German") << QStringLiteral("Entwürfe") << QByteArray("Entw&APw-rfe");
    QTest::newRow("Japanese") << QStringLiteral("送信済み") << QByteArray("&kAFP4W4IMH8-");
    // RFC 3501's own example.
    QTest::newRow("RFC 3501") << QStringLiteral("~peter/mail/台北/日本語")
                              << QByteArray("~peter/mail/&U,BTFw-/&ZeVnLIqe-");
    // A character outside the BMP goes through as a UTF-16 surrogate pair inside one shifted run.
    QTest::newRow("outside the BMP") << QStringLiteral("メモ📝") << QByteArray("&MOEw4tg93N0-");
}

void TestImapResponse::modifiedUtf7()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, wire);
    // Each row is checked both ways, and decode must also report success through ok.
    QCOMPARE(ModifiedUtf7::encode(name), wire);
    bool ok = false;
    QCOMPARE(ModifiedUtf7::decode(wire, &ok), name);
    QVERIFY(ok);
}

// A name that is not modified UTF-7 still shows, as the bytes it is.
void TestImapResponse::modifiedUtf7Refusals()
{
    // The cases: a shift never closed by "-", a base64 run too short to hold one character,
    // characters outside base64, a raw non-ASCII byte, and a name ending in a lone "&".
    for (const QByteArray& bad : {QByteArray("&kAFP4W4IMH8"), QByteArray("&a-"), QByteArray("&!!!-"),
                                  QByteArray("caf\xe9"), QByteArray("&AAAA-x&")}) {
        // ok starts true so the check below proves decode clears it.
        bool ok = true;
        QCOMPARE(ModifiedUtf7::decode(bad, &ok), QString::fromLatin1(bad));
        QVERIFY2(!ok, bad.constData());
    }
}

namespace {

// The body holds a tagged OK line, a ")" and a "{1}"-style header, and it ends without CRLF, so a
// reader that scanned it as lines would split the response early or finish it wrongly.
const QByteArray kMessage = "Subject: x\r\n\r\nA005 OK looks like the end\r\n) * 1 FETCH {3}\r\nlast";

QByteArray conversation()
{
    // The literal header is computed from kMessage's size so "{N}" matches exactly. The six
    // responses are the greeting, LIST, UIDVALIDITY, the FETCH, the "+" continuation and the
    // tagged A005 end.
    return "* OK [CAPABILITY IMAP4rev1 LITERAL+] ready\r\n"
           "* LIST (\\HasNoChildren \\Sent) \"/\" &kAFP4W4IMH8-\r\n"
           "* OK [UIDVALIDITY 1797162382] UIDs valid\r\n"
           "* 2 FETCH (BODY[] {"
        + QByteArray::number(kMessage.size()) + "}\r\n" + kMessage
        + " UID 9)\r\n"
          "+ go ahead\r\n"
          "A005 OK [READ-ONLY] Done (0.001 secs)\r\n";
}

QList<ImapResponse> readAll(ImapResponseReader& reader)
{
    QList<ImapResponse> out;
    ImapResponse r;
    QString error;
    // The loop stops at NeedMore or Error, and any partial response stays buffered in the reader
    // for the next feed.
    while (reader.next(&r, &error) == ImapResponseReader::State::Complete)
        out << r;
    return out;
}

} // namespace

// Whole, in two halves, or a byte at a time: the same six responses.
void TestImapResponse::responsesWhateverTheChunks()
{
    const QByteArray all = conversation();
    // Chunk sizes are the whole input, just over half of it, 7 bytes and 1 byte. For 11 bytes,
    // half plus one is 6, which gives two pieces of 6 and 5.
    for (const int chunk : {int(all.size()), int(all.size() / 2 + 1), 7, 1}) {
        ImapResponseReader reader;
        QList<ImapResponse> got;
        for (qsizetype i = 0; i < all.size(); i += chunk) {
            reader.feed(all.mid(i, chunk));
            // The reader is drained after every feed, so responses are collected as soon as they
            // complete in mid-stream.
            got << readAll(reader);
        }
        QCOMPARE(got.size(), 6);
        // Nothing may be left over after the final CRLF.
        QCOMPARE(reader.pending(), 0);
        QCOMPARE(got.at(0).status, QByteArray("OK"));
        QCOMPARE(got.at(0).statusText, QByteArray("[CAPABILITY IMAP4rev1 LITERAL+] ready"));
        QCOMPARE(got.at(1).values.size(), 4);
        // values.at(2) is the parenthesized list after "2" and "FETCH"; its second item is the
        // literal that follows BODY[].
        QCOMPARE(got.at(3).values.at(2).items.at(1).text, kMessage);
        QVERIFY(got.at(4).isContinuation());
        QCOMPARE(got.at(4).statusText, QByteArray("go ahead"));
        QVERIFY(got.at(5).isTagged());
        QCOMPARE(got.at(5).tag, QByteArray("A005"));
        QCOMPARE(got.at(5).status, QByteArray("OK"));
    }
}

// A literal's bytes are never read as lines: a message holding a line
// like the command's tagged end, a ")" or another "{N}" comes whole.
void TestImapResponse::literalsAreTakenWhole()
{
    ImapResponseReader reader;
    // The length 9 is passed explicitly because the bytes contain a NUL, along with a CRLF, 0xff
    // and a literal header of their own.
    const QByteArray binary = QByteArray("\0\r\n\xff{5}\r\n", 9);
    // "{9+}" is the non-synchronizing LITERAL+ form, which needs no continuation before the bytes.
    reader.feed("* 1 FETCH (UID 1 BODY[] {" + QByteArray::number(binary.size()) + "+}\r\n");
    ImapResponse r;
    QString error;
    QCOMPARE(reader.next(&r, &error), ImapResponseReader::State::NeedMore);
    reader.feed(binary.left(4));
    // The first 4 bytes end just past the embedded CRLF and 0xff, before the inner "{5}", so the
    // reader must keep counting literal bytes.
    QCOMPARE(reader.next(&r, &error), ImapResponseReader::State::NeedMore);
    reader.feed(binary.mid(4) + ")\r\n");
    QCOMPARE(reader.next(&r, &error), ImapResponseReader::State::Complete);
    const std::optional<ImapData::Fetched> f = ImapData::fetchedMessage(r);
    QVERIFY(f);
    QCOMPARE(f->bytes, binary);
}

void TestImapResponse::badBytesEndTheReading_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The size is too large for the reader to accept, and it is refused from the header alone,
    // before any literal bytes arrive.
    QTest::newRow("huge literal") << QByteArray("* 1 FETCH (BODY[] {999999999999}\r\n") << QStringLiteral("literal");
    QTest::newRow("size not a number") << QByteArray("* 1 FETCH (BODY[] {12x}\r\n") << QStringLiteral("literal");
    QTest::newRow("list not closed") << QByteArray("* LIST (\\Sent \"/\" x\r\n") << QStringLiteral("not closed");
    QTest::newRow("closed twice") << QByteArray("* FLAGS ())\r\n") << QStringLiteral("not opened");
    QTest::newRow("tagged without status") << QByteArray("A1 LIST x\r\n") << QStringLiteral("status");
    // 100 open parentheses exceed the nesting limit, and the reader fails on depth without waiting
    // for a line end.
    QTest::newRow("nested too deep") << QByteArray("* X ") + QByteArray(100, '(') << QStringLiteral("nested");
    // A quoted string may not run past CRLF.
    QTest::newRow("quote across the line end") << QByteArray("* LIST () \"/\" \"ab\r\n") << QStringLiteral("line end");
    // 2 << 20 is 2,097,152 bytes with no CRLF, which is over the line length limit, so Error comes
    // without any line end.
    QTest::newRow("endless line") << QByteArray("* X ") + QByteArray(2 << 20, 'a') << QStringLiteral("longer");
}

void TestImapResponse::badBytesEndTheReading()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    ImapResponseReader reader;
    reader.feed(bytes);
    ImapResponse r;
    QString error;
    // The very first next() must fail; these bytes produce no Complete response.
    QCOMPARE(reader.next(&r, &error), ImapResponseReader::State::Error);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestImapResponse::folders()
{
    ImapResponseReader reader;
    // The four forms are an atom name in modified UTF-7, a quoted name with escaped quotes, a NIL
    // delimiter with a literal name, and an LSUB line.
    reader.feed("* LIST (\\HasNoChildren \\Sent) \"/\" &kAFP4W4IMH8-\r\n"
                "* LIST (\\Noselect \\HasChildren) \"/\" \"Archive \\\"old\\\"\"\r\n"
                "* LIST () NIL {5}\r\nPlain\r\n"
                "* LSUB () \"/\" INBOX\r\n");
    const QList<ImapResponse> got = readAll(reader);
    QCOMPARE(got.size(), 4);
    const auto sent = ImapData::listedFolder(got.at(0));
    QVERIFY(sent);
    QCOMPARE(sent->name, QStringLiteral("送信済み"));
    QCOMPARE(sent->wireName, QByteArray("&kAFP4W4IMH8-"));
    QCOMPARE(sent->delimiter, QChar(u'/'));
    // specialUse picks \Sent out of the attribute list, skipping \HasNoChildren.
    QCOMPARE(sent->specialUse(), QStringLiteral("\\Sent"));
    QVERIFY(sent->selectable());
    const auto archive = ImapData::listedFolder(got.at(1));
    QVERIFY(archive);
    QCOMPARE(archive->name, QStringLiteral("Archive \"old\""));
    QVERIFY(!archive->selectable());
    const auto plain = ImapData::listedFolder(got.at(2));
    QVERIFY(plain);
    QCOMPARE(plain->name, QStringLiteral("Plain"));
    // A NIL delimiter leaves the QChar null.
    QVERIFY(plain->delimiter.isNull());
    // listedFolder accepts LIST only; an LSUB line gives no folder.
    QVERIFY(!ImapData::listedFolder(got.at(3)));
}

void TestImapResponse::codesSearchAndFetch()
{
    ImapResponseReader reader;
    reader.feed("* OK [UIDVALIDITY 1797162382] UIDs valid\r\n"
                "* OK [UIDNEXT 4] Predicted next UID\r\n"
                "* OK [UIDVALIDITY 99999999999] too big\r\n"
                "* SEARCH 4 7 9\r\n"
                "* SEARCH\r\n"
                "* SEARCH 4 x\r\n"
                "* 3 FETCH (FLAGS (\\Seen) UID 12 BODY[] NIL)\r\n"
                "* 3 FETCH (UID 12 FLAGS (\\Seen))\r\n"
                "* 3 FETCH (UID 0 BODY[] \"x\")\r\n");
    const QList<ImapResponse> r = readAll(reader);
    QCOMPARE(r.size(), 9);
    QCOMPARE(ImapData::responseCode(r.at(0), "UIDVALIDITY"), std::optional<quint32>(1797162382u));
    QCOMPARE(ImapData::responseCode(r.at(1), "UIDNEXT"), std::optional<quint32>(4u));
    // Asking for a code that the response does not carry gives nullopt, not zero.
    QCOMPARE(ImapData::responseCode(r.at(1), "UIDVALIDITY"), std::nullopt);
    QCOMPARE(ImapData::responseCode(r.at(2), "UIDVALIDITY"), std::nullopt);
    QCOMPARE(ImapData::searchResult(r.at(3)), std::optional<QList<quint32>>(QList<quint32>{4, 7, 9}));
    // An empty SEARCH gives an engaged empty list, while a non-number in the next line gives
    // nullopt.
    QCOMPARE(ImapData::searchResult(r.at(4)), std::optional<QList<quint32>>(QList<quint32>{}));
    QCOMPARE(ImapData::searchResult(r.at(5)), std::nullopt);
    // BODY[] NIL counts as an empty message, and the UID is found even though it comes after
    // FLAGS.
    const auto empty = ImapData::fetchedMessage(r.at(6));
    QVERIFY(empty);
    QCOMPARE(empty->uid, 12u);
    QVERIFY(empty->bytes.isEmpty());
    QVERIFY(!ImapData::fetchedMessage(r.at(7))); // no body
    QVERIFY(!ImapData::fetchedMessage(r.at(8))); // no UID 0
}

// The server's receipt dates a message that carries no date of its own.
void TestImapResponse::internalDates()
{
    // The single-digit day is padded with a space. 09:05 at +0900 is 00:05 UTC.
    const QDateTime tokyo = ImapData::internalDate(" 3-Dec-2026 09:05:00 +0900");
    QCOMPARE(tokyo.toUTC(), QDateTime(QDate(2026, 12, 3), QTime(0, 5), Qt::UTC));
    // At -0130, 11:46:22 plus 1:30 is 13:16:22 UTC.
    QCOMPARE(ImapData::internalDate("13-Dec-2026 11:46:22 -0130").toUTC(),
             QDateTime(QDate(2026, 12, 13), QTime(13, 16, 22), Qt::UTC));
    // Rejected: empty input, no zone, an unknown month, zone minutes of 99, and no date at all.
    for (const char* bad :
         {"", "13-Dec-2026 11:46:22", "13-Foo-2026 11:46:22 +0000", "13-Dec-2026 11:46:22 +0099", "x +0000"})
        QVERIFY2(!ImapData::internalDate(bad).isValid(), bad);
}

void TestImapResponse::uidSets()
{
    // Sorted, with the duplicate 3 dropped: 1,2,3 becomes 1:3, then 5 and 8 stand alone, and
    // 10,11,12 becomes 10:12.
    QCOMPARE(ImapData::uidSet({5, 1, 2, 3, 8, 10, 11, 12, 3}), QByteArray("1:3,5,8,10:12"));
    QCOMPARE(ImapData::uidSet({7}), QByteArray("7"));
    // No UIDs give empty bytes.
    QCOMPARE(ImapData::uidSet({}), QByteArray());
}

QTEST_GUILESS_MAIN(TestImapResponse)
#include "tst_ImapResponse.moc"
