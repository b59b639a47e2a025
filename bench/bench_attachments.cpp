// Attachment words at registration and in the search.
//
// First, COUNT generated messages (2,000 by default), a fifth of them with
// a 100-500 KB PDF, .docx or .xlsx, are registered in batches of 100 as an
// import does: into an archive that keeps attachment words and into one
// without the table (no extraction), in turns of 500; it reports both rates
// and the archives' growth. Then an archive of SIZE messages (100,000 by
// default), a fifth with attachment words, is filled with bare inserts and
// indexed, and a keyword found only in attachments is searched with
// attachments included and without, next to a bare COUNT(*) of the same
// condition.
//
//   QT_QPA_PLATFORM=offscreen bench_attachments [COUNT] [SIZE]
#include "BenchArchive.h"
#include "BenchMessages.h"
#include "BenchSearch.h"
#include "BenchTurns.h"
#include "archive/ArchiveFilter.h"
#include "archive/ArchiveListModel.h"
#include "archive/AttachmentIndex.h"
#include "archive/RegistrationBatch.h"
#include "reading/DisplayedMessage.h"
#include "reading/MessageSummary.h"
#include "reading/text/DocumentText.h"
#include "support/DocumentFixtures.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

// Every generated body and attachment text is drawn from these phrases, and none of them holds
// 検収報告書 or marmalade, so those two words appear only where search() plants them in attachment
// texts. The English phrase gives the texts some Latin words.
const QStringList kPhrases{
    QStringLiteral("お見積りの件につきまして、"),   QStringLiteral("納期は来月末を予定しております。"),
    QStringLiteral("単価と数量をご確認ください。"), QStringLiteral("契約条件は別紙のとおりです。"),
    QStringLiteral("株式会社サンプル 営業部"),      QStringLiteral("Terms and conditions apply. ")};

// Appends whole random phrases until the text reaches at least chars UTF-16 units, so it can run
// past chars by up to one phrase. A chars of zero or less gives an empty string.
QString phrases(QRandomGenerator& random, int chars)
{
    QString text;
    while (text.size() < chars)
        text += kPhrases.at(int(random.bounded(int(kPhrases.size()))));
    return text;
}

// The documents attached: PDFs of many pages and Office files whose
// pictures (incompressible bytes) make up most of their size, 100-500 KB.
QList<std::pair<QString, QByteArray>> documentPool(QRandomGenerator& random)
{
    // Four PDFs of 4, 10, 16 and 22 pages, with 30 lines of about 30 characters a page. For
    // example, i = 1 gives 10 pages and 300 lines. The second argument to pdfWith lies between 80
    // and 430 KB.
    QList<std::pair<QString, QByteArray>> pool;
    for (int i = 0; i < 4; ++i) {
        QStringList lines;
        const int pages = 4 + 6 * i;
        for (int line = 0; line < pages * 30; ++line)
            lines << phrases(random, 30);
        pool.append({QStringLiteral("report%1.pdf").arg(i),
                     DocumentFixtures::pdfWith(lines, 80 * 1024 + int(random.bounded(350 * 1024)))});
    }
    for (int i = 0; i < 4; ++i) {
        // The picture is 100 to 450 KB of random bytes, so the zip cannot shrink it and it keeps
        // the Office file near its intended size.
        QByteArray picture(100 * 1024 + int(random.bounded(350 * 1024)), '\0');
        for (char& c : picture)
            c = char(random.bounded(256));
        const QByteArray text = phrases(random, 20000).toUtf8();
        // Even i gives a .docx whose text is in word/document.xml (spec0, spec2). Odd i gives an
        // .xlsx whose text is in xl/sharedStrings.xml (price1, price3).
        const QByteArray document = i % 2 == 0
            ? "<w:document xmlns:w=\"w\"><w:body><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:body></w:document>"
            : "<sst><si><t>" + text + "</t></si></sst>";
        pool.append({i % 2 == 0 ? QStringLiteral("spec%1.docx").arg(i) : QStringLiteral("price%1.xlsx").arg(i),
                     DocumentFixtures::zipOf({{"[Content_Types].xml", "<Types/>"},
                                              {i % 2 == 0 ? "word/document.xml" : "xl/sharedStrings.xml", document},
                                              {"word/media/image1.png", picture}})});
    }
    // Eight documents: the PDFs at indexes 0 to 3 and the Office files at 4 to 7.
    return pool;
}

