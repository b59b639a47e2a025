/*
 * Table-driven checks of free rules that need no window. They cover which commands a selected
 * caption enables in each list, which names are refused for opening, how a message file kind is
 * told from its path, how an attachment is found by caption, how hostile names become one safe
 * file name inside a folder, zoom stepping, and which item of a PGP/MIME mail is named for
 * opening.
 */
#include "base/SafePath.h"
#include "reading/AttachmentRules.h"
#include "reading/MessageFileKind.h"
#include "reading/MimeMessage.h"
#include "reading/Zoom.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace AttachmentRules;

class TestAttachmentRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void list1Selection_data();
    void list1Selection();
    void list2Opening_data();
    void list2Opening();
    void refusedNames();
    void encryptedItemToOpen();
    void safeAttachName();
    void outlookOrInternet();
    void matchingFindsFirstOfSameName();
    void hostileNamesStayInTheFolder_data();
    void hostileNamesStayInTheFolder();
    void zoomArithmetic_data();
    void zoomArithmetic();
};

void TestAttachmentRules::list1Selection_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("openWith");
    QTest::addColumn<bool>("decrypt");
    QTest::newRow("pdf") << "a.pdf" << true << false;
    QTest::newRow("asc") << "encrypted.asc" << false << true;
    // "encrypted" anywhere in the name marks an item for decryption, whatever its extension.
    QTest::newRow("encrypted in the name") << "encrypted_report.txt" << false << true;
    // Extensions are compared without regard to case.
    QTest::newRow("gpg upper") << "x.GPG" << false << true;
    QTest::newRow("pgp") << "x.pgp" << false << true;
    QTest::newRow("dat") << "winmail.dat" << false << false;
    QTest::newRow("no extension opens") << "report" << true << false;
    // a.datx is treated like .dat and enables neither command.
    QTest::newRow("datx contains dat") << "a.datx" << false << false;
}

void TestAttachmentRules::list1Selection()
{
    QFETCH(QString, caption);
    QFETCH(bool, openWith);
    QFETCH(bool, decrypt);
    const List1Selection s = selectInList1(caption);
    QCOMPARE(s.openWith, openWith);
    QCOMPARE(s.decrypt, decrypt);
}

void TestAttachmentRules::list2Opening_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("opens");
    QTest::newRow("doc") << "a.doc" << true;
    QTest::newRow("asc") << "a.asc" << false;
    QTest::newRow("DAT") << "a.DAT" << false;
    QTest::newRow("gpg") << "a.gpg" << false;
    QTest::newRow("pgp") << "a.pgp" << false;
    // In list 2, asc is refused only as a whole extension, so .ascii still opens.
    QTest::newRow("ascii is not asc") << "a.ascii" << true;
}

void TestAttachmentRules::list2Opening()
{
    QFETCH(QString, caption);
    QFETCH(bool, opens);
    QCOMPARE(list2Opens(caption), opens);
}

void TestAttachmentRules::refusedNames()
{
    // This exact name is refused although a plain .dat name is not.
    QVERIFY(refusedForOpening(QStringLiteral("PGP_MIME version identification.dat")));
    QVERIFY(refusedForOpening(QStringLiteral("x.ASC")));
    QVERIFY(refusedForOpening(QStringLiteral("x.gpg")));
    QVERIFY(!refusedForOpening(QStringLiteral("x.dat")));
    QVERIFY(!refusedForOpening(QStringLiteral("x.pdf")));
}

void TestAttachmentRules::safeAttachName()
{
    // Path separators become underscores, so the name stays a single component.
    QCOMPARE(SafeAttachName(QStringLiteral("a/b/c.txt")), QStringLiteral("a_b_c.txt"));
}

void TestAttachmentRules::outlookOrInternet()
{
    QCOMPARE(messageFileKind(QStringLiteral("/m/a.EML")), MessageFileKind::Eml);
    QCOMPARE(messageFileKind(QStringLiteral("/m/a.msg")), MessageFileKind::Msg);
    // Only the final extension decides the kind, so .eml.txt is Other.
    QCOMPARE(messageFileKind(QStringLiteral("/w/a.eml.txt")), MessageFileKind::Other);
    QCOMPARE(messageFileKind(QString()), MessageFileKind::Other);
}

void TestAttachmentRules::matchingFindsFirstOfSameName()
{
    // Two parts share the name same.pdf, and a fourth part has no name, only a Content-Description
    // containing a slash.
    const auto message = MimeMessage::parse(
        "Content-Type: multipart/mixed; boundary=B\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\nx\r\n"
        "--B\r\nContent-Type: application/pdf; name=same.pdf\r\n\r\nfirst\r\n"
        "--B\r\nContent-Type: application/pdf; name=same.pdf\r\n\r\nsecond\r\n"
        "--B\r\nContent-Type: application/octet-stream\r\nContent-Description: a/b\r\n\r\ndesc\r\n--B--\r\n");
    QVERIFY(message);
    const MimePart* same = findAttachment(*message, QStringLiteral("same.pdf"));
    QVERIFY(same);
    // When names repeat, the first matching part is returned.
    QCOMPARE(message->attachmentContent(*same), QByteArray("first"));
    // The unnamed part is found under its description made safe, with a .dat ending added.
    const MimePart* described = findAttachment(*message, QStringLiteral("a_b.dat"));
    QVERIFY(described);
    QCOMPARE(message->attachmentContent(*described), QByteArray("desc"));
    QVERIFY(!findAttachment(*message, QStringLiteral("none.txt")));
}

