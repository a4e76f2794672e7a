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

    // What open() asks of the file beyond being a regular file that a replay could read.
    enum class Content {
        // Whole steps only: a size that is a multiple of 16, and no text where the first step lies.
        Steps,
        // Whatever it holds (--force): a torn end shows in trailingBytes() afterwards.
        Anything,
    };

    // Opens the file as the replay does: never through a symbolic link, never a FIFO, device or
    // socket, never larger than a record can be, and never more read than the size it had when
    // it was opened (a /proc file reports none and reads without end). False, with the reason in
    // *problem, when the replay would refuse it, or when content is Steps and it holds no steps.
    bool open(const QString& path, QString* problem, Content content = Content::Steps);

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
    // The first step's place holds text (see looksLikeText).
    bool beginsWithText() const { return m_beginsWithText; }

    // The first bytes of a file read as text (a description, an export, a log), not as steps: no
    // NUL among them. Every step the host records has a NUL in its type's high byte.
    static bool looksLikeText(const QByteArray& firstBytes);

private:
    QFile m_file;
    QByteArray m_buffer;
    std::vector<Step> m_block;
    qint64 m_fileSize = 0;
    qint64 m_left = 0;
    qint64 m_stepsRead = 0;
    int m_carried = 0;
    int m_trailing = 0;
    bool m_failed = false;
    bool m_beginsWithText = false;
};

#endif // TARVIK_TOOL_STEPSTREAM_H
