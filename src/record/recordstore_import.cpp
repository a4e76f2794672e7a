#include "TarvikRecordPlugin_global.h"
#include "record/precondition.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordthread.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

RecordStore::ImportResult failure(RecordStore::ImportResult::Status status)
{
    RecordStore::ImportResult result;
    result.status = status;
    return result;
}

// Copies never overwrite (QFile::copy refuses an existing target), so a name taken between the
// free-name search and the copy fails the import instead of replacing a record.
bool copyInto(const QString& source, const QString& target)
{
    if (QFile::copy(source, target))
        return true;
    qDebug().noquote() << "Can not copy" << source << "to" << target;
    return false;
}

// The step file of a chosen description: the one its "fileName" names when a ".record" file of that
// name lies beside it (a pair this list imported or renamed is tied to a step file of another
// name, such as Game.config with Game(1).record), otherwise the one derived from its own name.
// Only the file name of "fileName" counts: the pair may come from another machine or folder.
QString sourceStepFileOf(const QString& sourceDescription)
{
    // Quietly: a description that cannot be read is reported once, when its copy is read.
    const QString named =
        RecordDescription::read(sourceDescription, QIODevice::Text).document.object().value(keyFileName).toString();
    const QString namedFile = QFileInfo(named).fileName();
    if (!namedFile.isEmpty() && RecordFiles::descriptionOf(namedFile) != namedFile) {
        const QString beside = QFileInfo(sourceDescription).absolutePath() + QLatin1Char('/') + namedFile;
        if (QFileInfo(beside).isFile())
            return beside;
    }
    return RecordFiles::stepFileOf(sourceDescription);
}

} // namespace

namespace RecordStore {

ImportResult importRecord(const QString& sourceDescription)
{
    TARVIK_REFUSE_UNLESS(QFileInfo(sourceDescription).isFile(), "originFile.exists ()",
                         failure(ImportResult::WrongRecordFormat));

    // Only the extension is swapped: a source below ~/.config/ keeps its folders. A chosen file
    // without the ".config" extension would be its own "step file", and one without a base name
    // would become a hidden pair that no listing shows: neither is a record to import.
    const QString sourceStepFile = sourceStepFileOf(sourceDescription);
    const QString base = baseName(sourceDescription);
    if (sourceStepFile == sourceDescription || base.isEmpty() || !QFileInfo(sourceStepFile).isFile()) {
        qDebug().noquote() << "Invalid file format";
        return failure(ImportResult::WrongRecordFormat);
    }

    if (!RecordFiles::ensureRecordDirectory()) {
        qDebug().noquote() << "Record directory unavailable:" << RecordFiles::recordDirectory();
        return failure(ImportResult::StoreFailed);
    }
    // Each file takes its own first free name, so the two may differ in their "(n)".
    const QString description = RecordThread::findBestMatchName(base, QStringLiteral("config"));
    const QString stepFile = RecordThread::findBestMatchName(base, QStringLiteral("record"));

    if (!copyInto(sourceDescription, description))
        return failure(ImportResult::StoreFailed);
    if (!copyInto(sourceStepFile, stepFile)) {
        QFile::remove(description);
        return failure(ImportResult::StoreFailed);
    }

    QJsonObject object = RecordDescription::readObject(description);
    if (object.isEmpty()) {
        // The copies stay: the user chose them, and nothing of another record is at stake.
        qDebug().noquote() << "Json is invalid";
        return failure(ImportResult::JsonParseError);
    }

    object.insert(keyFileName, stepFile);
    if (!RecordFiles::writeDescription(description, object, QJsonDocument::Indented)) {
        // A copy still naming the source's step file would tie a record to a file elsewhere.
        qDebug().noquote() << "Can not write record description:" << description;
        QFile::remove(stepFile);
        QFile::remove(description);
        return failure(ImportResult::StoreFailed);
    }

    ImportResult result;
    result.status = ImportResult::Imported;
    result.record = summaryOf(description, object);
    return result;
}

} // namespace RecordStore
