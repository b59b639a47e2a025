/*
 * Rate and time left are estimated from elapsed time, with the elapsed time floored at one
 * millisecond so it is never divided by zero.
 */
#include "base/RunPace.h"

RunPace runPace(qint64 elapsedMs, double fractionDone, qint64 itemsDone)
{
    const double seconds = qMax(0.001, elapsedMs / 1000.0);
    RunPace pace;
    pace.perSecond = int(itemsDone / seconds);
    if (fractionDone > 0)
        pace.secondsLeft = int(seconds * (1.0 - qMin(1.0, fractionDone)) / fractionDone + 0.5);
    return pace;
}