void TestAttachmentRules::hostileNamesStayInTheFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("safe");
    QTest::newRow("parent folders") << "../../evil.txt"
                                    << ".._.._evil.txt";
    QTest::newRow("absolute") << "/etc/passwd"
                              << "_etc_passwd";
    QTest::newRow("backslashes") << "..\\..\\x.bat"
                                 << ".._.._x.bat";
    // A bare ".." and an empty name both become "_", so the result is never empty or a parent
    // reference.
    QTest::newRow("dot dot") << ".."
                             << "_";
    QTest::newRow("control characters") << "a\nb\x01.txt"
                                        << "a_b_.txt";
    QTest::newRow("empty") << ""
                           << "_";
    QTest::newRow("japanese kept") << "見積書（案）.pdf"
                                   << "見積書（案）.pdf";
    // Shown as "invoiceexe.pdf" by a desktop that honours the override.
    QTest::newRow("right-to-left override")
        << QStringLiteral("invoice\u202Efdp.exe") << QStringLiteral("invoicefdp.exe");
    QTest::newRow("isolates and marks") << QStringLiteral(
        "\u2066a\u2067b\u2068c\u2069\u200E\u200F\u061C\u202A\u202B\u202C\u202D.txt")
                                        << QStringLiteral("abc.txt");
    // The zero-width joiner is kept, unlike the direction marks, because it joins the emoji.
    QTest::newRow("joiner kept (emoji)") << QStringLiteral("👨\u200D👩.txt") << QStringLiteral("👨\u200D👩.txt");
    // The expected values fit a 240-byte UTF-8 bound: 59 four-byte characters plus ".txt" make 240
    // bytes, and 60 would make 244.
    QTest::newRow("long name cut whole characters") << QStringLiteral("𠮟").repeated(100) + QStringLiteral(".txt")
                                                    << QStringLiteral("𠮟").repeated(59) + QStringLiteral(".txt");
    // Each of these characters takes three bytes, so 39 pairs are 234 bytes, plus ".txt" gives
    // 238; 40 pairs would reach 244.
    QTest::newRow("long japanese stem") << QStringLiteral("見積").repeated(100) + QStringLiteral(".pdf")
                                        << QStringLiteral("見積").repeated(39) + QStringLiteral(".pdf");
    // An overlong extension is dropped, and the stem alone is cut to 240 bytes.
    QTest::newRow("long name, no extension")
        << QStringLiteral("x").repeated(300) + QStringLiteral(".toolongextension") << QStringLiteral("x").repeated(240);
    // A megabyte-long TNEF attachment name is cut at once, not a character
    // at a time.
    QTest::newRow("megabyte name") << QStringLiteral("a").repeated(1 << 20) + QStringLiteral(".txt")
                                   << QStringLiteral("a").repeated(236) + QStringLiteral(".txt");
}

void TestAttachmentRules::hostileNamesStayInTheFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, safe);
    QCOMPARE(safeFileName(name), safe);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("mail_dat"));
    QDir().mkpath(folder);
    // Whatever the name, the joined path's parent must be the folder itself.
    const QString path = safeChildPath(folder, name);
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
}

void TestAttachmentRules::zoomArithmetic_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("increase");
    QTest::addColumn<QString>("percent");
    QTest::newRow("in from 70 truncates to 76") << 0.7 << true << "76";
    QTest::newRow("out from 70") << 0.7 << false << "63";
    // From 100 percent, one step moves 10 points either way.
    QTest::newRow("in from 100") << 1.0 << true << "110";
    QTest::newRow("out from 100") << 1.0 << false << "90";
}

void TestAttachmentRules::zoomArithmetic()
{
    QFETCH(double, factor);
    QFETCH(bool, increase);
    QFETCH(QString, percent);
    QCOMPARE(Zoom::percentText(Zoom::step(factor, increase)), percent);
    double f = 0;
    // "70" parses to the factor 0.7, while non-numeric text returns false.
    QVERIFY(Zoom::factorFromPercent(QStringLiteral("70"), &f));
    QCOMPARE(f, 0.7);
    QVERIFY(!Zoom::factorFromPercent(QStringLiteral("Dummy Data"), &f));
}

// Which item the status bar names after a PGP/MIME mail is shown.
void TestAttachmentRules::encryptedItemToOpen()
{
    const QString pgpMime = QStringLiteral("multipart/encrypted; protocol=\"application/pgp-encrypted\"");
    // The first name with an encrypted ending is picked, and ver.dat is passed over.
    QCOMPARE(AttachmentRules::encryptedItemToOpen(pgpMime, {"ver.dat", "encrypted.asc"}),
             QStringLiteral("encrypted.asc"));
    // The content type is matched without case, and msg.PGP wins over b.gpg by its order in the
    // list.
    QCOMPARE(AttachmentRules::encryptedItemToOpen(QStringLiteral("Multipart/Encrypted"), {"msg.PGP", "b.gpg"}),
             QStringLiteral("msg.PGP"));
    QCOMPARE(AttachmentRules::encryptedItemToOpen(pgpMime, {"ver.dat"}), QString());
    // An .asc attached to an ordinary mail is no PGP/MIME message.
    QCOMPARE(AttachmentRules::encryptedItemToOpen(QStringLiteral("multipart/mixed"), {"key.asc"}), QString());
}

QTEST_GUILESS_MAIN(TestAttachmentRules)
#include "tst_AttachmentRules.moc"
