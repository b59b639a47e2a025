#pragma once

#include "archive/ArchiveWorker.h"

#include <atomic>
#include <functional>

class ProgressWindow;

// A job on a worker of its own while the window shows its progress: the
// figures the job leaves are shown every ProgressWindow::kIntervalMs, 中止
// sets cancelled (which the job asks between its steps), and the call
// returns once the job has ended. The program quitting ends the wait too:
// the job is then told to stop and waited for, so that nothing it writes
// is read before it is done. False when the worker could not start.
// showAfterMs: the progress window shows only for a job that takes longer.
bool runWithProgress(ArchiveWorker& worker, const ArchiveTarget& archive, ArchiveWorker::Job job,
                     ProgressWindow& progress, std::atomic<bool>& cancelled, const std::function<void()>& showFigures,
                     ArchiveWorker::Archive need = ArchiveWorker::Archive::Needed, int showAfterMs = 0);
