// The replay thread's in-memory copy of a record description.
#ifndef TARVIK_PLAYRECORDTHREADPRIVATE_H
#define TARVIK_PLAYRECORDTHREADPRIVATE_H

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
};

#endif // TARVIK_PLAYRECORDTHREADPRIVATE_H
