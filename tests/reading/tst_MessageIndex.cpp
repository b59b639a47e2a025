/*
 * Checks the rules that turn mail headers into the index fields of a message list: month names,
 * the list's date text, dates read from X-Apparently-To, sender and recipient names, account
 * substitution, mail date parsing and whole-header derivation. Most slots are data-driven. Each
 * _data method adds named rows, and the matching slot fetches those columns and compares the
 * result of one call against them. The helpers in the anonymous namespace build parsed fields from
 * header text and a ten-row account table that several slots share. The last three slots run the
 * whole derivation, including dates and keys that come from outside the Date header.
 */
#include "reading/DerivedKey.h"
#include "reading/DisplayedMessage.h"
#include "reading/MailDate.h"
#include "reading/MessageIndex.h"
#include "reading/MimeMessage.h"

#include <QtTest>

using namespace MessageFields;

namespace {

// Appends a blank line and a short body so the header text forms a complete message. If parsing
// fails, the helper returns default-constructed fields instead, so a test of a broken message
// compares against empty strings.
MessageIndexFields derive(const QByteArray& headers, const QStringList& accounts = {})
{
    const auto message = MimeMessage::parse(headers + "\r\nbody\r\n");
    return message ? deriveIndexFields(*message, accounts) : MessageIndexFields{};
}

// Builds the account rows that substituteAccount searches. Rows 0 and 3 carry a display name with
// an address, row 2 is empty, and the rest hold the placeholder text. The loop pads the four
// literal rows out to exactly ten.
QStringList accounts()
{
    QStringList rows{QStringLiteral("山田 太郎 <taro@example.jp>"), QStringLiteral("Dummy Data"), QString(),
                     QStringLiteral("Hanako <HANAKO@Example.jp>")};
    while (rows.size() < 10)
        rows << QStringLiteral("Dummy Data");
    return rows;
}

} // namespace

class TestMessageIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void monthToNumber_data();
    void monthToNumber();
    void messageDateForm_data();
    void messageDateForm();
    void apparentlyTo_data();
    void apparentlyTo();
    void senderName_data();
    void senderName();
    void recipientFromRawTo_data();
    void recipientFromRawTo();
    void accountSubstitution_data();
    void accountSubstitution();
    void mailDates_data();
    void mailDates();
    void datesFromOutsideTheDateHeader();
    void wholeMessage();
    void eachFieldFailsAlone();
};

// Known months give two-digit strings, but anything unrecognised, including the empty string,
// gives a single "0". Matching ignores case and accepts full names and "Sept". "Marapr" holds two
// month names and maps to "03", March.
void TestMessageIndex::monthToNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("number");
    QTest::newRow("Jan") << "Jan"
                         << "01";
    QTest::newRow("january lower") << "january"
                                   << "01";
    QTest::newRow("May") << "May"
                         << "05";
    QTest::newRow("Sept") << "Sept"
                          << "09";
    QTest::newRow("Dec") << "Dec"
                         << "12";
    QTest::newRow("first match wins") << "Marapr"
                                      << "03";
    QTest::newRow("unknown") << "Foo"
                             << "0";
    QTest::newRow("empty") << ""
                           << "0";
}

void TestMessageIndex::monthToNumber()
{
    QFETCH(QString, name);
    QFETCH(QString, number);
    QCOMPARE(MonthToNumber(name), number);
}

// The expected text pads month and day to two digits but leaves the hour unpadded. A value of
// exactly midnight drops the time entirely, while one second later keeps "0:00:01".
void TestMessageIndex::messageDateForm_data()
{
    QTest::addColumn<QDateTime>("dateTime");
    QTest::addColumn<QString>("text");
    QTest::newRow("single-digit hour") << QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7)) << "2024/01/05 9:03:07";
    QTest::newRow("afternoon") << QDateTime(QDate(2012, 10, 19), QTime(19, 22, 49)) << "2012/10/19 19:22:49";
    QTest::newRow("midnight exactly") << QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0)) << "2024/12/31";
    QTest::newRow("one second past midnight") << QDateTime(QDate(2024, 12, 31), QTime(0, 0, 1)) << "2024/12/31 0:00:01";
    QTest::newRow("invalid") << QDateTime() << "";
}

