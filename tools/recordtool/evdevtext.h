// The Linux evdev text event format, one event per line:
//   E: <seconds>.<microseconds> <type> <code> <value>
// type and code as 4-digit hex, value in decimal; other lines are ignored by readers, so "#"
// comments carry the record's name, package and size. Our own writer adds, as comments that
// other tools ignore, what a record needs beyond the events so that reading it back gives the
// same steps: where time zero lies ("# start:"), the duration, and each event's kind
// ("... # EV_KEY / KEY_A / kind 1").
#ifndef TARVIK_TOOL_EVDEVTEXT_H
#define TARVIK_TOOL_EVDEVTEXT_H

#include "recordtool/linewriter.h"
#include "recordtool/recordsource.h"
#include "record/stepfile.h"

#include <QtCore/QIODevice>
#include <QtCore/QString>

#include <vector>

namespace EvdevText {

using Step = StepFile::Step;

void writeHeader(LineWriter& line, const RecordSource& source);
void writeEvent(LineWriter& line, const Step& step);

// What a text holds. The kinds of events without a "kind" comment follow the device a frame
// comes from: 1 for the frames of keyboard keys (their scan codes and reports included), 0 for
// everything else.
struct Parsed {
    std::vector<Step> steps;
    QString name;
    QString package;
    int width = 0;
    int height = 0;
    int instance = 0;
    // From an evemu device header: the maximum + 1 of the A: lines of ABS_MT_POSITION_X and _Y
    // (ABS_X and ABS_Y when there are none); 0 when it gives none.
    int axisWidth = 0;
    int axisHeight = 0;
    bool hasHeader = false; // any of the header lines above was found
    bool hasDuration = false;
    quint32 durationUs = 0;
};

// Takes an evemu axis line ("A: 35 0 719 0 0 0") into parsed; other lines are left alone.
void readAxisLine(const QByteArray& line, Parsed* parsed);

// The kinds of the steps whose kind no comment gave (hasKind false), by the device each frame
// comes from; see Parsed.
void assignDeviceKinds(std::vector<Step>* steps, const std::vector<bool>& hasKind);

// Reads the text from device. Times become microseconds from "# start:" when given, else from
// the first event. False, with the line number and the reason, for a malformed "E:" line, a time
// that goes back, or one beyond what a record can hold.
bool parse(QIODevice* device, Parsed* parsed, qint64* lineNumber, QString* problem);

} // namespace EvdevText

#endif // TARVIK_TOOL_EVDEVTEXT_H
