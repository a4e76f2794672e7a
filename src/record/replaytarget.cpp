/*
 * Maps recorded values to a target of another size by one integer fraction per axis, target over
 * recorded size, rounded and kept within int.
 */
#include "record/replaytarget.h"

#include <limits>

namespace ReplayScaling {

int scaled(int value, int to, int from)
{
    if (to <= 0 || from <= 0 || to == from)
        return value;
    // Widened first, the product of two ints stays exact. Value 5 with to 3 and from 2 gives 15,
    // then (30 + 2) / 4 = 8 for 7.5; -5 gives -8.
    const int64_t product = int64_t(value) * to;
    const int64_t magnitude = product < 0 ? -product : product;
    // Adding half the divisor before dividing rounds halves up in magnitude, that is away from zero.
    const int64_t rounded = (2 * magnitude + from) / (2 * int64_t(from));
    const int64_t result = product < 0 ? -rounded : rounded;
    if (result > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (result < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(result);
}

Factors factorsFor(int recordedWidth, int recordedHeight, int targetWidth, int targetHeight)
{
    Factors factors;
    // One unusable size leaves both axes at their default factors, so a picture is not scaled
    // along one axis alone.
    if (recordedWidth <= 0 || recordedHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return factors;
    factors.xTo = targetWidth;
    factors.xFrom = recordedWidth;
    factors.yTo = targetHeight;
    factors.yFrom = recordedHeight;
    return factors;
}

} // namespace ReplayScaling
