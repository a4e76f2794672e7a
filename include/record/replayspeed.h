// The replay speed of a record description ("speed"): how much faster than recorded a replay
// pushes its steps. Shared by the replay and the settings panel, so both read a description alike.
#ifndef TARVIK_REPLAYSPEED_H
#define TARVIK_REPLAYSPEED_H

#include <QtCore/QJsonObject>

namespace ReplaySpeed {

constexpr double slowest = 0.25;
constexpr double fastest = 4.0;
constexpr double normal = 1.0;

// The speed a description asks for: normal when the key is missing; a value that is no number is
// taken as normal and one outside slowest to fastest as the nearest end, each with a log line.
double fromDescription(const QJsonObject& description);

// A time of the record (microseconds) as it passes at that speed, rounded to the microsecond.
// Exact at normal speed.
qint64 scaled(qint64 recordedUs, double speed);

} // namespace ReplaySpeed

#endif // TARVIK_REPLAYSPEED_H
