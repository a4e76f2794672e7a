// Writing a new record file pair with the engine's writers: the step file whole or not at all,
// then the description atomically, under a free name that is never an existing record's.
#ifndef TARVIK_TOOL_NEWRECORD_H
#define TARVIK_TOOL_NEWRECORD_H

#include "record/stepfile.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <vector>

namespace NewRecord {

using Step = StepFile::Step;

// A description with the values a capture first writes, dated now, for durationUs; the caller
// sets name, package, size and instance.
QJsonObject freshDescription(quint32 durationUs);

// The description of a record made from another: every key of original kept, dated now, with the
// new duration; a "displayName" follows the new file's name, as after a rename.
QJsonObject derivedDescription(const QJsonObject& original, quint32 durationUs);

// The base name for a record made from the one at path: its file name without the extension
// and without a "(n)" that an earlier free-name search added.
QString baseNameFrom(const QString& path);

// Writes steps and description ("fileName" set here) as "<directory><baseName>.record" and
// ".config", or the first free "(n)" variant; directory must end with "/" and is created when
// missing. Returns the description path, or an empty string with the reason in *problem; then
// nothing is left behind.
QString write(const QString& directory, const QString& baseName, const std::vector<Step>& steps,
              QJsonObject description, QString* problem);

} // namespace NewRecord

#endif // TARVIK_TOOL_NEWRECORD_H
