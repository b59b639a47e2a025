/*
 * Each test calls one rule's function or class directly with fixed inputs and compares the
 * results, with no window or event loop (QTEST_APPLESS_MAIN). The rules are independent of each
 * other. Data rows record the edge cases a change must keep: how an entry splits into address,
 * name and charset option; what text gets added to the recipient list; the list file's byte
 * format; how placeholders are filled and doubled honorifics dropped; and the JIS character
 * mapping. Attachment lists and the widths at which buttons are hidden are tested last.
 */
#include "sender/ParseRecipient.h"
#include "sender/Personalization.h"
#include "sender/RecipientList.h"
#include "sender/SenderAttachments.h"
#include "sender/SenderLayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The bulk sender's rules that need no window: entries, personalisation,
// normalisation, attachments and the responsive thresholds.
class TestSenderRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parseRecipient_data();
    void parseRecipient();
    void commaTextTokens_data();
    void commaTextTokens();
    void textToAdd_data();
    void textToAdd();
    void listFileRoundTrip();
    void listFileNotUtf8();
    void placeholderInsertion();
    void personalizeBody_data();
    void personalizeBody();
    void blankBodyIsNotSent();
    void normalizeJisText_data();
    void normalizeJisText();
    void sameNameAttachments();
    void attachmentTypes();
    void listButtonThresholds_data();
    void listButtonThresholds();
    void bodyButtonThresholds();
    void attachmentButtonThresholds();
};

void TestSenderRules::parseRecipient_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("charset");
    // A trailing ">J" right after the closing bracket selects ISO-2022-JP and is cut from the
    // entry.
    QTest::newRow("quoted two words, >J") << "\"Yamada Taro\" <taro@example.jp>>J"
                                          << "taro@example.jp"
                                          << "Yamada Taro"
                                          << "ISO-2022-JP";
    // The option letter is matched in either case.
    QTest::newRow(">u in lower case") << "\"Yamada Taro\" <taro@example.jp>>u"
                                      << "taro@example.jp"
                                      << "Yamada Taro"
                                      << "UTF-8";
    // Only ">U" is removed then: the ">J" left behind loses its ">" with the brackets.
    QTest::newRow(">U is tested first") << "<a@b.c>>J>U"
                                        << "a@b.cJ"
                                        << ""
                                        << "UTF-8";
    // An empty charset means the entry carries no option. A quoted name may touch the address with
    // no blank.
    QTest::newRow("no blank before the address") << "\"山田 太郎\"<taro@example.jp>"
                                                 << "taro@example.jp"
                                                 << "山田 太郎"
                                                 << "";
    // With a blank before the option, the option is still read, but the address comes out empty.
    // The rest lands in the name with the blanks around the brackets gone.
    QTest::newRow("a blank before the option") << "\"Yamada Taro\" <taro@example.jp> >J"
                                               << ""
                                               << "Yamada Taro<taro@example.jp>"
                                               << "ISO-2022-JP";
    QTest::newRow("address alone") << "taro@example.jp"
                                   << "taro@example.jp"
                                   << ""
                                   << "";
    // Apostrophes are removed, so no quoting is seen, and the ASCII blank between the unquoted
    // words goes too.
    QTest::newRow("apostrophes leave the name") << "O'Brien 'Pat' <pat@example.com>"
                                                << "pat@example.com"
                                                << "OBrienPat"
                                                << "";
    QTest::newRow("unquoted words joined") << "Yamada Taro <t@e.jp>"
                                           << "t@e.jp"
                                           << "YamadaTaro"
                                           << "";
    // Unlike the ASCII blank, the full-width U+3000 blank between unquoted words is kept.
    QTest::newRow("full-width blank joins") << "山田　太郎 <t@e.jp>"
                                            << "t@e.jp"
                                            << "山田　太郎"
                                            << "";
    // Square brackets, parentheses, semicolons, colons, backslashes and slashes are all removed
    // from a lone address.
    QTest::newRow("brackets and slashes removed") << "[a](b);c:d\\e/f@g.h"
                                                  << "abcdef@g.h"
                                                  << ""
                                                  << "";
    // A doubled quote inside a quoted name stands for one quote.
    QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\" <h@i.jp>"
                                   << "h@i.jp"
                                   << "say \"hi\""
                                   << "";
    QTest::newRow("empty entry") << ""
                                 << ""
                                 << ""
                                 << "";
    // A blank entry comes back as the address as it is, untrimmed.
    QTest::newRow("blank entry is the address") << "   "
                                                << "   "
                                                << ""
                                                << "";
    // The comma splits the entry: the token before it becomes the name and the last token the
    // address.
    QTest::newRow("comma-separated") << "a,b@c.d"
                                     << "b@c.d"
                                     << "a"
                                     << "";
}

