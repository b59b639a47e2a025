/*
 * Builds seven messages, six multipart mails that each carry one kind of attachment and one plain
 * text mail, and registers them after `init` sets up the archive before every test. The tests then
 * check searches over attachment text through `ArchiveFilter` and the archive's list. `mailWith`
 * wraps an attachment in a fixed mail whose Message-ID is the subject in hex, so a test can
 * rebuild an ID from a subject, and `fixtures()` supplies the attachment bytes. `subjectsFound`
 * runs a filter and returns the sorted subjects, which is what most checks compare against. Some
 * tests drop tables or run the command-line program, and `cleanup` tears the archive down after
 * each of them.
 */
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/AttachmentIndex.h"
#include "archive/BodyIndex.h"
#include "archive/Registration.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageSummary.h"
#include "support/ArchiveFixture.h"
#include "support/DocumentFixtures.h"
#include "support/MsgBuilder.h"
#include "support/TnefWriter.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QtTest>

using namespace DocumentFixtures;

// Searching attachments through the archive: each document's words are
// found with the switch and not without it, words that are not there find
// nothing, "has an attachment" narrows, the list can say which attachment
// matched, deleted messages take their rows along, and an archive from
// before the table gets it with its words by a reindex. The same answers
// come from the body index's segments and from its waiting rows.
class TestAttachmentSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    // Each test gets its own archive from `init` and loses it here, so schema drops and deletions
    // in one test do not reach the next.
    void cleanup() { m_archive.tearDown(); }
    void wordsOfEachDocumentAreFound_data();
    void wordsOfEachDocumentAreFound();
    void filterAndMatchedAttachment();
    void deletedMessageTakesItsRows();
    void olderArchiveGetsTheWordsByReindex();
    void commandLineRegistersAndSearches();
    void outlookAttachmentsAreRead();
    void endlessPdfHoldsUpNoRegistration();

private:
    void registerAll();
    QStringList subjectsFound(const ArchiveFilter& filter);

    ArchiveFixture m_archive;
};

namespace {

QByteArray mailWith(const QString& subject, const QByteArray& attachment, const QByteArray& partHeaders)
{
    QByteArray m = "Message-ID: <" + subject.toUtf8().toHex()
        + "@a.test>\r\nDate: Mon, 1 Jan 2024 09:00:00 +0900\r\n"
          "From: a@example.jp\r\nSubject: "
        + subject.toUtf8()
        + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
          "--b\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n本文だけの言葉\r\n--b\r\n"
        + partHeaders + "Content-Transfer-Encoding: base64\r\n\r\n" + attachment.toBase64() + "\r\n--b--\r\n";
    return m;
}

// A subject paired with the whole mail's bytes. `registerAll` also uses the subject to name the
// .eml file.
struct Fixture
{
    const char* subject;
    QByteArray bytes;
};

QList<Fixture> fixtures()
{
    // A complete inner mail carrying a PDF. It is attached as message/rfc822, so the PDF's words
    // sit one message down.
    const QByteArray pdfInMail
        = "From: c@example.jp\r\nSubject: inner\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/mixed; boundary=i\r\n\r\n--i\r\nContent-Type: text/plain\r\n\r\n"
          "inner body\r\n--i\r\nContent-Type: application/pdf; name=in.pdf\r\n"
          "Content-Transfer-Encoding: base64\r\n\r\n"
        + pdfWith({QStringLiteral("入れ子の検収書")}).toBase64() + "\r\n--i--\r\n";
    // A TNEF stream holding an xlsx under a Japanese file name. The data rows expect both the
    // sheet's words and the file name to be found through it.
    const QByteArray tnef = TnefWriter::Stream().version().file(xlsx(), QStringLiteral("売上.xlsx")).bytes();
    // The "damaged" entry carries a locked PDF. Registration counts it as skipped instead of
    // failing, and `registerAll` expects exactly one skip from these six.
    return {
        {"pdf",
         mailWith(QStringLiteral("pdf"), pdfWith({QStringLiteral("見積書 第42号"), QStringLiteral("marmalade")}),
                  "Content-Type: application/pdf; name=q.pdf\r\n")},
        {"docx",
         mailWith(QStringLiteral("docx"), docx(QStringLiteral("秘密保持契約")),
                  "Content-Type: application/octet-stream; name=nda.docx\r\n")},
        {"csv",
         mailWith(QStringLiteral("csv"), QByteArray::fromHex("8CA98F912C8BE08A7A0D0A"),
                  "Content-Type: text/csv; charset=Shift_JIS; name=a.csv\r\n")},
        {"tnef", mailWith(QStringLiteral("tnef"), tnef, "Content-Type: application/ms-tnef; name=winmail.dat\r\n")},
        {"attached mail",
         mailWith(QStringLiteral("attached mail"), pdfInMail, "Content-Type: message/rfc822; name=fwd.eml\r\n")},
        {"damaged", mailWith(QStringLiteral("damaged"), lockedPdf(), "Content-Type: application/pdf; name=l.pdf\r\n")},
    };
}

} // namespace

