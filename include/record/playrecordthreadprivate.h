// The replay thread's in-memory copy of a record description, and the replay schedule built on it.
#ifndef TARVIK_PLAYRECORDTHREADPRIVATE_H
#define TARVIK_PLAYRECORDTHREADPRIVATE_H

#include "record/replayspeed.h"

#include <QtCore/QString>

#include <cstddef>
#include <cstdint>

class PlayRecordThreadPrivate
{
public:
    size_t width = 0;
    size_t height = 0;
    uint32_t repeatTimes = 0;
    bool manualStop = false;
    uint8_t hours = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    int tarvikId = 0;
    QString dataFileName;
    QString recordDate;
    QString packageName;
    QString name;
    uint32_t duration = 0;
    // "speed": step times and round lengths are divided by it, the loop interval is not.
    double speed = ReplaySpeed::normal;
};

// Replay times are 64-bit microseconds: the step file's 32-bit times are only where round 1
// starts, and a 255-hour loop interval alone is far beyond 32 bits.
namespace ReplaySchedule {

// The pause between two rounds.
inline int64_t loopInterval(const PlayRecordThreadPrivate& info)
{
    return int64_t(info.hours) * 3600000000LL + int64_t(info.minute) * 60000000LL + int64_t(info.second) * 1000000LL;
}

// A round lasts its duration at the replay's speed, and at least 1 ms: a description with no
// duration (0, or the key missing) would otherwise start rounds as fast as the loop turns, each
// one reported to the bar and each one pushing its steps again.
constexpr int64_t shortestRound = 1000;

inline int64_t roundLength(const PlayRecordThreadPrivate& info)
{
    const int64_t length = ReplaySpeed::scaled(int64_t(info.duration), info.speed);
    return length < shortestRound ? shortestRound : length;
}

// When the copy of a step in the given round (the first round is 1) is due.
inline int64_t dueTime(uint32_t stepId, int64_t round, const PlayRecordThreadPrivate& info)
{
    return ReplaySpeed::scaled(int64_t(stepId), info.speed) + (round - 1) * (loopInterval(info) + roundLength(info));
}

// Rounds end on their length alone: the loop interval delays the steps of the next round, not the
// end of the current one.
inline int64_t roundEnd(int64_t round, const PlayRecordThreadPrivate& info)
{
    return roundLength(info) * round;
}

} // namespace ReplaySchedule

#endif // TARVIK_PLAYRECORDTHREADPRIVATE_H
