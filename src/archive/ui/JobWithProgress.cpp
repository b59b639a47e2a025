#include "archive/ui/JobWithProgress.h"

#include "platform/ui/ProgressWindow.h"

#include <QEventLoop>
#include <QTimer>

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
