// The record a command was given: a description or a step file, and what belongs to it. A
// description names its step file by "fileName"; a pair copied elsewhere still names the old
// place, so the step file beside the description stands in when the named one is gone. A step file
// given alone takes the description beside it, when there is one, for its name, size and settings.
#ifndef TARVIK_TOOL_RECORDSOURCE_H
#define TARVIK_TOOL_RECORDSOURCE_H

#include <QtCore/QJsonObject>
#include <QtCore/QString>

struct RecordSource {
    // Empty when a step file was given and no description lies beside it.
    QString descriptionPath;
    QJsonObject description;
    QString stepFilePath;
    // Said on stderr when not empty: which step file stands in for the one "fileName" names.
    QString note;

    bool hasDescription() const { return !descriptionPath.isEmpty(); }
    // "duration" as the replay takes it, modulo 2^32; 0 without a description.
    quint32 durationUs() const;
};

// ".config" paths are descriptions, anything else a step file. False, with the reason in
// *problem, when the description cannot be read or holds no record, or no step file is found.
bool openRecordSource(const QString& path, RecordSource* source, QString* problem);

// The description of the record at path, as a record reader sees it, or the reason it is none.
bool readRecordDescription(const QString& path, QJsonObject* description, QString* problem);

#endif // TARVIK_TOOL_RECORDSOURCE_H
