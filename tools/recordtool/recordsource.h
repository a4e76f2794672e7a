// The record a command was given: a description or a step file, and what belongs to it. The tool
// reads a record as a replay would, by the engine's own choice (StepFileChoice): the step file a
// description names by "fileName" only from the description's own folder or the record directory,
// and the step file beside the description (same base name, ".record") when nothing is at
// "fileName", as for a pair copied from another machine.
// A step file given alone takes the description beside it, when there is one, for its name, size
// and settings.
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

// ".config" paths are descriptions, ".record" paths step files; anything else is refused unless
// force is set (then it is read as a step file). False, with the reason in *problem, when the
// description cannot be read or holds no record, or no step file is found.
bool openRecordSource(const QString& path, RecordSource* source, QString* problem, bool force = false);

// The description of the record at path, as a record reader sees it, or the reason it is none.
bool readRecordDescription(const QString& path, QJsonObject* description, QString* problem);

#endif // TARVIK_TOOL_RECORDSOURCE_H
