/*
 * Tests saving and loading stored IMAP accounts in a settings folder, and building the folder list
 * shown for an account. Accounts go through save and come back through load, and find looks one up
 * by exact name. The tests check that every account field survives, that the password never
 * appears in the file in readable form, and that the file has no group or other permissions. They
 * also cover bad values, duplicate names and sections without a name in a hand-written file, a
 * folder standing where the file should be, and the order, ticks and missing marks of the folder
 * choices.
 */
#include "imap/ImapAccounts.h"
#include "imap/ImapFolderChoice.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The stored IMAP accounts: what is saved comes back, the password is
// never in the file in clear and the file is its owner's alone, and a
// damaged file gives defaults instead of nonsense.
class TestImapAccounts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedAccountsComeBack();
    void passwordIsSealedAndTheFileIsPrivate();
    void damagedValuesGiveDefaults();
    void missingAndUnreadableFiles();
    void folderChoicesTickAndOrder();
};

namespace {

// The user name and two folder names are non-ASCII, and one folder name holds a comma, a space and
// brackets, so the file format has to keep them intact.
StoredImapAccount sample(const QString& name, const QString& password)
{
    StoredImapAccount s;
    s.name = name;
    s.account.host = QStringLiteral("imap.example.jp");
    s.account.port = 1143;
    s.account.tls = ImapAccount::Tls::StartTls;
    s.account.user = QStringLiteral("山田@example.jp");
    s.account.password = password;
    s.folders = QStringList{QStringLiteral("INBOX"), QStringLiteral("送信済み"), QStringLiteral("a,b [c]")};
    return s;
}

} // namespace

