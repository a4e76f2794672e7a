// Reading a step file: whole 16-byte little-endian steps, nothing else. The replay judges a step
// file only through these calls, so what it accepts is exactly what they accept.
#ifndef TARVIK_STEPFILE_H
#define TARVIK_STEPFILE_H

#include "record/recordthread.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <vector>

namespace StepFile {

using Step = RecordThread::_STEP_INPUT_EVENT;

// The steps of a step file's bytes, in file order. False (and no steps) when the size is not a
// multiple of 16.
bool decode(const QByteArray& bytes, std::vector<Step>* steps);

// Reads the step file at path whole and decodes what was read, so a file that grows or shrinks
// meanwhile is judged by the bytes actually read. False (and no steps) when there is no file,
// it is not a regular file (a FIFO would block the reader, a device never ends), it cannot be
// opened, or its size is not a multiple of 16.
bool read(const QString& path, std::vector<Step>* steps);

} // namespace StepFile

#endif // TARVIK_STEPFILE_H
