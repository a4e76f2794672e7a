// A step file's bytes: whole 16-byte little-endian steps, nothing else. Writing and reading go
// through these calls alone, so what a capture writes is exactly what a replay accepts.
#ifndef TARVIK_STEPFILE_H
#define TARVIK_STEPFILE_H

#include "record/recordstep.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <vector>

namespace StepFile {

using Step = RecordStep;

// Bytes of one step in a file: type (16 bits), code (16), value (32), stepId (32), eventType (32),
// each little-endian, in that order, without padding.
constexpr int stepSize = 16;

// The bytes of a step file holding steps, in order.
QByteArray encode(const std::vector<Step>& steps);

// The steps of a step file's bytes, in file order. False (and no steps) when the size is not a
// multiple of 16.
bool decode(const QByteArray& bytes, std::vector<Step>* steps);

// Writes steps as the step file at path in one atomic write: on failure the file at path (if any)
// is left as it was and false is returned.
bool write(const QString& path, const std::vector<Step>& steps);

// Reads the step file at path whole and decodes what was read, so a file that grows or shrinks
// meanwhile is judged by the bytes actually read. False (and no steps) when there is no file,
// it is not a regular file (a FIFO would block the reader, a device never ends), it cannot be
// opened, or its size is not a multiple of 16.
bool read(const QString& path, std::vector<Step>* steps);

// The same without following a symbolic link at path: the file is opened first and judged by what
// was opened, so a link swapped in at any moment is never read. A file above 2 GiB - 16 bytes, or
// one whose steps do not fit in memory, is refused with a log line. Which folder path may lie in is
// the caller's decision (StepFileChoice).
bool readConfined(const QString& path, std::vector<Step>* steps);

// readConfined for a step file of the record directory only, by its path's text.
bool readRecordStepFile(const QString& path, std::vector<Step>* steps);

} // namespace StepFile

#endif // TARVIK_STEPFILE_H
