#pragma once

#include "sender/SendRun.h"
#include "support/RecordingPrompt.h"

#include <QTest>

// A send run's view of a recipient list and composition, without a window:
// the answers come from a recording prompt, progress lines are kept and
// the waits take no time unless realWaits asks for them (a run that
// watches another program's windows).
class ListSendHost final : public SendRunHost
{
public:
    RecordingPrompt answers;
    QStringList entries;
    QList<bool> ticks;
    SenderProfile composed;
    QStringList statusLines; // panel 2
    int selectionCleared = 0;
    bool realWaits = false;

    Prompt& prompt() override { return answers; }
    int entryCount() override { return int(entries.size()); }
    QString entry(int i) override { return entries.value(i); }
    bool ticked(int i) override { return ticks.value(i); }
    void clearSelection() override { ++selectionCleared; }
    SenderProfile profile() override { return composed; }
    void progress(const QString& text) override { statusLines << text; }
    void note(const QString&) override { }
    void wait(int milliseconds) override
    {
        if (realWaits)
            QTest::qWait(milliseconds);
    }
};
