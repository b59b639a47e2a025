#include "reading/AttachmentItems.h"
#include "reading/MimeMessage.h"
#include "reading/ReadingTexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Status = AttachmentItems::WriteResult::Status;

// Builds a mail with one octet-stream attachment named by its filename and base64 encoded, then
// returns the parsed message.
std::shared_ptr<const MimeMessage> mailWith(const QByteArray& name, const QByteArray& content)
{
    const QByteArray bytes = "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                             "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
                             "--b\r\nContent-Type: application/octet-stream\r\n"
                             "Content-Disposition: attachment; filename=\""
        + name + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + content.toBase64() + "\r\n--b--\r\n";
    return MimeMessage::parse(bytes);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // Returns "(unreadable)" when the file cannot be opened, so a missing file makes the QCOMPARE
    // fail with a readable message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so tests can place files deep inside the unpacked folder
    // that init only names.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Inside this void helper, a failed QVERIFY returns from the helper only, while still marking
    // the test as failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Where the bytes of an item of either attachment list come from, and what
// the user is told when one cannot be written.
class TestAttachmentItems : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void listOneWritesTheMailsAttachment();
    void listOneOfAnOutlookMessageGoesThroughItsReader();
    void listTwoPrefersTheDecryptedMessage();
    void listTwoCopiesAnUnpackedFileButNeverOverOne();
    void aFailedWriteSaysWhy();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    AttachmentItems m_items;
    // The unpacked folder path; it does not exist until a test writes a file into it.
    QString m_unpacked;
};

void TestAttachmentItems::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Assigning a fresh object drops whatever mail, reader or decrypted message the previous test
    // installed.
    m_items = AttachmentItems();
    m_unpacked = m_dir->filePath(QStringLiteral("mail_dat/2nd"));
    m_items.setUnpackedFolder(m_unpacked);
}

void TestAttachmentItems::listOneWritesTheMailsAttachment()
{
    m_items.showMail(mailWith("report.pdf", "PDF bytes"));
    const QString target = m_dir->filePath(QStringLiteral("out.pdf"));
    // The old content is longer than the new one, so leftover trailing bytes would show up if the
    // write did not truncate the file.
    writeFile(target, "older content, longer than the new one");
    QVERIFY(m_items.write(AttachmentItems::List::I, QStringLiteral("report.pdf"), target).ok());
    QCOMPARE(contentOf(target), QByteArray("PDF bytes"));
    const AttachmentItems::WriteResult missing
        = m_items.write(AttachmentItems::List::I, QStringLiteral("other.pdf"), target);
    // A caption the mail does not have gives NotFound rather than an empty file.
    QCOMPARE(missing.status, Status::NotFound);
    // Nothing on display: nothing to write.
    m_items.clear();
    QCOMPARE(m_items.write(AttachmentItems::List::I, QStringLiteral("report.pdf"), target).status, Status::NotFound);
}

void TestAttachmentItems::listOneOfAnOutlookMessageGoesThroughItsReader()
{
    QStringList asked;
    m_items.showMail(mailWith("report.pdf", "PDF bytes"));
    // The reader receives the caption and the target path and reports success; every call is
    // recorded in asked.
    m_items.showOutlook([&](const QString& caption, const QString& path) {
        asked << caption + u'>' + path;
        return caption == QLatin1String("a.doc");
    });
    QVERIFY(m_items.showsOutlook());
    QVERIFY(m_items.write(AttachmentItems::List::I, QStringLiteral("a.doc"), QStringLiteral("/t/a.doc")).ok());
    QCOMPARE(m_items.write(AttachmentItems::List::I, QStringLiteral("report.pdf"), QStringLiteral("/t/r")).status,
             Status::NotFound);
    QCOMPARE(asked, QStringList({QStringLiteral("a.doc>/t/a.doc"), QStringLiteral("report.pdf>/t/r")}));
    // Showing a mail again removes the reader.
    m_items.showMail(mailWith("report.pdf", "PDF bytes"));
    QVERIFY(!m_items.showsOutlook());
}

