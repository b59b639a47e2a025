#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>

#include <future>
#include <unistd.h>

namespace {

// Each test uses a name of its own, so that a real running program is never asked.
QString uniqueKey(const char* tag)
{
    return SingleInstance::keyFor(QStringLiteral("tst-%1-%2").arg(QLatin1String(tag)).arg(::getpid()));
}

// A second start runs in another thread, as it would in another process,
// so that this thread's event loop can answer it.
SingleInstance::Outcome startElsewhere(const QString& key, const QString& file = QString())
{
    auto future = std::async(std::launch::async, [key, file] {
        SingleInstance other(key);
        return other.acquire(file);
    });
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return future.get();
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyNamesProgramAndUser();
    void secondStartAsksFirstToShowItself();
    void secondStartHandsItsFileOver();
    void handOverSurvivesTheAskerEndingDuringTheDisplay();
    void otherProgramFilesRunSideBySide();
    void eachDesktopSessionHasItsOwnInstance();
    void releasedNameIsFreeForRestart();
};

void TestSingleInstance::keyNamesProgramAndUser()
{
    const QString key = SingleInstance::keyFor(QStringLiteral("tallowin"));
    QVERIFY(key.contains(QStringLiteral("tallowin")));
    QVERIFY(key.contains(QString::number(::getuid())));
}

void TestSingleInstance::secondStartAsksFirstToShowItself()
{
    const QString key = uniqueKey("second");
    SingleInstance first(key);
    QCOMPARE(first.acquire(), SingleInstance::Outcome::First);
    QSignalSpy activation(&first, &SingleInstance::activationRequested);
    QCOMPARE(startElsewhere(key), SingleInstance::Outcome::AlreadyRunning);
    QTRY_COMPARE(activation.size(), 1);
}

void TestSingleInstance::secondStartHandsItsFileOver()
{
    const QString key = uniqueKey("file");
    SingleInstance first(key);
    QCOMPARE(first.acquire(), SingleInstance::Outcome::First);
    QSignalSpy activation(&first, &SingleInstance::activationRequested);
    QSignalSpy open(&first, &SingleInstance::openRequested);
    // A name with a line break and Japanese cannot cut or bend the request.
    const QString path = QStringLiteral("/tmp/受信\nopen /etc/passwd.eml");
    QCOMPARE(startElsewhere(key, path), SingleInstance::Outcome::AlreadyRunning);
    QTRY_COMPARE(open.size(), 1);
    QCOMPARE(open.first().first().toString(), path);
    QCOMPARE(activation.size(), 1);
}

void TestSingleInstance::handOverSurvivesTheAskerEndingDuringTheDisplay()
{
    // Showing the handed-over message pumps events (a wait, an attachment's
    // icon); the asking start has ended meanwhile and its socket is deleted.
    const QString key = uniqueKey("pump");
    SingleInstance first(key);
    QCOMPARE(first.acquire(), SingleInstance::Outcome::First);
    QStringList opened;
    connect(&first, &SingleInstance::activationRequested, this, [&first] {
        QTest::qWait(300);
        // What the event loop does with a socket whose peer has gone.
        for (QLocalSocket* socket : first.findChildren<QLocalSocket*>())
            if (socket->state() != QLocalSocket::ConnectedState)
                delete socket;
    });
    connect(&first, &SingleInstance::openRequested, this, [&opened](const QString& path) {
        QTest::qWait(100);
        opened << path;
    });
    QCOMPARE(startElsewhere(key, QStringLiteral("/tmp/添付あり.eml")), SingleInstance::Outcome::AlreadyRunning);
    QTRY_COMPARE(opened, QStringList{QStringLiteral("/tmp/添付あり.eml")});
    // And the next hand-over is answered as well.
    QCOMPARE(startElsewhere(key, QStringLiteral("/tmp/next.eml")), SingleInstance::Outcome::AlreadyRunning);
    QTRY_COMPARE(opened.size(), 2);
}

void TestSingleInstance::eachDesktopSessionHasItsOwnInstance()
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":0");
    const QString onFirst = SingleInstance::keyFor(QStringLiteral("tallowin"));
    qputenv("DISPLAY", ":10");
    const QString onSecond = SingleInstance::keyFor(QStringLiteral("tallowin"));
    qputenv("DISPLAY", display);
    QVERIFY(onFirst != onSecond);
    QCOMPARE(SingleInstance::keyFor(QStringLiteral("tallowin")), SingleInstance::keyFor(QStringLiteral("tallowin")));
}

void TestSingleInstance::otherProgramFilesRunSideBySide()
{
    SingleInstance a(uniqueKey("a"));
    SingleInstance b(uniqueKey("b"));
    QCOMPARE(a.acquire(), SingleInstance::Outcome::First);
    QCOMPARE(b.acquire(), SingleInstance::Outcome::First);
}

void TestSingleInstance::releasedNameIsFreeForRestart()
{
    const QString key = uniqueKey("restart");
    SingleInstance old(key);
    QCOMPARE(old.acquire(), SingleInstance::Outcome::First);
    old.release();
    QCOMPARE(startElsewhere(key), SingleInstance::Outcome::First);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
