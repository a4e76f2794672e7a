#include "TarvikRecordPlugin_global.h"
#include "record/confinedfile.h"
#include "record/killseam.h"
#include "record/logging.h"
#include "record/precondition.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordthread.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonParseError>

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
    qCDebug(lcRecord).noquote() << "Can not copy" << source << "to" << target;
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

// The record data of the chosen description, with the list's log lines for what it is not.
QJsonObject parsedObject(const QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        qCDebug(lcRecord).noquote() << "Read file exception";
        return QJsonObject();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qCDebug(lcRecord).noquote() << QStringLiteral("Parse json exception: %1").arg(error.errorString());
        return QJsonObject();
    }
    return document.object();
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
        qCDebug(lcRecord).noquote() << "Invalid file format";
        return failure(ImportResult::WrongRecordFormat);
    }

    if (!RecordFiles::ensureRecordDirectory()) {
        qCDebug(lcRecord).noquote() << "Record directory unavailable:" << RecordFiles::recordDirectory();
        return failure(ImportResult::StoreFailed);
    }
    QByteArray sourceBytes;
    if (ConfinedFile::read(sourceDescription, ConfinedFile::largestDescription, &sourceBytes, ConfinedFile::Links::Followed)
        != ConfinedFile::Outcome::Read) {
        qCDebug(lcRecord).noquote() << "Invalid file format";
        return failure(ImportResult::WrongRecordFormat);
    }
    // Each file takes its own first free name, so the two may differ in their "(n)".
    const QString description = RecordThread::findBestMatchName(base, QStringLiteral("config"));
    const QString stepFile = RecordThread::findBestMatchName(base, QStringLiteral("record"));

    // The step file first, then the description in one atomic write that already names the copy:
    // a kill at any point never leaves a description tied to the source's step file.
    if (!copyInto(sourceStepFile, stepFile))
        return failure(ImportResult::StoreFailed);
    KillSeam::reached("import-step-file-copied");

    QJsonObject object = parsedObject(sourceBytes);
    if (object.isEmpty()) {
        // The copies stay: the user chose them, and nothing of another record is at stake.
        qCDebug(lcRecord).noquote() << "Json is invalid";
        if (!RecordFiles::writeFileAtomically(description, sourceBytes)) {
            QFile::remove(stepFile);
            return failure(ImportResult::StoreFailed);
        }
        return failure(ImportResult::JsonParseError);
    }

    object.insert(keyFileName, stepFile);
    if (!RecordFiles::writeDescription(description, object, QJsonDocument::Indented)) {
        qCDebug(lcRecord).noquote() << "Can not write record description:" << description;
        QFile::remove(stepFile);
        return failure(ImportResult::StoreFailed);
    }

    ImportResult result;
    result.status = ImportResult::Imported;
    result.record = summaryOf(description, object);
    return result;
}

} // namespace RecordStore