QByteArray messageWith(int i, const std::pair<QString, QByteArray>* attachment)
{
    // With 200 units the plain body is 3,000 bytes of text. Without an attachment the message is
    // returned as benchMessage made it.
    const QByteArray plain = benchMessage(QStringLiteral("att"), i, 200);
    if (!attachment)
        return plain;
    // benchMessage writes Content-Type as the last header before the blank line. Everything from
    // it onward is therefore replaced by a multipart header, a text part holding the original
    // body, and a base64 part. toBase64 writes the attachment on one unwrapped line.
    const qsizetype split = plain.indexOf("Content-Type:");
    const qsizetype body = plain.indexOf("\n\n") + 2;
    return plain.left(split)
        + "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain; "
          "charset=UTF-8\n\n"
        + plain.mid(body) + "--b\nContent-Type: application/octet-stream; name=" + attachment->first.toUtf8()
        + "\nContent-Transfer-Encoding: base64\n\n" + attachment->second.toBase64() + "\n--b--\n";
}

// The time covers both parsing each message and registering it, in batches of 100. The lost
// callback clears ok, so a batch that was lost makes the whole range fail. The final commit writes
// whatever is left after the last full batch.
std::optional<qint64> registerRange(TDm_Ldb& dm, const QList<QByteArray>& messages, int first, int count)
{
    QElapsedTimer timer;
    timer.start();
    RegistrationBatch batch(dm, 100);
    bool ok = true;
    batch.lost = [&ok](const QList<RegistrationBatch::Entry>&, const QString&) { ok = false; };
    for (int i = first; i < first + count; ++i) {
        QString error;
        const auto shown = displayBytesWithoutWindow(messages.at(i), QStringLiteral("m%1.eml").arg(i), {}, &error);
        if (!shown || !batch.add(Registration::inputFrom(*shown), false, i).ok())
            return std::nullopt;
        if (batch.full() && !batch.commit())
            return std::nullopt;
    }
    if (!batch.commit() || !ok)
        return std::nullopt;
    return timer.elapsed();
}