void TestMessageIndex::messageDateForm()
{
    QFETCH(QDateTime, dateTime);
    QFETCH(QString, text);
    QCOMPARE(formatMessageDate(dateTime), text);
    // Only valid values are parsed back, because the invalid row formats to an empty string and
    // gives nothing to round-trip.
    if (dateTime.isValid())
        QCOMPARE(parseMessageDate(text), dateTime);
}

// The date comes from the text after the last semicolon. The -0800 zone is not applied, so the
// clock time stays 10:00:00 as written. An unknown month, a missing date, or a doubled blank that
// shifts the pieces yields an empty string. A midnight time shortens to the date alone.
void TestMessageIndex::apparentlyTo_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("date");
    QTest::newRow("yahoo form") << "someone@yahoo.com via 10.0.0.1; Mon, 15 Jan 2007 10:00:00 -0800"
                                << "2007/01/15 10:00:00";
    QTest::newRow("unknown month") << "a@b via h; Mon, 15 Foo 2007 10:00:00 -0800"
                                   << "";
    QTest::newRow("no date after last ;") << "a@b via h; "
                                          << "";
    QTest::newRow("two blanks shift the pieces") << "a@b; Mon,  15 Jan 2007 10:00:00"
                                                 << "";
    QTest::newRow("midnight") << "x; Tue, 2 Feb 2010 00:00:00 +0000"
                              << "2010/02/02";
}

void TestMessageIndex::apparentlyTo()
{
    QFETCH(QString, value);
    QFETCH(QString, date);
    QCOMPARE(dateFromApparentlyTo(value), date);
}

// Enclosing apostrophes and full-width angle brackets are stripped, but ASCII angle brackets are
// kept. A lone apostrophe is not a pair, so it survives.
void TestMessageIndex::senderName_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("shown");
    QTest::newRow("apostrophes") << "'Taro Yamada'"
                                 << "Taro Yamada";
    QTest::newRow("full-width brackets") << "＜山田＞"
                                         << "山田";
    QTest::newRow("ascii angle brackets kept") << "<Taro>"
                                               << "<Taro>";
    QTest::newRow("one apostrophe") << "'"
                                    << "'";
    QTest::newRow("plain") << "山田 太郎"
                           << "山田 太郎";
}

void TestMessageIndex::senderName()
{
    QFETCH(QString, display);
    QFETCH(QString, shown);
    QCOMPARE(MessageFields::senderName(display), shown);
}

// Each row gives raw To text with the expected name and address. Encoded words decode in both B
// and Q form with either case of prefix, and adjacent encoded words join without the blank between
// them. Only the first address counts, and a comma inside quotes does not split it. When the first
// address is bare, the name is empty even if a later address has one. When ">" precedes "<", the
// whole text becomes the address.
void TestMessageIndex::recipientFromRawTo_data()
{
    QTest::addColumn<QString>("rawTo");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::newRow("UTF-8 word") << "=?UTF-8?B?"
            + QString::fromLatin1(QStringLiteral("山田太郎です").toUtf8().toBase64()) + "?= <taro@example.jp>"
                                << "山田太郎です"
                                << "taro@example.jp";
    QTest::newRow("utf-8 lower case prefix")
        << "=?utf-8?b?" + QString::fromLatin1(QStringLiteral("花子").toUtf8().toBase64()) + "?= <h@x.jp>"
        << "花子"
        << "h@x.jp";
    QTest::newRow("ISO-2022-JP word") << "=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <y@x.jp>"
                                      << "山田"
                                      << "y@x.jp";
    QTest::newRow("bare address") << "taro@example.jp"
                                  << ""
                                  << "taro@example.jp";
    QTest::newRow("quoted name") << "\"Taro Yamada\" <t@x.jp>"
                                 << "Taro Yamada"
                                 << "t@x.jp";
    QTest::newRow("apostrophes") << "'Taro' <t@x.jp>"
                                 << "Taro"
                                 << "t@x.jp";
    QTest::newRow("only the first address") << "A <a@x.jp>, B <b@x.jp>"
                                            << "A"
                                            << "a@x.jp";
    QTest::newRow("> before <") << "x> <y@x.jp"
                                << "x>"
                                << "x> <y@x.jp";
    QTest::newRow("plain name") << "Taro <t@x.jp>"
                                << "Taro"
                                << "t@x.jp";
    // A Q word is never read as Base64.
    QTest::newRow("Q word") << "=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <jm@x.de>"
                            << "Jürgen Müller"
                            << "jm@x.de";
    // Escape sequences written as =1B inside a Q word decode to the same name as the B form of
    // this charset.
    QTest::newRow("Q word in ISO-2022-JP") << "=?ISO-2022-JP?Q?=1B$B;3ED=1B(B?= <y@x.jp>"
                                           << "山田"
                                           << "y@x.jp";
    QTest::newRow("two B words") << "=?UTF-8?B?5bGx?= =?UTF-8?B?55Sw?= <y@x.jp>"
                                 << "山田"
                                 << "y@x.jp";
    QTest::newRow("several addresses and tabs") << "a@x.jp,\tb@x.jp,\t\"C, D\" <c@x.jp>"
                                                << ""
                                                << "a@x.jp";
    QTest::newRow("comma in a quoted first name") << "\"Yamada, Taro\" <t@x.jp>, b@x.jp"
                                                  << "Yamada, Taro"
                                                  << "t@x.jp";
    QTest::newRow("second address has the name") << "a@x.jp, Bob <b@x.jp>"
                                                 << ""
                                                 << "a@x.jp";
}

