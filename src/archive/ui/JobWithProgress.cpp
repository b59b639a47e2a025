#include "archive/ui/JobWithProgress.h"

#include "platform/ui/ProgressWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// While a job's progress window is not yet shown, the window must not take
// the user's input: a second search, or another archive chosen, would run
// inside the wait for the first. What is typed or clicked meanwhile is
// dropped, as a modal window would; the progress window itself, once
// shown, answers.
class InputHold : public QObject
{
public:
    explicit InputHold(QWidget& allowed)
        : m_allowed(allowed)
    {
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Drop: {
            auto* widget = qobject_cast<QWidget*>(watched);
            return !(widget && (widget == &m_allowed || m_allowed.isAncestorOf(widget)));
        }
        default:
            return false;
        }
    }

private:
    QWidget& m_allowed;
};

} // namespace

bool runWithProgress(ArchiveWorker& worker, const ArchiveTarget& archive, ArchiveWorker::Job job,
                     ProgressWindow& progress, std::atomic<bool>& cancelled, const std::function<void()>& showFigures,
                     ArchiveWorker::Archive need, int showAfterMs)
{
    QEventLoop loop;
    QObject::connect(&worker, &ArchiveWorker::ended, &loop, &QEventLoop::quit);
    const QMetaObject::Connection cancel
        = QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&cancelled] { cancelled = true; });
    QTimer shown;
    shown.setInterval(ProgressWindow::kIntervalMs);
    QObject::connect(&shown, &QTimer::timeout, &progress, [&] {
        if (progress.wasCanceled())
            cancelled = true;
        if (showFigures)
            showFigures();
    });
    if (!worker.start(archive, std::move(job), need))
        return false;
    const InputHold hold(progress);
    QTimer showing;
    showing.setSingleShot(true);
    QObject::connect(&showing, &QTimer::timeout, &progress, [&progress] { progress.show(); });
    if (showAfterMs > 0)
        showing.start(showAfterMs);
    else
        progress.show();
    shown.start();
    loop.exec();
    if (worker.isRunning()) {
        cancelled = true;
        if (showFigures)
            showFigures(); // where a cancel is acted on (a search's statement dropped)
        worker.waitForEnd();
    }
    // Closing the window says "canceled" too: not a cancel of a job that
    // has ended.
    QObject::disconnect(cancel);
    shown.stop();
    showing.stop();
    // Its own timer stopped too: a window that was never shown must not
    // come up later, over a message box that tells the result.
    progress.reset();
    progress.close();
    return true;
}
