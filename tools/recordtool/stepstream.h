// Reads a step file a block at a time, so a record of any length passes through in constant memory.
// The bytes are decoded by the engine's own step decoder, block by block.
#ifndef TARVIK_TOOL_STEPSTREAM_H
#define TARVIK_TOOL_STEPSTREAM_H

#include "record/stepfile.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <vector>

class StepStream
{
public:
    using Step = StepFile::Step;

    // False, with the reason in *problem, when path is no regular file or cannot be opened.
    bool open(const QString& path, QString* problem);

    // The next block of whole steps in file order; empty at the end of the file. A read error ends
    // the stream as well: failed() tells it apart from the end.
    const std::vector<Step>& next();

    // Size of the file when it was opened.
    qint64 fileSize() const { return m_fileSize; }
    // Whole steps handed out so far.
    qint64 stepsRead() const { return m_stepsRead; }
    // Bytes after the last whole step, known once next() returned an empty block. A step file the
    // replay accepts has none.
    int trailingBytes() const { return m_trailing; }
    bool failed() const { return m_failed; }

private:
    QFile m_file;
    QByteArray m_buffer;
    std::vector<Step> m_block;
    qint64 m_fileSize = 0;
    qint64 m_stepsRead = 0;
    int m_carried = 0;
    int m_trailing = 0;
    bool m_failed = false;
};

#endif // TARVIK_TOOL_STEPSTREAM_H
