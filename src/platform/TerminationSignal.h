#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal delivered on the
// user-interface thread, so that a desktop log-out or a kill from a
// terminal closes the main window the normal way: work folders cleaned,
// settings written.
//
// The signals are blocked in every thread and read from a signalfd. A
// handler would interrupt whichever thread the kernel picks: the embedded
// database engine's worker threads end when their waits are interrupted,
// and the engine then never finishes closing the archive.
class TerminationSignal : public QObject
{
    Q_OBJECT

public:
    // Call first thing in main(), before any thread exists, so that every
    // thread inherits the blocked signals.
    static void blockInAllThreads();
    // Whether one of them has come since they were blocked (for work that
    // runs without an event loop and stops between two steps).
    static bool isPending();

    // For a program without an event loop (the command line), once they are
    // blocked: a thread of its own takes them. Work that stops by itself at
    // safe points asks isPending(); work that reads only is ended at once
    // (exit status 130), as is any work at a second signal.
    enum class Reaction { EndAtOnce, StopAtSafePoint };
    static void watchOnThread(Reaction reaction);
    static constexpr int kInterruptedStatus = 130;
    // For a child process: its signals as a fresh program expects them.
    static void unblockForChild();

    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

    bool active() const { return m_fd >= 0; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