void TestSenderRules::parseRecipient()
{
    QFETCH(QString, entry);
    QFETCH(QString, address);
    QFETCH(QString, name);
    QFETCH(QString, charset);
    const ParsedRecipient parsed = ParseRecipient(entry);
    QCOMPARE(parsed.address, address);
    QCOMPARE(parsed.displayName, name);
    QCOMPARE(parsed.charset, charset);
}

void TestSenderRules::commaTextTokens_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QStringList>("tokens");
    // A trailing separator still yields a token, so "a," gives two tokens, the second empty.
    QTest::newRow("trailing comma adds an empty token") << "a," << QStringList{"a", ""};
    // An unclosed quote runs to the end of the entry, and the quote itself is dropped.
    QTest::newRow("unclosed quote takes the rest") << "\"a b c" << QStringList{"a b c"};
    QTest::newRow("tab separates") << "a\tb" << QStringList{"a", "b"};
    // Blanks around a separator are not part of either token.
    QTest::newRow("blanks around a comma") << "a , b" << QStringList{"a", "b"};
    QTest::newRow("empty between commas") << "a,,b" << QStringList{"a", "", "b"};
}

void TestSenderRules::commaTextTokens()
{
    QFETCH(QString, entry);
    QFETCH(QStringList, tokens);
    QCOMPARE(::commaTextTokens(entry), tokens);
}

void TestSenderRules::textToAdd_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("added"); // empty: nothing added
    // Text is trimmed of blanks and tabs before it is compared and added.
    QTest::newRow("new") << "  a@b.c \t" << QStringList{} << "a@b.c";
    QTest::newRow("same text") << "a@b.c" << QStringList{"a@b.c"} << "";
    // The duplicate check is case-sensitive, so the upper-case copy is added.
    QTest::newRow("other case is added") << "A@b.c" << QStringList{"a@b.c"} << "A@b.c";
    // One full-width space alone adds nothing, but two are added just as typed.
    QTest::newRow("one full-width space") << "\u3000" << QStringList{} << "";
    QTest::newRow("two full-width spaces") << "\u3000\u3000" << QStringList{} << "\u3000\u3000";
    QTest::newRow("blank") << "   " << QStringList{} << "";
}

void TestSenderRules::textToAdd()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, entries);
    QFETCH(QString, added);
    // An empty expected value stands for nullopt.
    QCOMPARE(RecipientList::textToAdd(typed, entries).value_or(QString()), added);
}

void TestSenderRules::listFileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    // The entries cover an option suffix, a character outside the Basic Multilingual Plane, and a
    // plain last line.
    const QStringList entries{"\"山田 太郎\" <taro@example.jp>>J", "𠮟@example.jp", "last"};
    QVERIFY(RecipientList::save(path, entries));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with a UTF-8 BOM, and each entry ends in CRLF, the last one too, so three
    // entries give three CRLFs.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.endsWith("last\r\n"));
    QCOMPARE(bytes.count("\r\n"), 3);
    // Loading returns the entries exactly, with the BOM and line ends removed.
    QCOMPARE(RecipientList::load(path).value_or(QStringList()), entries);
}

void TestSenderRules::listFileNotUtf8()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sjis.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x8E\x52\x93\x63@example.jp\r\n"); // 山田 in Shift_JIS
    file.close();
    // Bytes that are not valid UTF-8 and a missing file both give no value, which is distinct from
    // an empty list.
    QVERIFY(!RecipientList::load(path).has_value());
    QVERIFY(!RecipientList::load(dir.filePath("missing.txt")).has_value());
}

