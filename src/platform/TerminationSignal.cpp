/*
 * Takes SIGTERM, SIGINT and SIGHUP without handlers while they stay blocked. One way is a signalfd
 * read on the object's thread through a QSocketNotifier, which emits received. The other is a
 * detached thread waiting in sigwait, which ends the process with _exit. Blocking must come first,
 * since both readers see only blocked signals.
 */
#include "platform/TerminationSignal.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <mutex>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>

namespace {

// Set by the watching thread at the first signal. A second signal finds it already true and ends
// the process, whatever the reaction.
std::atomic<bool> signalTaken{false};
std::atomic<TerminationSignal::Reaction> reaction{TerminationSignal::Reaction::EndAtOnce};

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void TerminationSignal::blockInAllThreads()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool TerminationSignal::isPending()
{
    if (signalTaken)
        return true;
    // A signal that stays blocked and unread remains pending, so sigpending sees it though no
    // thread took it; a failing call counts as none.
    sigset_t pending;
    if (sigpending(&pending) != 0)
        return false;
    const sigset_t set = terminationSet();
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        if (sigismember(&set, signalNumber) && sigismember(&pending, signalNumber))
            return true;
    return false;
}

void TerminationSignal::watchOnThread(Reaction chosen)
{
    reaction = chosen;
    // call_once starts a single thread however often this is called, so later calls only change
    // the reaction it reads.
    static std::once_flag started;
    std::call_once(started, [] {
        std::thread([] {
            const sigset_t set = terminationSet();
            while (true) {
                int signalNumber = 0;
                if (sigwait(&set, &signalNumber) != 0)
                    continue;
                // _exit: no destructor may run while other threads use the
                // archive; an embedded archive stands an end at any moment.
                if (signalTaken.exchange(true) || reaction == Reaction::EndAtOnce)
                    ::_exit(kInterruptedStatus);
            }
        }).detach();
    });
}

void TerminationSignal::unblockForChild()
{
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
}

TerminationSignal::TerminationSignal(QObject* parent)
    : QObject(parent)
{
    const sigset_t set = terminationSet();
    // With SFD_NONBLOCK the loop below stops once the queue is empty. On failure m_fd stays
    // negative and active() reports false.
    m_fd = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (m_fd < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        signalfd_siginfo info = {};
        while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info))
            Q_EMIT received(int(info.ssi_signo));
    });
}

TerminationSignal::~TerminationSignal()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}