void TestImapAccounts::savedAccountsComeBack()
{
    QTemporaryDir dir;
    // The password holds a double quote, a space and non-ASCII letters; the name holds a space and
    // brackets.
    StoredImapAccount work = sample(QStringLiteral("仕事 [本社]"), QStringLiteral("p\"ss wörd パス"));
    // Upper-casing leaves these characters unchanged, so the two names differ only by the trailing
    // "2", and the lookups below have to match the whole name.
    StoredImapAccount home = sample(QStringLiteral("仕事 [本社]").toUpper() + QStringLiteral("2"), QString());
    home.account.tls = ImapAccount::Tls::Implicit;
    home.account.port = 993;
    home.folders.clear();
    // This account is saved with verification turned off and an empty password, unlike the first.
    ImapAccounts::setCertificateText(&home.account, QStringLiteral("noverify"));
    work.account.caFile = QStringLiteral("/etc/ssl/private ca.pem");
    QString error;
    QVERIFY2(ImapAccounts::save(dir.path(), {work, home}, &error), qPrintable(error));

    const QList<StoredImapAccount> back = ImapAccounts::load(dir.path(), &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(back.size(), 2);
    for (const StoredImapAccount& expected : {work, home}) {
        const std::optional<StoredImapAccount> got = ImapAccounts::find(back, expected.name);
        QVERIFY2(got, qPrintable(expected.name));
        QCOMPARE(got->account.host, expected.account.host);
        QCOMPARE(got->account.port, expected.account.port);
        QCOMPARE(got->account.tls, expected.account.tls);
        QCOMPARE(got->account.user, expected.account.user);
        QCOMPARE(got->account.password, expected.account.password);
        QCOMPARE(got->account.caFile, expected.account.caFile);
        QCOMPARE(got->account.verify, expected.account.verify);
        QCOMPARE(got->folders, expected.folders);
    }
    // A name that is only a prefix of a stored name finds nothing.
    QVERIFY(!ImapAccounts::find(back, QStringLiteral("仕事")));
}

void TestImapAccounts::passwordIsSealedAndTheFileIsPrivate()
{
    QTemporaryDir dir;
    const QString password = QStringLiteral("hunter2-ひみつ");
    QVERIFY(ImapAccounts::save(dir.path(), {sample(QStringLiteral("a"), password)}));
    QFile file(ImapAccounts::filePath(dir.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The password must be absent as UTF-8, as a fragment, and as its plain Base64 encoding.
    QVERIFY(!text.contains(password.toUtf8()));
    QVERIFY(!text.contains("hunter2"));
    QVERIFY(!text.contains(password.toUtf8().toBase64()));
    // No read or write bit may be set for the group or for others.
    QCOMPARE(
        file.permissions()
            & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
        QFileDevice::Permissions());
    // A fresh salt on every save: the same password is not the same text.
    QVERIFY(ImapAccounts::save(dir.path(), {sample(QStringLiteral("a"), password)}));
    QFile again(ImapAccounts::filePath(dir.path()));
    QVERIFY(again.open(QIODevice::ReadOnly));
    QVERIFY(again.readAll() != text);
}

void TestImapAccounts::damagedValuesGiveDefaults()
{
    QTemporaryDir dir;
    // Account1 has an out-of-range port, an unknown TLS value and a password that is not Base64;
    // Account2 repeats its name; Account3 has no name; Other is not an account section.
    TestEnvironment::writeFile(ImapAccounts::filePath(dir.path()),
                               "[Account1]\nName=bad\nHost=h\nPort=99999\nTLS=ssl3\nPassword=%%%not base64\n"
                               "[Account2]\nName=bad\nHost=second of the same name\n"
                               "[Account3]\nHost=no name\n"
                               "[Other]\nName=not an account section\n");
    const QList<StoredImapAccount> back = ImapAccounts::load(dir.path());
    // One account remains: the first section of the duplicated name, whose host is "h".
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().account.host, QStringLiteral("h"));
    QCOMPARE(back.first().account.tls, ImapAccount::Tls::Implicit);
    // A port of 99999 does not fit in 16 bits, so the default 993 that goes with implicit TLS is
    // used.
    QCOMPARE(back.first().account.port, quint16(993));
    QCOMPARE(back.first().account.password, QString());
    QVERIFY(back.first().account.verify);
}

void TestImapAccounts::missingAndUnreadableFiles()
{
    QTemporaryDir dir;
    QString error;
    // With no file, the result is an empty list and the error string stays empty.
    QVERIFY(ImapAccounts::load(dir.path(), &error).isEmpty());
    QVERIFY2(error.isEmpty(), "a missing file is no account, not an error");
    // Something that cannot be read or replaced, even by root: a folder
    // under the file's name.
    QVERIFY(QDir(dir.path()).mkdir(ImapAccounts::FileName));
    QVERIFY(ImapAccounts::load(dir.path(), &error).isEmpty());
    QVERIFY2(error.contains(ImapAccounts::FileName), qPrintable(error));
    error.clear();
    // Saving fails as well, and the error again names the file.
    QVERIFY(!ImapAccounts::save(dir.path(), {sample(QStringLiteral("a"), QString())}, &error));
    QVERIFY2(error.contains(ImapAccounts::FileName), qPrintable(error));
    // The failed save leaves no files behind in the folder, hidden ones included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The dialog's folder list: the inbox first, uses named, default ticks
// (Inbox and Sent, not Trash or Junk) until the account keeps its own,
// folders that cannot be selected left out, a kept folder the server lost
// shown still ticked.
void TestImapAccounts::folderChoicesTickAndOrder()
{
    // The same name serves as the byte name and as the display text, with '/' as the delimiter.
    const auto folder = [](const char* name, QStringList flags = {}) {
        return ImapData::Folder{QByteArray(name), QString::fromUtf8(name), u'/', flags};
    };
    // The server lists INBOX third and includes a \Noselect folder, so the expected order and that
    // folder's absence below come from the choice logic.
    const QList<ImapData::Folder> server{folder("Sent", {QStringLiteral("\\Sent")}),
                                         folder("Trash", {QStringLiteral("\\Trash")}), folder("INBOX"),
                                         folder("[Gmail]", {QStringLiteral("\\Noselect")}), folder("取引先")};
    // Each choice becomes its caption, plus " [x]" when ticked and " !" when marked missing.
    const auto summary = [](const QList<ImapFolderChoice::Choice>& choices) {
        QStringList out;
        for (const ImapFolderChoice::Choice& c : choices)
            out << c.caption + (c.ticked ? QStringLiteral(" [x]") : QString())
                    + (c.missing ? QStringLiteral(" !") : QString());
        return out;
    };
    // With no folders kept, only INBOX and Sent are ticked, and the \Noselect folder is left out.
    QCOMPARE(summary(ImapFolderChoice::choices(server, {})),
             (QStringList{QStringLiteral("INBOX (受信トレイ) [x]"), QStringLiteral("Sent (送信済み) [x]"),
                          QStringLiteral("Trash (ごみ箱)"), QStringLiteral("取引先")}));
    // Once the account keeps folders, the defaults are no longer ticked; the kept folder the
    // server lacks is added last, still ticked and marked missing.
    QCOMPARE(summary(ImapFolderChoice::choices(server, {QStringLiteral("取引先"), QStringLiteral("消えた")})),
             (QStringList{QStringLiteral("INBOX (受信トレイ)"), QStringLiteral("Sent (送信済み)"),
                          QStringLiteral("Trash (ごみ箱)"), QStringLiteral("取引先 [x]"),
                          QStringLiteral("消えた (サーバーにありません) [x] !")}));
}

QTEST_GUILESS_MAIN(TestImapAccounts)
#include "tst_ImapAccounts.moc"