void TestSenderRules::placeholderInsertion()
{
    // A blank only beside a Latin word: none at a line's start or by Japanese.
    QCOMPARE(placeholderToInsert(Placeholders::ToName, QChar(), QChar(u'こ')), QStringLiteral("[$ToName]"));
    // U+2029, QTextDocument's paragraph separator, counts as the start of a line, so no blank is
    // put before the placeholder.
    QCOMPARE(placeholderToInsert(Placeholders::ToName, QChar(u'\u2029'), QChar()), QStringLiteral("[$ToName]"));
    QCOMPARE(placeholderToInsert(Placeholders::ToName, QChar(u'r'), QChar()), QStringLiteral(" [$ToName]"));
    // A Latin letter after the cursor gets a blank after the placeholder, but the honorific before
    // it gets none.
    QCOMPARE(placeholderToInsert(Placeholders::FrmName, QChar(u'様'), QChar(u'A')), QStringLiteral("[$FrmName] "));
}

void TestSenderRules::personalizeBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");
    // The name already ends in 様, so the 様 right after the placeholder is dropped and only one
    // remains.
    QTest::newRow("name with honorific, body with honorific") << "[$ToName]様\nこんにちは"
                                                              << "山田様"
                                                              << "山田様\nこんにちは";
    QTest::newRow("name without honorific") << "[$ToName]様"
                                            << "山田"
                                            << "山田様";
    // Any honorific closing the name stands in for a different one after the placeholder: さん is
    // dropped after 先生.
    QTest::newRow("先生 name, さん body") << "[$ToName]さん"
                                          << "鈴木先生"
                                          << "鈴木先生";
    // An honorific elsewhere in the body is text, never touched.
    QTest::newRow("お客様各位 stays") << "お客様各位\n[$ToName]様"
                                      << "佐藤花子様"
                                      << "お客様各位\n佐藤花子様";
    // Only the honorific directly after the placeholder is dropped. 様 inside 皆様 stays because it
    // is not attached to a placeholder.
    QTest::newRow("皆様へ stays, the doubled one goes") << "皆様へ お知らせ [$ToName]様"
                                                        << "佐藤花子様"
                                                        << "皆様へ お知らせ 佐藤花子様";
    QTest::newRow("an earlier honorific stays") << "様のご案内です。[$ToName]様"
                                                << "山田様"
                                                << "様のご案内です。山田様";
    // With no placeholder, no honorific is removed at all.
    QTest::newRow("no placeholder: nothing removed") << "皆様へ お知らせ"
                                                     << "山田様"
                                                     << "皆様へ お知らせ";
    // The placeholder is matched regardless of case.
    QTest::newRow("lower-case placeholder") << "こんにちは、お元気ですか。[$toname]様"
                                            << "山田様"
                                            << "こんにちは、お元気ですか。山田様";
    // Every placeholder is filled, and さま is dropped as a doubled honorific just like 様.
    QTest::newRow("every placeholder") << "[$ToName]様へ\n[$ToName]さま、よろしく"
                                       << "山田様"
                                       << "山田様へ\n山田様、よろしく";
    // The name only contains さん inside it and does not end in an honorific, so the 様 is kept.
    QTest::newRow("a name that only holds an honorific") << "[$ToName]様"
                                                         << "さんま太郎"
                                                         << "さんま太郎様";
    // An empty name is replaced by the address, and an address has no honorific to double.
    QTest::newRow("empty name: the address, nothing removed") << "[$ToName]様"
                                                              << ""
                                                              << "a@b.jp様";
    // Only one honorific is dropped: さん goes, and the 様 after it stays.
    QTest::newRow("the honorific right after goes") << "[$ToName]さん様"
                                                    << "山田くん"
                                                    << "山田くん様";
    // [$FrmName] and [$FrmAddress] take the fourth and fifth arguments of PersonalizeBody.
    QTest::newRow("all placeholders, case ignored") << "[$TONAME] [$frmname] [$FrmAddress]"
                                                    << "X"
                                                    << "X 差出人 me@x.jp";
    // Bodies the menu filled with blanks around the placeholder.
    QTest::newRow("blank before a placeholder that starts a line") << " [$ToName] 様\n [$ToName]\nよろしく [$ToName]"
                                                                   << "山田 太郎"
                                                                   << "山田 太郎 様\n山田 太郎\nよろしく 山田 太郎";
    // The blank before a line-starting placeholder is removed, while blanks elsewhere, as after
    // よろしく, stay.
    QTest::newRow("blank between the name and its doubled honorific") << " [$ToName] 様"
                                                                      << "山田 太郎様"
                                                                      << "山田 太郎様";
    // An honorific that comes later, after other text, is never counted as doubled.
    QTest::newRow("not right after: kept") << "[$ToName]01234567890様"
                                           << "山田様"
                                           << "山田様01234567890様";
}

