// The YAML that "libinput record" writes: a "devices" list, each device with its "evdev" part
// (name, "absinfo" of each axis as [minimum, maximum, fuzz, flat, resolution], ...) and its
// "events", each a frame of "evdev" events [seconds, microseconds, type, code, value]. Only
// that much is read, line by line as libinput writes it; everything else (the libinput events,
// udev, quirks, comments) is skipped.
#ifndef TARVIK_TOOL_LIBINPUTRECORD_H
#define TARVIK_TOOL_LIBINPUTRECORD_H

#include "recordtool/evdevtext.h"

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>

namespace LibinputRecord {

// Whether the text starting with these bytes is a libinput recording, not evemu text.
bool recognizes(const QByteArray& start);

// Reads the events of one device: the device at index (from 0) of the "devices" list, or the only
// one when index is negative. Times become microseconds from the device's first event; sizes
// come from the absinfo of ABS_MT_POSITION_X and _Y (ABS_X and ABS_Y without them), maximum + 1.
// False, with the line number and the reason, for a malformed event, a time that goes back or
// lies beyond what a record holds, a device index that is not there, or several devices without
// an index (the reason lists them).
bool parse(QIODevice* device, int index, EvdevText::Parsed* parsed, qint64* lineNumber, QString* problem);

} // namespace LibinputRecord

#endif // TARVIK_TOOL_LIBINPUTRECORD_H
