#pragma once

#include <QtGlobal>

// How fast a long run goes and how long it has left, for the progress
// windows of the mailbox import and the IMAP archive.
struct RunPace
{
    int perSecond = 0;   // items a second so far
    int secondsLeft = 0; // at that pace; 0 before anything is done
};

// elapsedMs: since the run (or the part shown) began; fractionDone: 0 to 1;
// itemsDone: what the rate counts (messages).
RunPace runPace(qint64 elapsedMs, double fractionDone, qint64 itemsDone);