bool registration(int count, const QString& folder, QTextStream& out)
{
    // A fixed seed makes every run generate the same documents and messages.
    QRandomGenerator random(7);
    QElapsedTimer timer;
    timer.start();
    const auto pool = documentPool(random);
    qint64 poolBytes = 0;
    for (const auto& d : pool)
        poolBytes += d.second.size();
    QList<QByteArray> messages;
    int withAttachment = 0;
    for (int i = 0; i < count; ++i) {
        // Every fifth message (i % 5 == 2) gets an attachment, and i / 5 % 8 cycles it through the
        // pool. For example, i = 2 takes document 0, i = 37 takes document 7 and i = 42 takes
        // document 0 again.
        const bool attach = i % 5 == 2;
        withAttachment += attach;
        messages << messageWith(i, attach ? &pool.at(i / 5 % pool.size()) : nullptr);
    }
    out << QString::asprintf("%d messages generated in %.1f s, %d with an attachment (documents of %.0f KB on "
                             "average)\n",
                             count, timer.elapsed() / 1000.0, withAttachment, poolBytes / 1024.0 / pool.size());
    // What the readers alone cost: the share of registration no archive work can take back.
    for (const auto& [name, bytes] : pool) {
        // Each document is read once on its own, outside any archive.
        timer.restart();
        const DocumentText::Result read = DocumentText::read(bytes, name, QString());
        out << QString::asprintf("  %-12s %4lld KB: %5.1f ms to read %lld characters\n", qPrintable(name),
                                 static_cast<long long>(bytes.size() / 1024), timer.nsecsElapsed() / 1e6,
                                 static_cast<long long>(read.text.size()));
    }
    out.flush();
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    const QString withPath = folder + QStringLiteral("/with.fdb");
    const QString withoutPath = folder + QStringLiteral("/without.fdb");
    // Both archives start with the body index. The second then loses the attachment trigger and
    // table, so its registrations extract no attachment words. The archive is then told to forget
    // its cached index state.
    const auto with = createBenchArchive(runner, withPath);
    const auto without = createBenchArchive(runner, withoutPath);
    if (!with || !without)
        return false;
    QSqlQuery drop(without->database());
    for (const char* statement : {"drop trigger Attach_Text_Wait", "drop table Attach_Text"})
        drop.exec(QLatin1String(statement));
    without->forgetBodyIndexState();
    const qint64 sizeBefore = QFileInfo(withPath).size();
    // Turns of 500 messages alternate which archive goes first, so disk load falls on both alike.
    const std::optional<QList<qint64>> took
        = runInTurns({[&](int first, int n) { return registerRange(*with, messages, first, n); },
                      [&](int first, int n) { return registerRange(*without, messages, first, n); }},
                     count, 500);
    if (!took) {
        out << "registration failed\n";
        return false;
    }
    // Pending index rows are merged in both archives before their file sizes are read.
    for (TDm_Ldb* dm : {with.get(), without.get()})
        BodyIndex::mergePending(dm->database(), 1);
    // A run under 1 ms is counted as 1 ms, so the rate never divides by zero.
    const double withRate = count / qMax(0.001, took->at(0) / 1000.0);
    const double withoutRate = count / qMax(0.001, took->at(1) / 1000.0);
    // Both growths are measured from the with archive's size before filling.
    const qint64 withGrowth = QFileInfo(withPath).size() - sizeBefore;
    const qint64 withoutGrowth = QFileInfo(withoutPath).size() - sizeBefore;
    out << QString::asprintf("registration: %.0f messages/s reading attachment words, %.0f/s without (ratio %.2f)\n",
                             withRate, withoutRate, withRate / withoutRate);
    out << QString::asprintf("archive growth: %.1f MB with attachment words, %.1f MB without: %.1f MB more "
                             "(%.1f KB an attachment)\n",
                             withGrowth / 1e6, withoutGrowth / 1e6, (withGrowth - withoutGrowth) / 1e6,
                             (withGrowth - withoutGrowth) / 1024.0 / qMax(1, withAttachment));
    out.flush();
    return true;
}

