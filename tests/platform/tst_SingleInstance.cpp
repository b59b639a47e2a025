#include "platform/SingleInstance.h"

#include <QCoreApplication>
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
    void otherProgramFilesRunSideBySide();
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
