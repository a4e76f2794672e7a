// Reading a file without trusting what is at its path: never through a symbolic link (unless the
// caller chose to follow one), never a FIFO, device or socket, never blocking on open, and never
// more than the size the file has (a /proc file reports none and reads without end) nor more than a
// cap. The file is opened first and judged by what was opened (fstat on the descriptor), so a link
// or a special file swapped in between a look at the path and the open is never read.
#ifndef TARVIK_CONFINEDFILE_H
#define TARVIK_CONFINEDFILE_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ConfinedFile {

// The most a QByteArray holds: its header and terminating NUL take the rest of 2^31 bytes, and
// asking for more throws std::bad_alloc.
constexpr qint64 largestByteArray = (qint64(1) << 31) - 26;

// The largest step file a record may have: whole steps below 2^31 bytes. Step files are decoded
// into steps as they are read, never held as one QByteArray.
constexpr qint64 largestStepFile = (qint64(1) << 31) - 16;
// A description is a few hundred bytes. The cap keeps the JSON parser's own containers below what
// they can hold: each value takes 16 bytes there and one container at most 2^31, so 280 MB of
// "0," make QJsonDocument::fromJson throw std::bad_alloc, while 128 MiB of them still parse.
constexpr qint64 largestDescription = qint64(128) << 20;

static_assert(largestDescription <= largestByteArray, "a description is read into one QByteArray");

enum class Outcome {
    Read,
    Missing,
    // A link, a special file, or a file that cannot be opened.
    NotRegular,
    TooLarge,
};

enum class Links {
    Followed,
    Refused
};

// An open regular file of at most a cap, read from the start.
class OpenFile
{
public:
    OpenFile() = default;
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    Outcome open(const QString& path, qint64 cap, Links links);
    // The size fstat gave at open.
    qint64 size() const { return m_size; }
    // Up to length bytes; fewer only at the end of the file. -1 on a read error.
    qint64 read(char* data, qint64 length);

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

// The whole file at path, exactly its size at the time of reading, into bytes. A cap above
// largestByteArray counts as largestByteArray; memory that cannot be had is TooLarge, with a log line.
Outcome read(const QString& path, qint64 cap, QByteArray* bytes, Links links);

// A ".config" file directly in the record directory, not a symbolic link; or the same for a
// ".record" file. Compared as text, never resolved.
bool isRecordDescription(const QString& path);
bool isRecordStepFile(const QString& path);

} // namespace ConfinedFile

#endif // TARVIK_CONFINEDFILE_H
