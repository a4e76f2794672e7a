// Reading a file of the record directory without trusting what is at its path: never through a
// symbolic link, never a FIFO, device or socket, never blocking on open, and never more than the
// size the file has (a /proc file reports none and reads without end) nor more than a cap.
#ifndef TARVIK_CONFINEDFILE_H
#define TARVIK_CONFINEDFILE_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ConfinedFile {

// The largest step file a record may have: whole steps below 2^31 bytes.
constexpr qint64 largestStepFile = (qint64(1) << 31) - 16;
// Descriptions are judged by what they hold, not by their size, below the same cap.
constexpr qint64 largestDescription = largestStepFile;

enum class Outcome {
    Read,
    Missing,
    // A link, a special file, or a file that cannot be opened.
    NotRegular,
    TooLarge,
};

enum class Links { Followed, Refused };

// The whole file at path, exactly its size at the time of reading, into bytes.
Outcome read(const QString& path, qint64 cap, QByteArray* bytes, Links links);

// A ".config" file directly in the record directory, not a symbolic link; or the same for a
// ".record" file. Compared as text, never resolved.
bool isRecordDescription(const QString& path);
bool isRecordStepFile(const QString& path);

} // namespace ConfinedFile

#endif // TARVIK_CONFINEDFILE_H
