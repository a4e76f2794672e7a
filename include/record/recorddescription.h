// Reading a record description the way the record list does, with the list's log lines, so the
// scan, import, rename and the replay runs all judge a description file alike.
#ifndef TARVIK_RECORDDESCRIPTION_H
#define TARVIK_RECORDDESCRIPTION_H

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QString>

namespace RecordDescription {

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