void TestAttachmentSearch::initTestCase()
{
    useProcessWideFirebirdLockFolder();
}

void TestAttachmentSearch::init()
{
    QVERIFY(m_archive.setUp());
    // Every test here relies on the attachment table, so a fresh archive must already have it
    // before anything is registered.
    QVERIFY(m_archive.dm->hasAttachmentIndex());
    registerAll();
}

void TestAttachmentSearch::registerAll()
{
    // Sums the skipped attachments over all six registrations. Only the damaged fixture's locked
    // PDF should add to it.
    int skipped = 0;
    for (const Fixture& f : fixtures()) {
        QString error;
        const std::unique_ptr<DisplayedMessage> shown
            = displayBytesWithoutWindow(f.bytes, QStringLiteral("%1.eml").arg(QLatin1String(f.subject)), {}, &error);
        QVERIFY2(shown, qPrintable(error));
        // Registration takes its input from the parsed, displayed message and not from the raw
        // bytes.
        const Registration::Result r = Registration::registerMessage(*m_archive.dm, Registration::inputFrom(*shown));
        QVERIFY2(r.ok(), qPrintable(r.message));
        skipped += r.attachmentsSkipped;
    }
    // One without attachments at all.
    const QByteArray plain
        = "Message-ID: <plain@a.test>\r\nDate: Mon, 1 Jan 2024 09:00:00 +0900\r\nFrom: a@example.jp\r\n"
          "Subject: plain\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n本文だけの言葉 marmalade\r\n";
    QString error;
    const std::unique_ptr<DisplayedMessage> shown
        = displayBytesWithoutWindow(plain, QStringLiteral("plain.eml"), {}, &error);
    // The plain mail's body also holds marmalade. So it is found for that word with or without the
    // switch, while pdf is found only through its attachment.
    QVERIFY(Registration::registerMessage(*m_archive.dm, Registration::inputFrom(*shown)).ok());
    QCOMPARE(skipped, 1); // the locked PDF
}

// Applies the filter to the archive's list and reads each row's subject, sorted so that list order
// does not matter. A failed filter logs the reason and returns the single subject "error", which
// no expected list contains.
QStringList TestAttachmentSearch::subjectsFound(const ArchiveFilter& filter)
{
    QString error;
    if (!m_archive.dm->filterList(filter, &error)) {
        qWarning() << error;
        return {QStringLiteral("error")};
    }
    ArchiveListModel* list = m_archive.dm->FDTbl1();
    QStringList subjects;
    for (int r = 0; r < list->rowCount(); ++r)
        subjects << list->value(r, QStringLiteral("MESSAGE_SUBJECT"));
    subjects.sort();
    return subjects;
}

