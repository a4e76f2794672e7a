/*
 * Takes a replay's speed factor from its description, bounded to the supported range, and divides
 * recorded times by it to get replay times.
 */
#include "record/replayspeed.h"

#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonValue>

#include <cmath>

namespace ReplaySpeed {

double fromDescription(const QJsonObject& description)
{
    const QJsonValue value = description.value(keySpeed);
    if (value.isUndefined())
        return normal;
    if (!value.isDouble()) {
        qCDebug(lcRecord).noquote() << "Replay speed is no number, replayed at 1:" << value;
        return normal;
    }
    const double speed = value.toDouble();
    const double bounded = qBound(slowest, speed, fastest);
    if (bounded != speed)
        qCDebug(lcRecord).noquote() << "Replay speed" << speed << "out of range, replayed at" << bounded;
    return bounded;
}

qint64 scaled(qint64 recordedUs, double speed)
{
    if (speed == normal)
        return recordedUs;
    // A factor above 1 shortens the time: 1001 µs at speed 2 give 500.5, which llround takes away
    // from zero to 501.
    return qint64(std::llround(double(recordedUs) / speed));
}

} // namespace ReplaySpeed
