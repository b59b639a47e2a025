#include "platform/ChildSetup.h"

#include "platform/TerminationSignal.h"

#include <linux/close_range.h>
#include <unistd.h>

void prepareChildProcess()
{
    TerminationSignal::unblockForChild();
    // Marked rather than closed: the standard streams a QProcess set up are
    // below 3, and its own reporting pipe closes on exec already.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
}