void TestSenderRules::personalizeBody()
{
    QFETCH(QString, body);
    QFETCH(QString, name);
    QFETCH(QString, result);
    QCOMPARE(PersonalizeBody(body, name, "a@b.jp", "差出人", "me@x.jp").value_or("<none>"), result);
}

void TestSenderRules::blankBodyIsNotSent()
{
    // A body of only ASCII blanks, CR, LF and tabs gives nullopt.
    QVERIFY(!PersonalizeBody(" \r\n\t", "n", "a", "f", "m").has_value());
    QVERIFY(PersonalizeBody("\u3000", "n", "a", "f", "m").has_value()); // a full-width blank is text
}

void TestSenderRules::normalizeJisText_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // Each character maps to the one in the same position, for example U+FF5E to U+301C and U+FFE1
    // to U+00A3.
    QTest::newRow("first table") << QString::fromUtf16(u"\u2014\u203E\u2225\uFF0D\uFF5E\uFFE0\uFFE1\uFFE2")
                                 << QString::fromUtf16(u"\u2015\uFFE3\u2016\u2212\u301C\u00A2\u00A3\u00AC");
    // U+20B9F is a surrogate pair and maps to one BMP character, so the 5 UTF-16 units become 4.
    QTest::newRow("second table") << QString::fromUtf16(u"剝塡頰\U00020B9F") << QString::fromUtf16(u"剥填頬叱");
    QTest::newRow("others unchanged") << QString::fromUtf16(u"ａ〜①\U0001F600")
                                      << QString::fromUtf16(u"ａ〜①\U0001F600");
    // A lone high surrogate is copied through without consuming the "x" after it.
    QTest::newRow("a lone surrogate passes")
        << QString(QChar(0xD842)) + QLatin1Char('x') << QString(QChar(0xD842)) + QLatin1Char('x');
}

void TestSenderRules::normalizeJisText()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(NormalizeJisText(in), out);
}

void TestSenderRules::sameNameAttachments()
{
    // Three adds give three attachments, even though two of them share a file name.
    SenderAttachments list;
    list.add("/old/report.pdf");
    list.add("/data/other.txt");
    list.add("/new/report.pdf");
    QCOMPARE(list.count(), 3);
    // Both report.pdf resolve to the folder added last.
    const auto items = list.items();
    QCOMPARE(items.at(0).path, QStringLiteral("/new/report.pdf"));
    QCOMPARE(items.at(2).path, QStringLiteral("/new/report.pdf"));
    // Each path-list entry is the quoted file name, a comma, and the quoted path.
    QCOMPARE(list.pathList().first(), QStringLiteral("\"report.pdf\",\"/new/report.pdf\""));
    // "Del" on the newer one: the newest path entry, but the oldest attachment, goes.
    list.remove({2});
    const auto after = list.items();
    QCOMPARE(after.size(), 2);
    QCOMPARE(after.at(0).fileName, QStringLiteral("other.txt"));
    QCOMPARE(after.at(1).fileName, QStringLiteral("report.pdf"));
    QCOMPARE(after.at(1).path, QStringLiteral("/old/report.pdf"));
    // Both remaining indices are removed in one call, which leaves the list and its path list
    // empty.
    list.remove({0, 1});
    QCOMPARE(list.count(), 0);
    QVERIFY(list.pathList().isEmpty());
}

