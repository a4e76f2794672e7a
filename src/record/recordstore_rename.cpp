#include "TarvikRecordPlugin_global.h"
#include "record/logging.h"
#include "record/precondition.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/killseam.h"
#include "record/recordthread.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

using RecordStore::RenameResult;

RenameResult withStatus(RenameResult::Status status)
{
    RenameResult result;
    result.status = status;
    return result;
}

// A typed name becomes part of a path in the record directory and must stay a single file name
// there. A leading "." would also leave the record without a base name, hidden from the listing.
bool isPlainFileName(const QString& name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0))
        && name != QLatin1String(".") && name != QLatin1String("..") && !name.startsWith(QLatin1Char('.'));
}

bool isPresent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isFileOrLink(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() || info.isSymLink();
}

// A second name for the file, never replacing one that exists. Where the file system has no hard
// links, a copy serves the same way.
bool linkFile(const QString& from, const QString& to)
{
    if (RecordFiles::linkOrCopy(from, to))
        return true;
    qCDebug(lcRecord).noquote() << "Can not rename" << from << "to" << to;
    return false;
}

// What a rename works from: the description as read, and the step file that moves with it.
struct RenameSource {
    bool readable = false;
    QJsonObject description;
    QString stepFile;
    // "fileName" names an existing file outside the record directory: it is not ours to move and
    // the record keeps pointing at it.
    bool keepsForeignStepFile = false;
    // Another description ties the same step file (a description copied over this one, say):
    // moving it would take it from that record, so it stays and this record keeps pointing at it.
    bool keepsSharedStepFile = false;
};

RenameSource renameSourceOf(const QString& descriptionPath)
{
    RenameSource source;
    source.description = RecordDescription::readObject(descriptionPath);
    source.readable = !source.description.isEmpty();
    if (source.readable) {
        source.stepFile = RecordStore::tiedStepFile(descriptionPath, source.description);
        const QFileInfo named(source.description.value(keyFileName).toString());
        source.keepsForeignStepFile = source.stepFile.isEmpty() && named.isAbsolute() && named.isFile();
    } else {
        source.stepFile = RecordFiles::stepFileOf(descriptionPath);
    }
    // Only a step file that is there moves; a directory of that name is nobody's step file.
    if (!QFileInfo(source.stepFile).isFile())
        source.stepFile.clear();
    if (!source.stepFile.isEmpty() && RecordStore::isTiedByAnother(source.stepFile, descriptionPath)) {
        qCDebug(lcRecord).noquote() << "Step file kept, another record ties it too:" << source.stepFile;
        source.stepFile.clear();
        source.keepsSharedStepFile = source.readable;
    }
    return source;
}

} // namespace

namespace RecordStore {

RenameResult renameRecord(const QString& descriptionPath, const QString& typedName)
{
    const QString name = typedName.trimmed();
    if (typedName == baseName(descriptionPath) || name.isEmpty())
        return withStatus(RenameResult::Unchanged);
    if (!isPlainFileName(name)) {
        qCDebug(lcRecord).noquote() << "Record name refused, it is no file name:" << typedName;
        return withStatus(RenameResult::InvalidName);
    }
    TARVIK_REFUSE_UNLESS(isDescriptionPath(descriptionPath), "description inside the record directory",
                         withStatus(RenameResult::Failed));
    if (!QFileInfo(descriptionPath).isFile()) {
        qCDebug(lcRecord).noquote() << "Record description missing:" << descriptionPath;
        return withStatus(RenameResult::Failed);
    }

    const QString directory = RecordFiles::recordDirectory();
    if (QFileInfo::exists(directory + name + QStringLiteral(".config"))) {
        qCDebug(lcRecord).noquote() << "Duplicated record name:" << name;
        return withStatus(RenameResult::Duplicate);
    }
    const QString newDescription = RecordThread::findBestMatchName(name, QStringLiteral("config"));
    const QString newStepFile = RecordFiles::stepFileOf(newDescription);
    const RenameSource source = renameSourceOf(descriptionPath);

    // A step file under the new name belongs to some other record (or to none): taking it over
    // would tie this record to foreign steps, and moving onto it would destroy them.
    const bool stepFileMoves = !source.stepFile.isEmpty() && source.stepFile != newStepFile;
    if (isPresent(newStepFile) && source.stepFile != newStepFile) {
        if (isFileOrLink(newStepFile)) {
            qCDebug(lcRecord).noquote() << "Duplicated record name, a step file has it:" << newStepFile;
            return withStatus(RenameResult::Duplicate);
        }
        if (!stepFileMoves) {
            qCDebug(lcRecord).noquote() << "Something is in the way of the new step file:" << newStepFile;
            return withStatus(RenameResult::Failed);
        }
        // Otherwise the move below fails on it and everything is undone.
    }

    // Crash-safe order: the new names are made beside the old ones, the new description is written
    // whole, and only then do the old names go. A kill at any point leaves a listed, playable
    // record (for a moment two of them, or an extra, unlisted name of the step file).
    if (stepFileMoves && !linkFile(source.stepFile, newStepFile))
        return withStatus(RenameResult::Failed);
    KillSeam::reached("rename-step-file-linked");

    QJsonObject description = source.description;
    bool written = false;
    if (source.readable) {
        description.insert(keyDisplayName, baseName(newDescription));
        if (!source.keepsForeignStepFile && !source.keepsSharedStepFile)
            description.insert(keyFileName, newStepFile);
        // Create-only: a description that took the free name meanwhile is never replaced.
        written = RecordFiles::writeNewFileAtomically(newDescription,
                                                      QJsonDocument(description).toJson(QJsonDocument::Compact));
    } else {
        // Unreadable: it keeps its bytes under the new name.
        written = linkFile(descriptionPath, newDescription);
    }
    if (!written) {
        qCDebug(lcRecord).noquote() << "Can not write record description:" << newDescription;
        // Nobody names the new step file name yet.
        if (stepFileMoves)
            QFile::remove(newStepFile);
        return withStatus(RenameResult::Failed);
    }
    KillSeam::reached("rename-description-written");

    if (!QFile::remove(descriptionPath)) {
        qCDebug(lcRecord).noquote() << "Can not remove record description:" << descriptionPath;
        QFile::remove(newDescription);
        if (stepFileMoves)
            QFile::remove(newStepFile);
        return withStatus(RenameResult::Failed);
    }
    KillSeam::reached("rename-old-description-removed");
    if (stepFileMoves)
        QFile::remove(source.stepFile);

    RenameResult result = withStatus(RenameResult::Renamed);
    result.descriptionPath = newDescription;
    result.stepFilePath = description.value(keyFileName).toString();
    if (!source.readable)
        result.stepFilePath = stepFileMoves ? newStepFile : QString();
    result.baseName = baseName(newDescription);
    result.packageName = description.value(keyPackageName).toString();
    result.tarvikId = description.value(keyTarvikId).toInt();
    return result;
}

} // namespace RecordStore
