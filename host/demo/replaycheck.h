// Compares what a replay pushed with what was recorded: every pushed event must equal the
// recorded one at its place, round after round. Lateness is measured against the recorded
// spacing: a push's distance from its round's first push, less the distance the two events had
// when they were fed, so it needs no clock shared with the plugin.
#ifndef TARVIK_HOST_REPLAYCHECK_H
#define TARVIK_HOST_REPLAYCHECK_H

#include "inputevent.h"

#include <QtCore/QString>
#include <QtCore/QVector>

#include <chrono>

struct TimedEvent {
    InputEvent event;
    std::chrono::steady_clock::time_point at;
};

struct ReplayCheck {
    int steps = 0; // recorded events
    int roundsExpected = 0;
    int pushed = 0;
    bool equal = false; // every push matches and the count is steps × rounds
    QString mismatch;   // the first difference, for the report
    QVector<double> latenessMs;
    double medianLatenessMs = 0;
    double maxLatenessMs = 0;

    int completeRounds() const { return steps > 0 ? pushed / steps : 0; }

    static ReplayCheck compare(const QVector<TimedEvent>& recorded, const QVector<TimedEvent>& pushed, int rounds);
};

QString describe(const InputEvent& event);

#endif // TARVIK_HOST_REPLAYCHECK_H
