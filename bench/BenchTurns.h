#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

// A run over the items [first, first + count): the time it took, or nullopt
// when it failed.
using TimedRun = std::function<std::optional<qint64>(int first, int count)>;

// Runs each run over all items, in turns of `turn` items, every other turn
// in the opposite order, so that the machine's slow and fast moments (its
// disk's above all: every commit waits for it) and what one run leaves the
// disk doing fall on all runs alike. The total time of each run, or nullopt
// when one failed.
inline std::optional<QList<qint64>> runInTurns(const QList<TimedRun>& runs, int total, int turn)
{
    QList<qint64> totals(runs.size(), 0);
    for (int first = 0, round = 0; first < total; first += turn, ++round) {
        const int count = qMin(turn, total - first);
        for (qsizetype r = 0; r < runs.size(); ++r) {
            const qsizetype which = round % 2 == 0 ? r : runs.size() - 1 - r;
            const std::optional<qint64> took = runs.at(which)(first, count);
            if (!took)
                return std::nullopt;
            totals[which] += *took;
        }
    }
    return totals;
}
