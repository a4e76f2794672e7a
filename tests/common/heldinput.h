// A record that holds input down: two fingers and a key pressed at 0 s, the fingers moving every
// 100 ms, the key let go at 3 s and the fingers lifted at 5 s (unless the record ends with them
// down); it lasts 5.5 s. With what a replay of it must push to release what it holds.
#ifndef TARVIK_HELDINPUT_H
#define TARVIK_HELDINPUT_H

#include "recordfixture.h"

#include <QtCore/QVector>

namespace HeldInput {

// Kinds of step, as the host tags them: a touch and a key from another source.
const int touchKind = 1;
const int keyKind = 2;

// Steps pushed at 0 s, before the first move.
const int pressSteps = 11;

inline QVector<FixtureStep> steps(bool fingersLift)
{
    auto at = [](int ms) { return uint32_t(ms) * 1000u; };
    QVector<FixtureStep> steps{
        {3, 47, 0, 0, touchKind},  {3, 57, 11, 0, touchKind},  {3, 53, 100, 0, touchKind}, {3, 47, 1, 0, touchKind},
        {3, 57, 12, 0, touchKind}, {3, 53, 300, 0, touchKind}, {1, 330, 1, 0, touchKind},  {1, 325, 1, 0, touchKind},
        {0, 0, 0, 0, touchKind},   {1, 30, 1, 0, keyKind},     {0, 0, 0, 0, keyKind},
    };
    for (int ms = 100; ms < 5000; ms += 100) {
        if (ms == 3000) {
            steps.push_back({1, 30, 0, at(ms), keyKind});
            steps.push_back({0, 0, 0, at(ms), keyKind});
        }
        steps.push_back({3, 47, 0, at(ms), touchKind});
        steps.push_back({3, 53, uint32_t(100 + ms / 10), at(ms), touchKind});
        steps.push_back({0, 0, 0, at(ms), touchKind});
    }
    if (fingersLift) {
        steps.push_back({3, 47, 0, at(5000), touchKind});
        steps.push_back({3, 57, uint32_t(-1), at(5000), touchKind});
        steps.push_back({3, 47, 1, at(5000), touchKind});
        steps.push_back({3, 57, uint32_t(-1), at(5000), touchKind});
        steps.push_back({1, 330, 0, at(5000), touchKind});
        steps.push_back({1, 325, 0, at(5000), touchKind});
        steps.push_back({0, 0, 0, at(5000), touchKind});
    }
    return steps;
}

const uint32_t durationUs = 5500000;

// The index of the first step due at or after ms.
inline int firstStepAt(const QVector<FixtureStep>& steps, int ms)
{
    int i = 0;
    while (i < steps.size() && steps.at(i).stepId < uint32_t(ms) * 1000u)
        ++i;
    return i;
}

using Pushes = QVector<QVector<int>>;

inline Pushes fingersLifted()
{
    return {{3, 47, 0, touchKind},  {3, 57, -1, touchKind}, {3, 47, 1, touchKind}, {3, 57, -1, touchKind},
            {1, 330, 0, touchKind}, {1, 325, 0, touchKind}, {0, 0, 0, touchKind}};
}

inline Pushes keyLetGo()
{
    return {{1, 30, 0, keyKind}, {0, 0, 0, keyKind}};
}

inline Pushes asPushes(const QVector<FixtureStep>& steps)
{
    Pushes result;
    for (const FixtureStep& s : steps)
        result.push_back({int(s.type), int(s.code), int(int32_t(s.value)), int(int32_t(s.eventType))});
    return result;
}

} // namespace HeldInput

#endif // TARVIK_HELDINPUT_H
