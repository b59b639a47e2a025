#include "platform/Keystrokes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A small window that must receive the keystroke.
class KeyRecorder : public QWidget
{
public:
    bool ctrlEnter = false;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & Qt::ControlModifier))
            ctrlEnter = true;
    }
};

// A private X server for this test, on a display number it chooses itself.
struct PrivateXServer
{
    pid_t pid = -1;
    int numberPipe = -1;
    QByteArray display;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            // Xvfb writes its display number to standard output, the pipe.
            close(fds[0]);
            dup2(fds[1], 1);
            execlp("Xvfb", "Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The pipe stays open while the server runs: Xvfb writes the number
        // and its line end in two writes, the read may return after the
        // first, and a closed pipe makes the second fatal to the server (a
        // CI run lost its server so before the test could connect).
        numberPipe = fds[0];
        char buffer[16] = {};
        const ssize_t n = read(numberPipe, buffer, sizeof buffer - 1);
        if (n <= 0)
            return false;
        display = ':' + QByteArray(buffer, int(n)).trimmed();
        return true;
    }
    ~PrivateXServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (numberPipe >= 0)
            close(numberPipe);
    }
};

} // namespace

// Ctrl+Enter through XTest reaches the focused window; without a display
// the layer says why.
class TestXTestKeystrokes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ctrlEnterReachesTheFocusedWindow();
    void withoutDisplayTheReasonIsGiven();
};

void TestXTestKeystrokes::ctrlEnterReachesTheFocusedWindow()
{
    KeyRecorder window;
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.setFocus();
    XTestKeystrokes keys;
    QString reason;
    QVERIFY2(keys.available(&reason), qPrintable(reason));
    QVERIFY(keys.sendCtrlEnter());
    QTRY_VERIFY_WITH_TIMEOUT(window.ctrlEnter, 5000);
}

void TestXTestKeystrokes::withoutDisplayTheReasonIsGiven()
{
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    XTestKeystrokes keys;
    QString reason;
    QVERIFY(!keys.available(&reason));
    QVERIFY(reason.contains(QStringLiteral("DISPLAY")));
    QVERIFY(!keys.sendCtrlEnter());
    qputenv("DISPLAY", saved);
}

int main(int argc, char** argv)
{
    PrivateXServer server;
    if (!server.start()) {
        fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    qputenv("DISPLAY", server.display);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestXTestKeystrokes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_XTestKeystrokes.moc"