void TestMessageIndex::recipientFromRawTo()
{
    QFETCH(QString, rawTo);
    QFETCH(QString, name);
    QFETCH(QString, address);
    QCOMPARE(recipientName(rawTo), name);
    QCOMPARE(recipientAddress(rawTo), address);
}

// A name is filled in only when it is empty or equals the address. The lookup finds the account
// row whose address matches without regard to case and takes that row's display name. A real name
// is returned unchanged, and no matching row leaves the result empty. The last row shows that
// placeholder rows are never matched, even by their own text.
void TestMessageIndex::accountSubstitution_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("result");
    QTest::newRow("no name, matching row") << ""
                                           << "taro@example.jp"
                                           << "山田 太郎";
    QTest::newRow("no name, case-insensitive") << ""
                                               << "hanako@example.JP"
                                               << "Hanako";
    QTest::newRow("no name, no row") << ""
                                     << "other@example.jp"
                                     << "";
    QTest::newRow("bare address as name") << "taro@example.jp"
                                          << "taro@example.jp"
                                          << "山田 太郎";
    QTest::newRow("real name kept") << "Taro"
                                    << "taro@example.jp"
                                    << "Taro";
    QTest::newRow("unset rows never match") << ""
                                            << "Dummy Data"
                                            << "";
}

void TestMessageIndex::accountSubstitution()
{
    QFETCH(QString, name);
    QFETCH(QString, address);
    QFETCH(QString, result);
    QCOMPARE(substituteAccount(name, address, accounts()), result);
}

