/*
 * Tests a runner that starts a child process and reports how it ended, plus the Delay helper. Each
 * test builds its own runner over a local bool, which the runner sets once the child has ended or
 * has failed to start. runAndWait blocks and returns a result with started, exitCode, errorText
 * and, when asked, the captured output. start returns at once and the end arrives later as the
 * terminated signal.
 */
#include "base/Delay.h"
#include "platform/ChildProcessRunner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

class TestChildProcessRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waitsForExitAndSetsFlag();
    void capturesOutputWhenAsked();
    void childInheritsNoOpenFile();
    void programThatCannotStartDoesNotHang();
    void startWithoutWaitingSignalsEnd();
    void delayWaitsAndKeepsEventsFlowing();
};

void TestChildProcessRunner::waitsForExitAndSetsFlag()
{
    bool terminated = true; // stale from an earlier run: must be cleared first
    ChildProcessRunner runner(terminated);
    QElapsedTimer timer;
    timer.start();
    const auto result
        = runner.runAndWait(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3; exit 3")});
    // The shell sleeps 0.3 s, so an elapsed time of at least 250 ms shows that runAndWait blocked
    // until the child exited and did not return when it started.
    QVERIFY(timer.elapsed() >= 250);
    QVERIFY(result.started);
    QCOMPARE(result.exitCode, 3);
    QVERIFY(terminated);
    // No third argument is passed, so output is not captured and the result holds none.
    QVERIFY(result.output.isEmpty());
}

void TestChildProcessRunner::capturesOutputWhenAsked()
{
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    const auto result = runner.runAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("printf 'line1\\n'; sleep 0.1; printf 'ライン2'")}, true);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(QString::fromUtf8(result.output), QStringLiteral("line1\nライン2"));
}

// A file opened without close-on-exec, as the archive's engine opens its
// database: a child started meanwhile (a viewer that stays open) must not
// hold it, or the archive's lock with it.
void TestChildProcessRunner::childInheritsNoOpenFile()
{
    QTemporaryFile held;
    QVERIFY(held.open());
    const int fd = ::open(QFile::encodeName(held.fileName()).constData(), O_RDONLY);
    // ::open sets no close-on-exec flag, and a number of 3 or more is a real descriptor beyond the
    // standard three.
    QVERIFY(fd >= 3);
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    const auto result = runner.runAndWait(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("test -e /proc/self/fd/%1 && echo inherited || echo closed").arg(fd)},
        true);
    ::close(fd);
    QCOMPARE(result.output.trimmed(), QByteArray("closed"));
}

void TestChildProcessRunner::programThatCannotStartDoesNotHang()
{
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    const auto result = runner.runAndWait(QStringLiteral("/nonexistent/gfix"), {QStringLiteral("-upgrade")});
    QVERIFY(!result.started);
    QVERIFY(!result.errorText.isEmpty());
    // A program that never starts still sets the flag, so a caller waiting on it is not left
    // waiting.
    QVERIFY(terminated);
}

void TestChildProcessRunner::startWithoutWaitingSignalsEnd()
{
    bool terminated = false;
    ChildProcessRunner runner(terminated);
    QSignalSpy ended(&runner, &ChildProcessRunner::terminated);
    QVERIFY(runner.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 5")}));
    // QTRY_COMPARE runs the event loop until the signal arrives, and its first argument carries
    // the child's exit code, 5 here.
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.first().first().toInt(), 5);
    QVERIFY(terminated);
}

void TestChildProcessRunner::delayWaitsAndKeepsEventsFlowing()
{
    bool fired = false;
    QTimer::singleShot(20, this, [&fired] { fired = true; });
    QElapsedTimer timer;
    timer.start();
    // The 20 ms timer can only fire if Delay processes events while it waits.
    Delay(150);
    QVERIFY(timer.elapsed() >= 150);
    QVERIFY(fired);
}

QTEST_GUILESS_MAIN(TestChildProcessRunner)
#include "tst_ChildProcessRunner.moc"
