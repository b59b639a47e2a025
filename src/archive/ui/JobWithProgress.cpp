#include "archive/ui/JobWithProgress.h"

#include "platform/ui/ProgressWindow.h"

#include <QEventLoop>
#include <QTimer>

bool runWithProgress(ArchiveWorker& worker, const ArchiveTarget& archive, ArchiveWorker::Job job,
                     ProgressWindow& progress, std::atomic<bool>& cancelled, const std::function<void()>& showFigures,
                     ArchiveWorker::Archive need)
{
    QEventLoop loop;
    QObject::connect(&worker, &ArchiveWorker::ended, &loop, &QEventLoop::quit);
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&cancelled] { cancelled = true; });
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
    progress.show();
    shown.start();
    loop.exec();
    if (worker.isRunning()) {
        cancelled = true;
        worker.waitForEnd();
    }
    shown.stop();
    progress.close();
    return true;
}
