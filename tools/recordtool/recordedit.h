// New step sequences made from a record's steps: faster or slower, or a stretch cut out. Whatever
// is pressed where the new record ends is released there, and whatever was already pressed where
// a cut begins is pressed again at its start, so the new record starts and ends clean.
#ifndef TARVIK_TOOL_RECORDEDIT_H
#define TARVIK_TOOL_RECORDEDIT_H

#include "record/stepfile.h"

#include <QtCore/QString>

#include <vector>

namespace RecordEdit {

using Step = StepFile::Step;

struct Edited {
    std::vector<Step> steps;
    quint32 durationUs = 0;
};

// Every time divided by speed (2 plays twice as fast), the duration too. False, with the reason,
// when speed is not above 0 or the new times pass what a record can hold.
bool retime(const std::vector<Step>& steps, quint32 durationUs, double speed, Edited* edited, QString* problem);

// The steps from fromUs to toUs (both included), moved to start at 0; the new duration runs to
// toUs or to the end of the record, whichever comes first. False, with the reason, when from
// does not lie before to and before the end, or nothing is left.
bool trim(const std::vector<Step>& steps, quint32 durationUs, quint64 fromUs, quint64 toUs, Edited* edited,
          QString* problem);

// The end of a record: its duration, or its last step when that lies later.
quint64 endOf(const std::vector<Step>& steps, quint32 durationUs);

} // namespace RecordEdit

#endif // TARVIK_TOOL_RECORDEDIT_H
