// One instance a replay pushes into: its callback and its screen size. A replay with several
// targets pushes each step to all of them in their listed order before the next step, and moves
// the touch positions of each to its own screen size.
#ifndef TARVIK_REPLAYTARGET_H
#define TARVIK_REPLAYTARGET_H

#include <cstdint>

typedef void* (*PushEventCallback)(int type, int code, int value, int eventType);

struct ReplayTarget {
    int id = 0;
    PushEventCallback callback = nullptr;
    // 0 by 0: the size the record was made at.
    int width = 0;
    int height = 0;
};

namespace ReplayScaling {

enum : int {
    EvAbs = 0x03,
    AbsX = 0x00,
    AbsY = 0x01,
    AbsMtPositionX = 0x35,
    AbsMtPositionY = 0x36,
};

// value × to ÷ from, rounded to the nearest integer with halves away from zero, in exact integer
// arithmetic (a double would round 0.5 steps of large values either way), held to the int range.
// from ≤ 0 or to ≤ 0 leaves the value as it is.
int scaled(int value, int to, int from);

// The factors one target applies: numerator and denominator per axis, 1/1 where nothing changes.
struct Factors {
    int xTo = 1;
    int xFrom = 1;
    int yTo = 1;
    int yFrom = 1;

    bool identity() const { return xTo == xFrom && yTo == yFrom; }
    // The value as this target receives it: only the horizontal and vertical positions change.
    int apply(int type, int code, int value) const
    {
        if (type != EvAbs || identity())
            return value;
        if (code == AbsMtPositionX || code == AbsX)
            return scaled(value, xTo, xFrom);
        if (code == AbsMtPositionY || code == AbsY)
            return scaled(value, yTo, yFrom);
        return value;
    }
};

// A record without a size, or a target without one, replays unscaled.
Factors factorsFor(int recordedWidth, int recordedHeight, int targetWidth, int targetHeight);

} // namespace ReplayScaling

#endif // TARVIK_REPLAYTARGET_H
