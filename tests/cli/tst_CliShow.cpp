// tallowin-cli show: the display's derivation, printed as JSON.
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

class TestCliShow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printsFieldsBodiesAndAttachments();
    void missingFileFails();
    void everyCommandPrintsItsUsage_data();
    void everyCommandPrintsItsUsage();
};

void TestCliShow::printsFieldsBodiesAndAttachments()
{
    // The environment supplies the individual settings folder the ini goes into and the root the
    // mail file is written under; it stays alive until the test ends, so both exist while the
    // command runs.
    TestEnvironment env;
    // The account rows come from the configuration in use.
    TestEnvironment::writeFile(env.folders().individual + QStringLiteral("/tallowin.ini"),
                               QStringLiteral("[Condition]\nMailAccount2=受信 太郎 <to@example.jp>\n").toUtf8());
    // The message is multipart/alternative with a plain part, an HTML part and a named PNG part,
    // so one run exercises fields, both bodies and the attachment list.
    const QString mail = env.root() + QStringLiteral("/m.eml");
    TestEnvironment::writeFile(mail,
                               "Message-Id: <m@x>\r\nDate: Fri, 05 Jan 2024 00:00:00 +0000\r\n"
                               "From: 'Sender' <s@example.jp>\r\nTo: to@example.jp\r\nSubject: =?UTF-8?B?5Lu25ZCN?=\r\n"
                               "Content-Type: multipart/alternative; boundary=B\r\n\r\n"
                               "--B\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\n本文\r\n"
                               "--B\r\nContent-Type: text/html\r\n\r\n<p>x</p>\r\n"
                               "--B\r\nContent-Type: image/png; name=a.png\r\n\r\nPNG\r\n--B--\r\n");
    QProcess cli;
    cli.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
              {QStringLiteral("show"), mail});
    // waitForFinished returns false on a timeout of 20 seconds or a failed start, so the test
    // stops here instead of reading an exit code from a process that never ended.
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 0);
    // Output that is not JSON gives a null document and an empty object, so each comparison below
    // fails instead of crashing.
    const QJsonObject o = QJsonDocument::fromJson(cli.readAllStandardOutput()).object();
    QCOMPARE(o.value(QStringLiteral("Message_ID")).toString(), QStringLiteral("<m@x>"));
    // Only the prefix is checked: midnight UTC on the 5th shows as the 4th in zones west of UTC
    // and as the 5th elsewhere, and both match.
    QVERIFY(o.value(QStringLiteral("Message_Date")).toString().startsWith(QStringLiteral("2024/01/0")));
    // The single quotes around the display name in the From header are expected to be stripped.
    QCOMPARE(o.value(QStringLiteral("Sender_Name")).toString(), QStringLiteral("Sender"));
    // The To header holds a bare address, so this name can only come from the MailAccount2 entry
    // written above whose address matches.
    QCOMPARE(o.value(QStringLiteral("Recieve_Name")).toString(), QStringLiteral("受信 太郎"));
    QCOMPARE(o.value(QStringLiteral("Recieve_Address")).toString(), QStringLiteral("to@example.jp"));
    QCOMPARE(o.value(QStringLiteral("Message_Subject")).toString(), QStringLiteral("件名"));
    QCOMPARE(o.value(QStringLiteral("Message_dtype")).toInt(), 2);
    // The plain part's trailing CRLF before the boundary is not part of the expected body.
    QCOMPARE(o.value(QStringLiteral("MailBody")).toString(), QStringLiteral("本文"));
    QCOMPARE(o.value(QStringLiteral("Html")).toString(), QStringLiteral("<p>x</p>"));
    // The image part's name parameter is what is listed; the second attachment list stays empty
    // for this message.
    QCOMPARE(o.value(QStringLiteral("Attachments")).toArray(), QJsonArray{QStringLiteral("a.png")});
    QCOMPARE(o.value(QStringLiteral("Attachments2")).toArray(), QJsonArray{});
}

// No TestEnvironment here: the path does not exist in any case, and the command must end with exit
// code 1.
void TestCliShow::missingFileFails()
{
    QProcess cli;
    cli.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"),
              {QStringLiteral("show"), QStringLiteral("/nonexistent.eml")});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 1);
}

// Each row gives the argument list and the text the standard output must begin with.
void TestCliShow::everyCommandPrintsItsUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");
    const QString archive = QStringLiteral("archive");
    QTest::newRow("show -h") << QStringList{"show", "-h"} << "usage: tallowin-cli show FILE";
    QTest::newRow("tnef --help") << QStringList{"tnef", "--help"} << "usage: tallowin-cli tnef FILE OUTDIR";
    QTest::newRow("archive -h") << QStringList{archive, "-h"} << "usage: tallowin-cli archive create";
    QTest::newRow("archive list --help") << QStringList{archive, "list", "--help"}
                                         << "usage: tallowin-cli archive list [--host HOST] [--body] DB";
    QTest::newRow("archive verify -h") << QStringList{archive, "verify", "-h"}
                                       << "usage: tallowin-cli archive verify [--host HOST] DB";
    QTest::newRow("-h") << QStringList{"-h"} << "usage: tallowin-cli COMMAND";
    // Here "-h" follows --subject and is taken as that option's value, so the trailing --help is
    // what prints the search usage.
    QTest::newRow("search's value -h is no switch")
        << QStringList{archive, "search", "--subject", "-h", "--help"} << "usage: tallowin-cli archive search";
}

void TestCliShow::everyCommandPrintsItsUsage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);
    TestEnvironment env;
    QProcess cli;
    cli.start(qEnvironmentVariable("TALLOWIN_BIN_DIR") + QStringLiteral("/tallowin-cli"), arguments);
    QVERIFY(cli.waitForFinished(20000));
    // Asking for help ends with exit code 0 in every row.
    QCOMPARE(cli.exitCode(), 0);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    // startsWith requires the usage line to come first on standard output; the failure message
    // shows the expected text.
    QVERIFY2(out.startsWith(usage), qPrintable(usage));
    // The general usage names every archive verb.
    if (arguments == QStringList{"-h"}) {
        // Only the top-level "-h" row checks that each of these archive verbs appears somewhere in
        // the output.
        for (const char* verb : {"register", "import", "imap", "reindex", "init-default"})
            QVERIFY2(out.contains(QLatin1String(verb)), verb);
    }
}

// A GUI-less main: only a QCoreApplication is needed, because the tests just start processes and
// read their output.
QTEST_GUILESS_MAIN(TestCliShow)
#include "tst_CliShow.moc"