bool search(int size, const QString& folder, QTextStream& out)
{
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    const auto archive = createBenchArchive(runner, folder + QStringLiteral("/search.fdb"));
    if (!archive)
        return false;
    TDm_Ldb& dm = *archive;
    // Bare inserts fill the archive here. Dates cycle over 5,000 days from 2010, and bodies are
    // 1,000 to 4,000 characters of the phrases.
    QRandomGenerator random(42);
    QElapsedTimer timer;
    timer.start();
    // Bare inserts: the index's triggers would queue every row; the
    // rebuild below reads them all as archive reindex does.
    if (!insertInBatches(
            dm.database(),
            QStringLiteral("insert into Message_IdxTbl (Message_ID,Message_Date,Message_Subject,MailBody) "
                           "values (?,?,?,?)"),
            size,
            [&](QSqlQuery& q, int i) {
                q.addBindValue(QStringLiteral("<s%1@example.jp>").arg(i));
                q.addBindValue(QDateTime(QDate(2010, 1, 1).addDays(i % 5000), QTime(i % 24, i % 60)));
                q.addBindValue(QStringLiteral("件名 %1").arg(i));
                q.addBindValue(phrases(random, 1000 + int(random.bounded(3000))));
            },
            out))
        return false;
    if (!insertInBatches(
            dm.database(),
            QStringLiteral("insert into Attach_Text (Attach_Message_ID,Attach_Message_Date,Attach_No,Attach_Name,"
                           "Attach_Body) values (?,?,1,?,?)"),
            size / 5,
            [&](QSqlQuery& q, int k) {
                // k * 5 + 2 gives attachment words to the same fifth of messages as in
                // registration(): k = 0 is message 2 and k = 1 is message 7.
                const int i = k * 5 + 2;
                q.addBindValue(QStringLiteral("<s%1@example.jp>").arg(i));
                q.addBindValue(QDateTime(QDate(2010, 1, 1).addDays(i % 5000), QTime(i % 24, i % 60)));
                q.addBindValue(QStringLiteral("document%1.pdf").arg(i));
                QString text = phrases(random, 5000 + int(random.bounded(15000)));
                // 検収報告書 goes into one attachment text in 50 and Marmalade into one in 100, at a
                // random position. At the default 100,000 messages there are 20,000 attachment
                // rows, so 400 and 200 rows carry the words.
                if (k % 50 == 7)
                    text.insert(int(random.bounded(int(text.size()))), QStringLiteral("検収報告書"));
                if (k % 100 == 9)
                    text.insert(int(random.bounded(int(text.size()))), QStringLiteral("Marmalade"));
                q.addBindValue(text);
            },
            out))
        return false;
    out << QString::asprintf("%d messages (%d with attachment words) generated in %.1f s\n", size, size / 5,
                             timer.elapsed() / 1000.0);
    const qint64 before = QFileInfo(folder + QStringLiteral("/search.fdb")).size();
    timer.restart();
    // The rebuild is timed, and the file growth it causes is reported as the index size.
    const BodyIndex::RebuildResult rebuilt = BodyIndex::rebuild(dm.database());
    dm.forgetBodyIndexState();
    if (!rebuilt.ok) {
        out << "index rebuild failed: " << rebuilt.error << '\n';
        return false;
    }
    out << QString::asprintf("index of bodies and attachments rebuilt in %.1f s, %.1f MB\n", timer.elapsed() / 1000.0,
                             (QFileInfo(folder + QStringLiteral("/search.fdb")).size() - before) / 1e6);
    out.flush();
    struct Case
    {
        const char* name;
        QString word;
        bool attachments;
    };
    // The bodies hold only the phrases, which lack 検収報告書. The bodies-only case therefore times a
    // search whose word is in none of the bodies. Marmalade was planted capitalised but is
    // searched in lower case.
    for (const Case& c : {Case{"attachment word 検収報告書, attachments included", QStringLiteral("検収報告書"), true},
                          Case{"attachment word 検収報告書, bodies only", QStringLiteral("検収報告書"), false},
                          Case{"Latin word marmalade, attachments included", QStringLiteral("marmalade"), true}}) {
        ArchiveFilter filter;
        filter.bodyLines = QStringList{c.word};
        filter.bodyInAttachments = c.attachments;
        // The bare count runs the same SQL condition and values the filter builds, so both times
        // cover the same rows.
        const SqlCondition where = ArchiveSearch::condition(filter);
        const TimedSearch timed = timeSearch(dm, filter, where.sql, where.values);
        if (!timed.ok) {
            out << "search failed: " << timed.error << '\n';
            return false;
        }
        out << QString::asprintf("%d messages, %-48s: %6lld ms (%d rows), bare count reading everything %6lld ms "
                                 "(%d)\n",
                                 size, c.name, static_cast<long long>(timed.filterMs), timed.listed,
                                 static_cast<long long>(timed.bareMs), timed.counted);
        out.flush();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is set only when none is given. It has to be set before the
    // application object is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv); // Qt's PDF writer lays out the generated PDFs
    QTextStream out(stdout);
    // An argument that is not a number gives 0 through toInt().
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int size = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    QTemporaryDir dir;
    // The search runs only after registration succeeds. Both use the same temporary folder, which
    // is removed when dir goes out of scope.
    if (!registration(count, dir.path(), out) || !search(size, dir.path(), out))
        return 1;
    return 0;
}
