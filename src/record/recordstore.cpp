/*
 * Decides from path text which files count as a record's description or step file, and turns
 * description JSON into the summary that scans and imports hand out. Both path tests first require
 * a direct child of the record directory, then look at the extension. A "fileName" pointing
 * elsewhere comes back empty from tiedStepFile, while summaryOf copies it unchecked.
 */
#include "record/recordstore.h"

#include "TarvikRecordPlugin_global.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace RecordStore {

QString baseName(const QString& path)
{
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    // Cut at the first dot: "/d/Game.v2.config" gives "Game" and ".config" gives an empty name.
    // Without a dot indexOf returns -1, and left(-1) keeps the whole name.
    return fileName.left(fileName.indexOf(QLatin1Char('.')));
}

bool liesInRecordDirectory(const QString& path)
{
    // Compared as text, never resolved: "dir/link/../x" is refused rather than guessed at, since the
    // kernel would follow the link before going up.
    const QString directory = RecordFiles::recordDirectory();
    if (directory.isEmpty() || !QDir::isAbsolutePath(path) || QDir::cleanPath(path) != path)
        return false;
    if (!path.startsWith(directory) || path.size() == directory.size())
        return false;
    // A further slash after the directory prefix would mean a subfolder.
    return path.indexOf(QLatin1Char('/'), directory.size()) < 0;
}

bool isDescriptionPath(const QString& path)
{
    // stepFileOf returns a path without the ".config" extension unchanged, so a difference proves
    // the extension.
    return liesInRecordDirectory(path) && RecordFiles::stepFileOf(path) != path;
}

bool isStepFilePath(const QString& path)
{
    return liesInRecordDirectory(path) && RecordFiles::descriptionOf(path) != path;
}

QString RecordSummary::shownName() const
{
    return displayName.isEmpty() ? name : displayName;
}

// Missing or mistyped keys read as 0 or empty. The scan later replaces stepFilePath with the step
// file it chose.
RecordSummary summaryOf(const QString& descriptionPath, const QJsonObject& description)
{
    RecordSummary summary;
    summary.descriptionPath = descriptionPath;
    summary.dateTime = description.value(keyDataTime).toString();
    summary.width = description.value(keyWidth).toInt();
    summary.height = description.value(keyHeight).toInt();
    summary.name = description.value(keyName).toString();
    summary.displayName = description.value(keyDisplayName).toString();
    summary.packageName = description.value(keyPackageName).toString();
    summary.tarvikId = description.value(keyTarvikId).toInt();
    summary.stepFilePath = description.value(keyFileName).toString();
    return summary;
}

QString tiedStepFile(const QJsonObject& description)
{
    const QString stepFile = description.value(keyFileName).toString();
    return isStepFilePath(stepFile) ? stepFile : QString();
}

} // namespace RecordStore
