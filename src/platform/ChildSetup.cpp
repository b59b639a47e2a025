#include "platform/ChildSetup.h"

#include "platform/TerminationSignal.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>

void prepareChildProcess()
{
    TerminationSignal::unblockForChild();
    // Marked rather than closed: the standard streams a QProcess set up are
    // below 3, and its own reporting pipe closes on exec already.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: one descriptor at a time.
    rlimit open{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &open) == 0 && open.rlim_cur != RLIM_INFINITY ? open.rlim_cur : 1024;
    for (rlim_t fd = 3; fd < last && fd < 65536; ++fd)
        ::fcntl(int(fd), F_SETFD, FD_CLOEXEC);
}