// Results are compared in UTC, so each expected value is the written clock time minus its zone.
// For example, 09:03:07 +0900 becomes 00:03:07 UTC, and 23:32 -0330 on 13 Feb rolls over to 03:02
// on the 14th. Parenthesised comments, even nested ones, are skipped, and blanks may surround
// colons.
void TestMessageIndex::mailDates_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QDateTime>("utc");
    const auto at = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    QTest::newRow("RFC 5322") << QByteArray("Fri, 5 Jan 2024 09:03:07 +0900") << at(2024, 1, 5, 0, 3, 7);
    QTest::newRow("comments") << QByteArray("(x) Fri, 5 (y (z)) Jan 2024 09:03:07 -0000 (UTC)")
                              << at(2024, 1, 5, 9, 3, 7);
    QTest::newRow("blanks around colons") << QByteArray("5 Jan 2024 09 : 03 : 07 +0100") << at(2024, 1, 5, 8, 3, 7);
    // The years 24, 97 and 097 expand to 2024, 1997 and 1997. The zone -600 is read as six hours.
    // EST and JST shift by five and nine hours. The asctime form, which has no zone, is taken as
    // UTC. Text without a time is invalid.
    QTest::newRow("two-digit year, 20xx") << QByteArray("5 Jan 24 09:03:07 GMT") << at(2024, 1, 5, 9, 3, 7);
    QTest::newRow("two-digit year, 19xx") << QByteArray("21 Nov 97 09:55:06 GMT") << at(1997, 11, 21, 9, 55, 6);
    QTest::newRow("three-digit year") << QByteArray("21 Nov 097 09:55:06 GMT") << at(1997, 11, 21, 9, 55, 6);
    QTest::newRow("zone -600") << QByteArray("Fri, 5 Jan 2024 09:03:07 -600") << at(2024, 1, 5, 15, 3, 7);
    QTest::newRow("named zone EST") << QByteArray("Fri, 05 Jan 2024 09:03:07 EST") << at(2024, 1, 5, 14, 3, 7);
    QTest::newRow("named zone JST") << QByteArray("Fri, 05 Jan 2024 09:03:07 JST") << at(2024, 1, 5, 0, 3, 7);
    QTest::newRow("no seconds") << QByteArray("Thu, 13 Feb 1969 23:32 -0330") << at(1969, 2, 14, 3, 2, 0);
    QTest::newRow("asctime") << QByteArray("Fri Jan  5 09:03:07 2024") << at(2024, 1, 5, 9, 3, 7);
    QTest::newRow("full month name, no day name")
        << QByteArray("5 January 2024 09:03:07 +0000") << at(2024, 1, 5, 9, 3, 7);
    QTest::newRow("garbage") << QByteArray("yesterday") << QDateTime();
    QTest::newRow("no time") << QByteArray("5 Jan 2024") << QDateTime();
}

void TestMessageIndex::mailDates()
{
    QFETCH(QByteArray, value);
    QFETCH(QDateTime, utc);
    const QDateTime parsed = MailDate::parse(value);
    // Validity is compared first, so an unparsable value is never converted with toUTC.
    QCOMPARE(parsed.isValid(), utc.isValid());
    if (utc.isValid())
        QCOMPARE(parsed.toUTC(), utc);
}

// newest is the single instant that every outside source below must produce.
void TestMessageIndex::datesFromOutsideTheDateHeader()
{
    const QDateTime newest(QDate(2024, 1, 5), QTime(0, 3, 7), Qt::UTC);
    // The newest Received header is the first; one without a date is passed over.
    const MessageIndexFields f = derive("Received: from a by b with local\r\n"
                                        "Received: from c by a; Fri, 5 Jan 2024 09:03:07 +0900\r\n"
                                        "Received: from d by c; Thu, 4 Jan 2024 09:03:07 +0900\r\n");
    // Message_Date holds local-time text, so the expected value is formatted from the instant
    // converted to local time. This keeps the comparison correct in any time zone.
    QCOMPARE(f.Message_Date, formatMessageDate(newest.toLocalTime()));
    // The asctime-style tail of an mbox separator is read after the sender, whether one blank or
    // two follows the sender.
    QCOMPARE(MailDate::fromMboxSeparator("From MAILER-DAEMON Fri Jan  5 00:03:07 2024").toUTC(), newest);
    QCOMPARE(MailDate::fromMboxSeparator("From someone@example.jp  Fri Jan  5 00:03:07 2024").toUTC(), newest);
    QVERIFY(!MailDate::fromMboxSeparator("From x").isValid());
    // Two seven-digit Maildir prefixes give a null QDateTime. The ten-digit prefix gives the
    // newest instant.
    QCOMPARE(MailDate::fromMaildirName(QStringLiteral("1704413. M1P2.host")), QDateTime());
    QCOMPARE(MailDate::fromMaildirName(QStringLiteral("1704413.M1P2.host:2,S")), QDateTime());
    QCOMPARE(MailDate::fromMaildirName(QStringLiteral("1704412987.M1P2.host:2,S")).toUTC(), newest);

    // A message without a date of its own takes the one from outside it;
    // without an ID it takes a key of its bytes, the same for the same bytes.
    const QByteArray bytes = "Subject: s\r\n\r\nbody\r\n";
    // The last argument supplies the date used when the message has none of its own. The bytes
    // carry neither a Message-Id nor a Date header.
    const auto shown = DisplayedMessage::fromBytes(bytes, QStringLiteral("a.eml"), {}, nullptr, newest);
    QVERIFY(shown);
    QVERIFY(shown->keyDerived());
    QVERIFY(shown->dateFromOutside());
    QCOMPARE(shown->date(), newest.toLocalTime());
    // The derived key is stored in the MessageId field. The next line shows that one extra byte
    // changes it.
    QCOMPARE(shown->field(DisplayedMessage::MessageId), DerivedKey::forBytes(bytes));
    QVERIFY(DerivedKey::forBytes(bytes) != DerivedKey::forBytes(bytes + " "));
    const auto withOwn = DisplayedMessage::fromBytes("Message-Id: <own@x>\r\nDate: Thu, 4 Jan 2024 09:03:07 +0900\r\n"
                                                     "\r\nbody\r\n",
                                                     QStringLiteral("b.eml"), {}, nullptr, newest);
    QVERIFY(!withOwn->keyDerived());
    QVERIFY(!withOwn->dateFromOutside());
    // The message's own Date wins over the fallback. Thu 4 Jan 09:03:07 +0900 is exactly one day
    // before newest.
    QCOMPARE(withOwn->date().toUTC(), newest.addDays(-1));
    // A typed key is no longer derived.
    auto edited = DisplayedMessage::fromBytes(bytes, QStringLiteral("a.eml"), {}, nullptr, newest);
    // Setting MessageId by hand clears the derived flag, even though the message was built without
    // an ID.
    edited->setField(DisplayedMessage::MessageId, QStringLiteral("<typed@x>"));
    QVERIFY(!edited->keyDerived());
}

