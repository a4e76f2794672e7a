/*
 * Checks a replay in two separate passes over the pushes: the first compares events and keeps one
 * mismatch text, the second measures timing. The timing pass does not depend on the outcome of the
 * first, so a failed comparison still yields lateness figures. Both passes are skipped when
 * nothing was recorded, which also keeps the modulo from dividing by zero.
 */
#include "replaycheck.h"

#include <algorithm>

QString describe(const InputEvent& event)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(event.type).arg(event.code).arg(event.value).arg(event.kind);
}

namespace {
double millisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}
} // namespace

ReplayCheck ReplayCheck::compare(const QVector<TimedEvent>& recorded, const QVector<TimedEvent>& pushed, int rounds)
{
    ReplayCheck check;
    check.steps = recorded.size();
    check.roundsExpected = rounds;
    check.pushed = pushed.size();
    bool equal = check.steps > 0 && check.pushed == check.steps * rounds;
    if (check.steps == 0)
        check.mismatch = QStringLiteral("nothing was recorded");
    for (int i = 0; i < pushed.size() && check.steps > 0; ++i) {
        // The index wraps at the end of each round: with 10 recorded events, push 14 (i = 13) is
        // round 2, step 4. Surplus pushes are compared in the same way.
        const InputEvent& expected = recorded.at(i % check.steps).event;
        if (pushed.at(i).event != expected) {
            if (equal || check.mismatch.isEmpty()) {
                check.mismatch = QStringLiteral("push %1 (round %2, step %3) is %4, recorded %5")
                                     .arg(i + 1)
                                     .arg(i / check.steps + 1)
                                     .arg(i % check.steps + 1)
                                     .arg(describe(pushed.at(i).event), describe(expected));
            }
            equal = false;
        }
    }
    // Reached when all compared events match but the count is off, such as 19 pushes for 10 events
    // in 2 rounds.
    if (!equal && check.mismatch.isEmpty()) {
        check.mismatch = QStringLiteral("%1 pushes for %2 recorded events in %3 rounds")
                             .arg(check.pushed)
                             .arg(check.steps)
                             .arg(rounds);
    }
    check.equal = equal;

    for (int i = 0; i < pushed.size() && check.steps > 0; ++i) {
        const int step = i % check.steps;
        const int roundStart = i - step;
        const double pushedSpacing = millisecondsBetween(pushed.at(roundStart).at, pushed.at(i).at);
        const double recordedSpacing = millisecondsBetween(recorded.first().at, recorded.at(step).at);
        // A push 17.5 ms into its round, recorded at 16 ms, is 1.5 ms late; an early one is
        // negative. The first push of a round is 0 by definition, so the maximum is never below 0.
        check.latenessMs << pushedSpacing - recordedSpacing;
    }
    if (!check.latenessMs.isEmpty()) {
        QVector<double> sorted = check.latenessMs;
        std::sort(sorted.begin(), sorted.end());
        const int n = sorted.size();
        check.medianLatenessMs = n % 2 ? sorted.at(n / 2) : (sorted.at(n / 2 - 1) + sorted.at(n / 2)) / 2;
        check.maxLatenessMs = sorted.last();
    }
    return check;
}