void TestSenderRules::attachmentTypes()
{
    SenderAttachments list;
    list.add("/x/a.pdf");
    list.add("/x/b.xlsx");
    list.add("/x/c");
    const auto items = list.items();
    // The MIME type follows the extension, and a file without one gets application/octet-stream.
    QCOMPARE(items.at(0).mimeType, QStringLiteral("application/pdf"));
    QCOMPARE(items.at(1).mimeType, QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
    QCOMPARE(items.at(2).mimeType, QStringLiteral("application/octet-stream"));
}

void TestSenderRules::listButtonThresholds_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("hidden");
    // At 96 DPI all buttons show from 560 wide up, and hiding starts at 559. The thresholds 560,
    // 530, 460, 400, 350 and 300 each hide one more button, up to six.
    QTest::newRow("560 at 96") << 560 << 96 << 0;
    QTest::newRow("559 at 96") << 559 << 96 << 1;
    QTest::newRow("529 at 96") << 529 << 96 << 2;
    QTest::newRow("459 at 96") << 459 << 96 << 3;
    QTest::newRow("399 at 96") << 399 << 96 << 4;
    QTest::newRow("349 at 96") << 349 << 96 << 5;
    QTest::newRow("299 at 96") << 299 << 96 << 6;
    // Widths scale with DPI / 96: 560 * 144 / 96 = 840.
    QTest::newRow("840 at 144") << 840 << 144 << 0;
    QTest::newRow("839 at 144") << 839 << 144 << 1;
    // 560 at 144 DPI is 373 at 96, which lies between 350 and 400, so four buttons are hidden.
    QTest::newRow("560 at 144") << 560 << 144 << 4;
    // 449 * 96 / 144 = 299.3, below 300, so all six are hidden.
    QTest::newRow("449 at 144") << 449 << 144 << 6;
}

void TestSenderRules::listButtonThresholds()
{
    QFETCH(int, width);
    QFETCH(int, dpi);
    QFETCH(int, hidden);
    QCOMPARE(SenderLayout::hiddenListButtons(width, dpi), hidden);
}

void TestSenderRules::bodyButtonThresholds()
{
    using SenderLayout::BodyButtons;
    // The list keeps the order load, save, clear.
    const auto shown = [](BodyButtons b) { return QList<bool>{b.load, b.save, b.clear}; };
    // The third argument is the previous state. From 180 up it is ignored: below 260 load is
    // hidden, below 220 save too, and below 140 everything.
    QCOMPARE(shown(SenderLayout::bodyButtons(260, 96, {})), (QList<bool>{true, true, true}));
    QCOMPARE(shown(SenderLayout::bodyButtons(259, 96, {})), (QList<bool>{false, true, true}));
    QCOMPARE(shown(SenderLayout::bodyButtons(219, 96, {})), (QList<bool>{false, false, true}));
    QCOMPARE(shown(SenderLayout::bodyButtons(139, 96, {})), (QList<bool>{false, false, false}));
    // From 140 to below 180 the buttons stay as they were.
    QCOMPARE(shown(SenderLayout::bodyButtons(150, 96, {false, false, true})), (QList<bool>{false, false, true}));
    QCOMPARE(shown(SenderLayout::bodyButtons(150, 96, {false, false, false})), (QList<bool>{false, false, false}));
    // 389 * 96 / 144 = 259.3, under 260, so load is hidden. 390 scales to exactly 260.
    QCOMPARE(shown(SenderLayout::bodyButtons(389, 144, {})), (QList<bool>{false, true, true}));
    QCOMPARE(shown(SenderLayout::bodyButtons(390, 144, {})), (QList<bool>{true, true, true}));
}

void TestSenderRules::attachmentButtonThresholds()
{
    const auto shown = [](int w, int dpi) {
        const auto b = SenderLayout::attachmentButtons(w, dpi);
        return QList<bool>{b.load, b.del};
    };
    // Load needs 190 at 96 DPI and delete needs 140. 285 at 144 DPI scales to exactly 190.
    QCOMPARE(shown(190, 96), (QList<bool>{true, true}));
    QCOMPARE(shown(189, 96), (QList<bool>{false, true}));
    QCOMPARE(shown(139, 96), (QList<bool>{false, false}));
    QCOMPARE(shown(284, 144), (QList<bool>{false, true}));
    QCOMPARE(shown(285, 144), (QList<bool>{true, true}));
}

QTEST_APPLESS_MAIN(TestSenderRules)
#include "tst_SenderRules.moc"
