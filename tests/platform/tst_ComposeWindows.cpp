/*
 * Tests X11ComposeWindows against real windows on a private X server that main starts before the
 * application. The class finds windows by their window role, tells whether a window is on screen
 * or has a dialog of its own, and sends Ctrl+Enter to a chosen window. KeyRecorder windows carry a
 * role and record any Ctrl+Enter they receive. Changes take time to reach the X server, so results
 * are polled with the QTRY macros. The last test unsets DISPLAY to check the failure path.
 */
#include "platform/ComposeWindows.h"
#include "support/PrivateXServer.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest>

namespace {

// A window that notes Ctrl+Enter, with the role Thunderbird gives its
// windows.
class KeyRecorder : public QWidget
{
public:
    explicit KeyRecorder(const QString& role)
    {
        setWindowRole(role);
        resize(300, 200);
    }
    bool ctrlEnter = false;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Both the main Return key and keypad Enter count, and the modifiers are tested with a
        // mask, so extra modifiers held with Ctrl still count.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & Qt::ControlModifier))
            ctrlEnter = true;
    }
};

} // namespace

// Thunderbird's windows found by role on a private X server, and
// Ctrl+Enter given only to the compose window, whichever window had the
// focus before.
class TestComposeWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsComposeAndMainWindows();
    void ctrlEnterGoesToTheComposeWindowOnly();
    void aWindowOfItsOwnIsADialog();
    void withoutDisplayTheReasonIsGiven();
};

void TestComposeWindows::findsComposeAndMainWindows()
{
    // It is created before any window exists, so the first checks must find no compose window and
    // no main window.
    X11ComposeWindows windows;
    QString reason;
    QVERIFY2(windows.available(&reason), qPrintable(reason));
    QVERIFY(windows.composeWindows().isEmpty());
    QVERIFY(!windows.mainWindowShown());
    KeyRecorder compose(QStringLiteral("Msgcompose"));
    KeyRecorder main(QStringLiteral("3pane"));
    KeyRecorder other(QStringLiteral("browser"));
    for (QWidget* w : {static_cast<QWidget*>(&compose), static_cast<QWidget*>(&main), static_cast<QWidget*>(&other)}) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    // Only the window with the compose role is listed; the "3pane" role is what makes
    // mainWindowShown true, and the "browser" window counts for neither.
    QTRY_COMPARE(windows.composeWindows(), QList<quint64>{quint64(compose.winId())});
    QVERIFY(windows.mainWindowShown());
    QVERIFY(windows.onScreen(compose.winId()));
    compose.hide();
    QTRY_VERIFY(!windows.onScreen(compose.winId()));
    // Once hidden, the window leaves the compose list as well as the screen.
    QVERIFY(windows.composeWindows().isEmpty());
}

void TestComposeWindows::ctrlEnterGoesToTheComposeWindowOnly()
{
    KeyRecorder compose(QStringLiteral("Msgcompose"));
    KeyRecorder focused(QStringLiteral("browser"));
    compose.show();
    QVERIFY(QTest::qWaitForWindowExposed(&compose));
    focused.show();
    // The focus goes to another window, so the keystroke must reach the compose window by its id
    // and not by the focus.
    focused.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&focused));
    X11ComposeWindows windows;
    QVERIFY(windows.sendCtrlEnter(compose.winId()));
    QTRY_VERIFY_WITH_TIMEOUT(compose.ctrlEnter, 5000);
    QVERIFY(!focused.ctrlEnter);
    // A window that is gone gets nothing, and nothing is pressed.
    compose.hide();
    QTRY_VERIFY(!windows.onScreen(compose.winId()));
    // sendCtrlEnter returns false for a window that is no longer on screen.
    QVERIFY(!windows.sendCtrlEnter(compose.winId()));
}

void TestComposeWindows::aWindowOfItsOwnIsADialog()
{
    KeyRecorder compose(QStringLiteral("Msgcompose"));
    compose.show();
    QVERIFY(QTest::qWaitForWindowExposed(&compose));
    X11ComposeWindows windows;
    QVERIFY(!windows.hasDialog(compose.winId()));
    // A dialog with the compose window as parent must make hasDialog true while it is shown, and
    // false again once it is hidden.
    QDialog question(&compose);
    question.show();
    QVERIFY(QTest::qWaitForWindowExposed(&question));
    QTRY_VERIFY(windows.hasDialog(compose.winId()));
    question.hide();
    QTRY_VERIFY(!windows.hasDialog(compose.winId()));
}

void TestComposeWindows::withoutDisplayTheReasonIsGiven()
{
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    X11ComposeWindows windows;
    QString reason;
    // Without DISPLAY, every query fails without error: the reason names the variable, the list is
    // empty, and sending to any id returns false.
    QVERIFY(!windows.available(&reason));
    QVERIFY(reason.contains(QStringLiteral("DISPLAY")));
    QVERIFY(windows.composeWindows().isEmpty());
    QVERIFY(!windows.sendCtrlEnter(1));
    qputenv("DISPLAY", saved);
}

int main(int argc, char** argv)
{
    // The server must run before QApplication is built, because the xcb platform connects to the
    // display named by DISPLAY at that point.
    PrivateXServer server;
    if (!server.start()) {
        fprintf(stderr, "Xvfb could not be started\n");
        return 1;
    }
    qputenv("DISPLAY", server.display);
    // The platform is forced to xcb, so that winId values are X window ids the class under test
    // can look up.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestComposeWindows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ComposeWindows.moc"
