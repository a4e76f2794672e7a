// One recorded step: the unit of a step file and of a replay. A header of its own so that what
// only reads or writes steps (the step file, the record tool, the fuzz targets) does not compile
// against the capture thread; the capture thread names it _STEP_INPUT_EVENT.
#ifndef TARVIK_RECORDSTEP_H
#define TARVIK_RECORDSTEP_H

#include <cstdint>

// As stored in a step file: 16 bytes, little-endian, no padding.
struct RecordStep {
    uint16_t type;
    uint16_t code;
    uint32_t value;
    uint32_t stepId;
    uint32_t eventType;
};

static_assert(sizeof(RecordStep) == 16, "a step is 16 bytes on disk");

#endif // TARVIK_RECORDSTEP_H