// Each row gives a search word, the subjects expected with attachments searched, and the subjects
// expected from bodies alone.
void TestAttachmentSearch::wordsOfEachDocumentAreFound_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QStringList>("withAttachments");
    QTest::addColumn<QStringList>("bodyOnly");
    QTest::newRow("PDF, Japanese") << "見積書" << QStringList{"pdf"} << QStringList{};
    // Upper case in the search still finds the lower-case word in both the PDF and the plain body.
    QTest::newRow("PDF, Latin, any case") << "MARMALADE" << QStringList{"pdf", "plain"} << QStringList{"plain"};
    QTest::newRow("docx") << "秘密保持" << QStringList{"docx"} << QStringList{};
    QTest::newRow("CSV in Shift_JIS") << "見書" << QStringList{"csv"} << QStringList{};
    QTest::newRow("xlsx in winmail.dat") << "請求書番号" << QStringList{"tnef"} << QStringList{};
    // A file name inside winmail.dat is searchable, not only the file's content.
    QTest::newRow("a file name") << "売上.xlsx" << QStringList{"tnef"} << QStringList{};
    QTest::newRow("PDF in an attached mail") << "検収書" << QStringList{"attached mail"} << QStringList{};
    // Every mail, the damaged and the plain one included, has the shared body line, so both
    // columns list all seven.
    const QStringList all{"attached mail", "csv", "damaged", "docx", "pdf", "plain", "tnef"};
    QTest::newRow("a body word") << "本文だけ" << all << all;
    QTest::newRow("nowhere") << "発注書" << QStringList{} << QStringList{};
}

void TestAttachmentSearch::wordsOfEachDocumentAreFound()
{
    QFETCH(QString, word);
    QFETCH(QStringList, withAttachments);
    QFETCH(QStringList, bodyOnly);
    ArchiveFilter filter;
    filter.bodyLines = QStringList{word};
    // Once from the waiting rows, once from a merged segment.
    for (const bool merged : {false, true}) {
        // The second pass first merges the waiting rows into a segment. The same two expectations
        // are then checked against the other storage state.
        if (merged)
            QVERIFY(BodyIndex::mergePending(m_archive.dm->database(), 1));
        // The switch is set again on each pass because the previous pass ended with it off.
        filter.bodyInAttachments = true;
        QCOMPARE(subjectsFound(filter), withAttachments);
        filter.bodyInAttachments = false;
        QCOMPARE(subjectsFound(filter), bodyOnly);
    }
}

void TestAttachmentSearch::filterAndMatchedAttachment()
{
    ArchiveFilter filter;
    filter.hasAttachment = true;
    // Six of the seven mails carry an attachment. The damaged one counts even though its PDF was
    // not read.
    QCOMPARE(subjectsFound(filter).size(), 6);
    QVERIFY(!subjectsFound(filter).contains(QStringLiteral("plain")));
    filter.bodyLines = QStringList{QStringLiteral("marmalade")};
    filter.bodyInAttachments = true;
    // Combined with `hasAttachment`, marmalade drops plain, which holds the word only in its body.
    QCOMPARE(subjectsFound(filter), QStringList{QStringLiteral("pdf")});

    filter.hasAttachment = false;
    const QSqlDatabase db = m_archive.dm->database();
    // The date comes from the first row the last search left. All these mails share one Date
    // header, so that date fits whichever message is asked about.
    const QDateTime date = m_archive.dm->FDTbl1()->messageDate(0);
    // plain has no attachment, so an empty name comes back.
    QCOMPARE(AttachmentIndex::matchedAttachment(db, QStringLiteral("<plain@a.test>"), date, filter), QString());
    filter.bodyLines = QStringList{QStringLiteral("請求書番号")};
    // The answer names the xlsx inside winmail.dat as container/file. The Message-ID is rebuilt
    // from the subject the way `mailWith` builds it.
    QCOMPARE(AttachmentIndex::matchedAttachment(db, QStringLiteral("<") + QByteArray("tnef").toHex() + "@a.test>", date,
                                                filter),
             QStringLiteral("winmail.dat/売上.xlsx"));
}

