#include "record/precondition.h"
#include "record/logging.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordsummarycache.h"
#include "record/stepfilesweep.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

namespace {

bool isPresent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Only files and links are removed; a directory of that name is nobody's step file.
bool isRemovable(const QString& path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.isFile();
}

// The step file that goes with the description. Read before the description is removed, since
// only the description knows it.
QString stepFileToRemove(const QString& descriptionPath, const QString& listedStepFile)
{
    const QString listed = RecordStore::isStepFilePath(listedStepFile) ? listedStepFile : QString();
    if (!isPresent(descriptionPath))
        return listed;

    const QJsonObject description = RecordDescription::readObject(descriptionPath);
    if (!description.isEmpty()) {
        const QString tied = RecordStore::tiedStepFile(descriptionPath, description);
        if (tied.isEmpty())
            qCDebug(lcRecord).noquote() << "Record description names no step file of the record directory:"
                                        << descriptionPath;
        return tied;
    }
    // Unreadable: what the list read when it showed the record, else the name's own step file.
    return listed.isEmpty() ? RecordFiles::stepFileOf(descriptionPath) : listed;
}

// A description kept by the scan's cache that names stepFile and is still the file it read: the
// step file is certainly named. Nothing is read, whatever the number of records.
bool isSurelyNamedByAnother(const QString& stepFile, const QString& exceptDescription)
{
    const QString directory = RecordFiles::recordDirectory();
    for (const QString& name : RecordSummaryCache::instance().namersOf(stepFile)) {
        FileIdentity kept;
        struct stat status;
        if (directory + name == exceptDescription || !RecordSummaryCache::instance().identityOf(name, &kept))
            continue;
        if (::lstat(QFile::encodeName(directory + name).constData(), &status) == 0 && S_ISREG(status.st_mode)
            && quint64(status.st_ino) == kept.inode && quint64(status.st_dev) == kept.device)
            return true;
    }
    return false;
}

} // namespace

namespace RecordStore {

RemoveResult removeRecord(const QString& descriptionPath, const QString& listedStepFile)
{
    RemoveResult result;
    if (!QFileInfo(RecordFiles::recordDirectory()).isDir()) {
        result.status = RemoveResult::NoRecordDirectory;
        return result;
    }
    TARVIK_REFUSE_UNLESS(isDescriptionPath(descriptionPath), "description inside the record directory", result);

    const bool wentAlready = !isPresent(descriptionPath);
    const QString stepFile = stepFileToRemove(descriptionPath, listedStepFile);

    if (isRemovable(descriptionPath))
        QFile::remove(descriptionPath);
    if (isPresent(descriptionPath)) {
        // The step file stays with a description that stays.
        qCDebug(lcRecord).noquote() << "Can not delete record description:" << descriptionPath;
        result.status = RemoveResult::Failed;
        return result;
    }
    result.status = RemoveResult::Removed;

    qCDebug(lcRecord).noquote() << "Delete data file";
    const bool removable = !stepFile.isEmpty() && isRemovable(stepFile);
    const Tie tie = !removable ? Tie::None
        : wentAlready          ? (isSurelyNamedByAnother(stepFile, descriptionPath) ? Tie::Named : Tie::MayBeNamed)
                               : tieOf(stepFile, descriptionPath);
    if (tie == Tie::Named) {
        // A copy of the description (made in a file manager, say) still plays these steps.
        qCDebug(lcRecord).noquote() << "Step file kept, another record ties it too:" << stepFile;
    } else if (tie == Tie::MayBeNamed) {
        // The description may only have moved: the scans that follow decide.
        qCDebug(lcRecord).noquote() << "Step file kept until the record directory has settled:" << stepFile;
        StepFileSweep::instance().doubt(stepFile);
        result.doubtedStepFile = stepFile;
    } else if (removable) {
        if (QFile::remove(stepFile))
            result.removedStepFile = stepFile;
        else
            qCDebug(lcRecord).noquote() << "Can not delete step file:" << stepFile;
    }
    qCDebug(lcRecord).noquote() << "Delete data ok!";
    return result;
}

} // namespace RecordStore
