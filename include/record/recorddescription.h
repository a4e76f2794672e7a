// Reading record descriptions. One reader does the file work and says how it failed; the record
// list, the replay and the settings panel each turn that into their own log lines, so every
// caller judges a description file alike while keeping what it reports.
#ifndef TARVIK_RECORDDESCRIPTION_H
#define TARVIK_RECORDDESCRIPTION_H

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace RecordDescription {

// What reading one description file gave.
struct ReadOutcome {
    enum Failure {
        None,
        // No file at the path.
        Missing,
        // Something is there but cannot be read as a file: no regular file (a FIFO would block
        // the reader), or it cannot be opened.
        NotReadable,
        // The file holds no bytes.
        Empty,
        // The bytes are not JSON; parseError holds Qt's reason.
        NotJson,
    };
    Failure failure = Missing;
    // Null unless failure is None. A document that parsed is handed back as it is: it may hold
    // an array or an empty object, the caller judges that.
    QJsonDocument document;
    QString parseError;
};

// Reads and parses the file at path: a regular file (no link, FIFO or device), never more than
// its size. mode Text reads "\r\n" as "\n": the list and the panel read in text mode, the replay
// does not. Writes no log line.
ReadOutcome read(const QString& path, QIODevice::OpenMode mode = QIODevice::NotOpen);

// The same for a description of the record directory only: any other path, or one through a
// symbolic link, is NotReadable (with a log line). The settings panel, which rewrites what it
// reads, reads so; the replay plays the description the host names wherever it lies (read()).
ReadOutcome readRecord(const QString& path, QIODevice::OpenMode mode = QIODevice::NotOpen);

// The list's readers, with its log lines.

// The whole file, read in text mode. Empty when no file is at path (logged as
// "Can not access this file!") or when it is no regular file or cannot be opened (not logged here).
QByteArray readBytes(const QString& path);

// The parsed file. A null document when the file is missing, unreadable or empty
// ("Read file exception") or is not JSON ("Parse json exception: <Qt's reason>"). A document that
// parsed is handed back as it is: it may hold an array or an empty object, the caller judges that.
QJsonDocument readDocument(const QString& path);

// The record data of a description: its object, or an empty object when the file cannot be read
// or holds no object. An empty object is no record.
QJsonObject readObject(const QString& path);

} // namespace RecordDescription

#endif // TARVIK_RECORDDESCRIPTION_H