void TestAttachmentSearch::deletedMessageTakesItsRows()
{
    // A lower bound is used because the locked PDF may or may not have left a row.
    const int before = m_archive.rows("Attach_Text");
    QVERIFY(before >= 6);
    QSqlQuery q(m_archive.dm->database());
    // This is a plain SQL delete, not the program's deletion routine, so the docx's attachment row
    // must go through the database itself, and only that one row.
    QVERIFY(q.exec(QStringLiteral("delete from Message_IdxTbl where Message_Subject = 'docx'")));
    QCOMPARE(m_archive.rows("Attach_Text"), before - 1);
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("秘密保持")};
    filter.bodyInAttachments = true;
    QCOMPARE(subjectsFound(filter), QStringList{});
}

void TestAttachmentSearch::olderArchiveGetsTheWordsByReindex()
{
    QSqlQuery q(m_archive.dm->database());
    // Dropping the trigger and then the table leaves the archive as one made before the attachment
    // table existed.
    for (const char* statement : {"drop trigger Attach_Text_Wait", "drop table Attach_Text"})
        QVERIFY2(q.exec(QLatin1String(statement)), qPrintable(q.lastError().text()));
    m_archive.dm->close();
    QVERIFY(m_archive.dm->open());
    // Reopening and forgetting the cached index state make the archive look again at what it
    // holds.
    m_archive.dm->forgetBodyIndexState();
    ArchiveFilter filter;
    filter.bodyLines = QStringList{QStringLiteral("見積書")};
    filter.bodyInAttachments = true;
    QString error;
    // Asking for attachment words without the table fails, and the message points the user to the
    // reindex command.
    QVERIFY(!m_archive.dm->filterList(filter, &error));
    QVERIFY2(error.contains(QStringLiteral("archive reindex")), qPrintable(error));

    // The rebuild reads all seven stored messages again and skips the locked PDF once more.
    const AttachmentIndex::RebuildResult attachments = AttachmentIndex::rebuild(m_archive.dm->database());
    QVERIFY2(attachments.ok, qPrintable(attachments.error));
    QCOMPARE(attachments.messages, 7);
    QCOMPARE(attachments.skipped, 1);
    // The body index is rebuilt as well and its state forgotten again before the search finds pdf
    // through its attachment.
    QVERIFY(BodyIndex::rebuild(m_archive.dm->database()).ok);
    m_archive.dm->forgetBodyIndexState();
    QCOMPARE(subjectsFound(filter), QStringList{QStringLiteral("pdf")});
}

// archive register says which documents it could not read; archive
// search --attachments names the attachment a message was found through.
void TestAttachmentSearch::commandLineRegistersAndSearches()
{
    m_archive.dm->close();
    // The program's folder comes from TALLOWIN_BIN_DIR, so the test run must set that variable.
    const QString cli = qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli");
    const QByteArray locked
        = mailWith(QStringLiteral("locked again"), lockedPdf(), "Content-Type: application/pdf; name=secret.pdf\r\n");
    QProcess p;
    p.start(cli,
            {QStringLiteral("archive"), QStringLiteral("register"), m_archive.archive,
             m_archive.file(QStringLiteral("locked.eml"), locked)});
    QVERIFY(p.waitForFinished(60000));
    const QString registered = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitCode(), 0);
    // A locked PDF does not stop registration: the exit code is 0 and the output counts the unread
    // attachment.
    QVERIFY2(registered.contains(QStringLiteral("locked.eml: registered (1 attachment(s) not read")),
             qPrintable(registered));

    p.start(cli,
            {QStringLiteral("archive"), QStringLiteral("search"), m_archive.archive, QStringLiteral("--body"),
             QStringLiteral("秘密保持"), QStringLiteral("--attachments")});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), 0);
    // The search prints a JSON array of rows. With --attachments only the docx mail matches, and
    // its MATCHED_ATTACHMENT names the file.
    const QJsonArray rows = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().toObject().value(QStringLiteral("MATCHED_ATTACHMENT")).toString(),
             QStringLiteral("nda.docx"));
    p.start(cli,
            {QStringLiteral("archive"), QStringLiteral("search"), m_archive.archive, QStringLiteral("--body"),
             QStringLiteral("秘密保持")});
    QVERIFY(p.waitForFinished(60000));
    // Without --attachments the same word, which only the docx attachment holds, finds nothing.
    QCOMPARE(QJsonDocument::fromJson(p.readAllStandardOutput()).array().size(), 0);
}