void TestAttachmentItems::listTwoPrefersTheDecryptedMessage()
{
    writeFile(m_unpacked + QStringLiteral("/plan.txt"), "unpacked");
    m_items.setDecrypted(mailWith("plan.txt", "decrypted"));
    // An item served from the decrypted message has no file on disk to point at, so fileInPlace is
    // empty.
    QVERIFY(m_items.fileInPlace(AttachmentItems::List::II, QStringLiteral("plan.txt")).isEmpty());
    const QString target = m_dir->filePath(QStringLiteral("plan.txt"));
    QVERIFY(m_items.write(AttachmentItems::List::II, QStringLiteral("plan.txt"), target).ok());
    QCOMPARE(contentOf(target), QByteArray("decrypted"));
    // Without the decrypted message the unpacked file is the item.
    m_items.setDecrypted(nullptr);
    QCOMPARE(m_items.fileInPlace(AttachmentItems::List::II, QStringLiteral("plan.txt")),
             m_unpacked + QStringLiteral("/plan.txt"));
    QCOMPARE(m_items.fileInPlace(AttachmentItems::List::I, QStringLiteral("plan.txt")), QString());
}

void TestAttachmentItems::listTwoCopiesAnUnpackedFileButNeverOverOne()
{
    writeFile(m_unpacked + QStringLiteral("/table.xls"), "cells");
    const QString target = m_dir->filePath(QStringLiteral("copy.xls"));
    QVERIFY(m_items.write(AttachmentItems::List::II, QStringLiteral("table.xls"), target).ok());
    QCOMPARE(contentOf(target), QByteArray("cells"));
    const AttachmentItems::WriteResult again
        = m_items.write(AttachmentItems::List::II, QStringLiteral("table.xls"), target);
    // A second copy onto the same target is refused, and the message names that target.
    QCOMPARE(again.status, Status::Refused);
    QCOMPARE(again.message, ReadingTexts::kNotReplaced.arg(target));
    const AttachmentItems::WriteResult gone
        = m_items.write(AttachmentItems::List::II, QStringLiteral("gone.xls"), target);
    QCOMPARE(gone.status, Status::NotFound);
    QCOMPARE(gone.message, ReadingTexts::kSaveDataMissing);
    // A name from the mail never reaches outside the unpacked folder.
    writeFile(m_dir->filePath(QStringLiteral("mail_dat/secret")), "outside");
    // The "../" in the name is neutralised, so the path still starts inside the unpacked folder.
    QVERIFY(m_items.fileInPlace(AttachmentItems::List::II, QStringLiteral("../secret")).startsWith(m_unpacked + u'/'));
    QVERIFY(!m_items.write(AttachmentItems::List::II, QStringLiteral("../secret"), m_dir->filePath(QStringLiteral("s")))
                 .ok());
}

void TestAttachmentItems::aFailedWriteSaysWhy()
{
    // A file where a folder should be: the write fails whoever runs it.
    writeFile(m_dir->filePath(QStringLiteral("blocker")), "x");
    const QString target = m_dir->filePath(QStringLiteral("blocker/out.pdf"));
    m_items.showMail(mailWith("report.pdf", "PDF bytes"));
    const AttachmentItems::WriteResult mail
        = m_items.write(AttachmentItems::List::I, QStringLiteral("report.pdf"), target);
    QCOMPARE(mail.status, Status::Failed);
    // The message must begin with kWriteFailed filled with an empty argument; any detail after
    // that is allowed.
    QVERIFY2(mail.message.startsWith(ReadingTexts::kWriteFailed.arg(QString())), qPrintable(mail.message));
    writeFile(m_unpacked + QStringLiteral("/table.xls"), "cells");
    const AttachmentItems::WriteResult unpacked
        = m_items.write(AttachmentItems::List::II, QStringLiteral("table.xls"), target);
    QCOMPARE(unpacked.status, Status::Failed);
    QVERIFY2(unpacked.message.startsWith(ReadingTexts::kWriteFailed.arg(QString())), qPrintable(unpacked.message));
    // A failed write from either list leaves no file behind.
    QVERIFY(!QFileInfo(target).exists());
}

QTEST_GUILESS_MAIN(TestAttachmentItems)
#include "tst_AttachmentItems.moc"
