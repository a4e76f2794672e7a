#include "TarvikRecordPlugin_global.h"
#include "record/precondition.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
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

bool moveFile(const QString& from, const QString& to)
{
    if (QFile::rename(from, to))
        return true;
    qDebug().noquote() << "Can not rename" << from << "to" << to;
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

bool isTiedByAnother(const QString& stepFile, const QString& descriptionPath)
{
    const QString directory = RecordFiles::recordDirectory();
    const QStringList names = QDir(directory).entryList({QStringLiteral("*.config")}, QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString other = directory + name;
        if (other == descriptionPath)
            continue;
        const RecordDescription::ReadOutcome outcome = RecordDescription::readRecord(other, QIODevice::Text);
        if (outcome.failure == RecordDescription::ReadOutcome::None
            && RecordStore::tiedStepFile(outcome.document.object()) == stepFile)
            return true;
    }
    return false;
}

RenameSource renameSourceOf(const QString& descriptionPath)
{
    RenameSource source;
    source.description = RecordDescription::readObject(descriptionPath);
    source.readable = !source.description.isEmpty();
    if (source.readable) {
        source.stepFile = RecordStore::tiedStepFile(source.description);
        const QFileInfo named(source.description.value(keyFileName).toString());
        source.keepsForeignStepFile = source.stepFile.isEmpty() && named.isAbsolute() && named.isFile();
    } else {
        source.stepFile = RecordFiles::stepFileOf(descriptionPath);
    }
    // Only a step file that is there moves; a directory of that name is nobody's step file.
    if (!QFileInfo(source.stepFile).isFile())
        source.stepFile.clear();
    if (!source.stepFile.isEmpty() && isTiedByAnother(source.stepFile, descriptionPath)) {
        qDebug().noquote() << "Step file kept, another record ties it too:" << source.stepFile;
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
        qDebug().noquote() << "Record name refused, it is no file name:" << typedName;
        return withStatus(RenameResult::InvalidName);
    }
    TARVIK_REFUSE_UNLESS(isDescriptionPath(descriptionPath), "description inside the record directory",
                         withStatus(RenameResult::Failed));
    if (!QFileInfo(descriptionPath).isFile()) {
        qDebug().noquote() << "Record description missing:" << descriptionPath;
        return withStatus(RenameResult::Failed);
    }

    const QString directory = RecordFiles::recordDirectory();
    if (QFileInfo::exists(directory + name + QStringLiteral(".config"))) {
        qDebug().noquote() << "Duplicated record name:" << name;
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
            qDebug().noquote() << "Duplicated record name, a step file has it:" << newStepFile;
            return withStatus(RenameResult::Duplicate);
        }
        if (!stepFileMoves) {
            qDebug().noquote() << "Something is in the way of the new step file:" << newStepFile;
            return withStatus(RenameResult::Failed);
        }
        // Otherwise the move below fails on it and everything is undone.
    }

    if (!moveFile(descriptionPath, newDescription))
        return withStatus(RenameResult::Failed);
    if (stepFileMoves && !moveFile(source.stepFile, newStepFile)) {
        moveFile(newDescription, descriptionPath);
        return withStatus(RenameResult::Failed);
    }

    QJsonObject description = source.description;
    if (source.readable) {
        description.insert(keyDisplayName, baseName(newDescription));
        if (!source.keepsForeignStepFile && !source.keepsSharedStepFile)
            description.insert(keyFileName, newStepFile);
        if (!RecordFiles::writeDescription(newDescription, description, QJsonDocument::Compact)) {
            qDebug().noquote() << "Can not write record description:" << newDescription;
            if (stepFileMoves)
                moveFile(newStepFile, source.stepFile);
            moveFile(newDescription, descriptionPath);
            return withStatus(RenameResult::Failed);
        }
    }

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