// An Outlook .msg: its attached file, and the file of a message attached
// to it, are read at registration and again by the reindex.
void TestAttachmentSearch::outlookAttachmentsAreRead()
{
    MsgBuilder inner(24);
    inner.unicode(0x0037, QStringLiteral("転送された見積")).unicode(0x1000, QStringLiteral("内側"));
    inner.attachment(0, QStringLiteral("測定.docx"), docx(QStringLiteral("反射率測定")));
    // `sampleMessage` supplies the outer mail, and its subject is the answer both searches below
    // expect.
    MsgBuilder outer = sampleMessage();
    outer.attachment(0, QStringLiteral("仕様書.docx"), docx(QStringLiteral("耐荷重試験")), QStringLiteral(".docx"));
    // The inner message is embedded at attachment index 1, after the docx at 0.
    outer.embedded(1, QStringLiteral("転送.msg"), inner);
    const QString path = m_archive.file(QStringLiteral("outlook.msg"), outer.bytes());
    QString error;
    const auto shown = displayOutlookWithoutWindow(path, QStringLiteral("outlook.msg"), {}, &error);
    QVERIFY2(shown, qPrintable(error));
    QVERIFY(Registration::registerMessage(*m_archive.dm, Registration::inputFrom(*shown)).ok());
    ArchiveFilter filter;
    filter.bodyInAttachments = true;
    // One word from the outer attachment and one from the inner message's attachment must both
    // find the outer mail.
    for (const QString& word : {QStringLiteral("耐荷重試験"), QStringLiteral("反射率測定")}) {
        filter.bodyLines = QStringList{word};
        QCOMPARE(subjectsFound(filter), QStringList{QStringLiteral("会議の件")});
    }
    QSqlQuery q(m_archive.dm->database());
    // Emptying the attachment table and rebuilding checks that the reindex reaches both documents
    // again.
    QVERIFY(q.exec(QStringLiteral("delete from Attach_Text")));
    const AttachmentIndex::RebuildResult again = AttachmentIndex::rebuild(m_archive.dm->database());
    QVERIFY2(again.ok, qPrintable(again.error));
    QCOMPARE(subjectsFound(filter), QStringList{QStringLiteral("会議の件")});
}

// An attached PDF whose page never ends (forms that draw each other) is
// given its time and no more: the message is stored, the PDF counted as
// not read.
void TestAttachmentSearch::endlessPdfHoldsUpNoRegistration()
{
    const QByteArray bytes
        = mailWith(QStringLiteral("endless"), fanOutPdf(6, 10), "Content-Type: application/pdf; name=loop.pdf\r\n");
    QString error;
    const std::unique_ptr<DisplayedMessage> shown
        = displayBytesWithoutWindow(bytes, QStringLiteral("endless.eml"), {}, &error);
    QVERIFY2(shown, qPrintable(error));
    // The timer wraps only the registration. The 12-second bound checks that reading the PDF was
    // cut off.
    QElapsedTimer took;
    took.start();
    const Registration::Result r = Registration::registerMessage(*m_archive.dm, Registration::inputFrom(*shown));
    QVERIFY2(took.elapsed() < 12000, qPrintable(QString::number(took.elapsed())));
    QVERIFY2(r.ok(), qPrintable(r.message));
    // The PDF is counted as not read, yet the message is stored and found by its subject.
    QCOMPARE(r.attachmentsSkipped, 1);
    ArchiveFilter filter;
    filter.subject = QStringLiteral("endless");
    QCOMPARE(subjectsFound(filter), QStringList{QStringLiteral("endless")});
}

QTEST_MAIN(TestAttachmentSearch)
#include "tst_AttachmentSearch.moc"