// The To header is a bare address, so Recieve_Name is filled in from account row 0 through
// substitution. The Subject mixes encoded words in three charsets, and they join with no blanks
// between them. X-Account-Key is copied verbatim.
void TestMessageIndex::wholeMessage()
{
    const MessageIndexFields f = derive("Message-Id: <abc@example.jp>\r\n"
                                        "Date: Fri, 05 Jan 2024 09:03:07 +0900\r\n"
                                        "X-Account-Key: account3\r\n"
                                        "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <y@example.jp>\r\n"
                                        "To: taro@example.jp\r\n"
                                        "Subject: =?UTF-8?B?YQ==?= =?UTF-8?B?Yg==?= =?shift_jis?B?h0A=?=\r\n",
                                        accounts());
    QCOMPARE(f.Message_ID, QStringLiteral("<abc@example.jp>"));
    QCOMPARE(f.Message_Date, formatMessageDate(QDateTime(QDate(2024, 1, 5), QTime(0, 3, 7), Qt::UTC).toLocalTime()));
    QCOMPARE(f.Account_Key, QStringLiteral("account3"));
    QCOMPARE(f.Sender_Name, QStringLiteral("山田"));
    QCOMPARE(f.Sender_Address, QStringLiteral("y@example.jp"));
    QCOMPARE(f.Recieve_Name, QStringLiteral("山田 太郎"));
    QCOMPARE(f.Recieve_Address, QStringLiteral("taro@example.jp"));
    QCOMPARE(f.Message_Subject, QStringLiteral("ab①"));
}

// A Date header that fails to parse does not stop derivation. Message_Date falls back to
// X-Apparently-To, with the zone ignored. Fields whose headers are absent stay empty, and Subject
// is still read.
void TestMessageIndex::eachFieldFailsAlone()
{
    const MessageIndexFields f = derive("Date: not a date\r\nX-Apparently-To: a; Mon, 15 Jan 2007 10:00:00 -0800\r\n"
                                        "Subject: still here\r\n");
    QCOMPARE(f.Message_ID, QString());
    QCOMPARE(f.Message_Date, QStringLiteral("2007/01/15 10:00:00"));
    QCOMPARE(f.Sender_Name, QString());
    QCOMPARE(f.Recieve_Address, QString());
    QCOMPARE(f.Message_Subject, QStringLiteral("still here"));
}

QTEST_GUILESS_MAIN(TestMessageIndex)
#include "tst_MessageIndex.moc"
