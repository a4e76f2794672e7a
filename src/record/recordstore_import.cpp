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

// The keys without which an imported record is no record: the app it belongs to, without which the
// list shows it for no app. Every other key reads as 0 or empty, as it always has.
const QStringList& requiredKeys()
{
    static const QStringList keys{keyPackageName};
    return keys;
}

RecordStore::ImportResult refusal(RecordStore::ImportResult::Status status, const QString& problem)
{
    qCDebug(lcRecord).noquote() << "Import refused:" << problem;
    RecordStore::ImportResult result = failure(status);
    result.problem = problem;
    return result;
}

// The record data of the chosen description, with the list's log lines for what it is not; empty
// with the reason in *problem when it is no record.
QJsonObject recordObject(const QString& sourceDescription, const QByteArray& bytes, QString* problem)
{
    if (bytes.isEmpty()) {
        qCDebug(lcRecord).noquote() << "Read file exception";
        qCDebug(lcRecord).noquote() << "Json is invalid";
        *problem = QStringLiteral("The record description is empty: %1").arg(sourceDescription);
        return QJsonObject();
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        qCDebug(lcRecord).noquote() << QStringLiteral("Parse json exception: %1").arg(error.errorString());
        qCDebug(lcRecord).noquote() << "Json is invalid";
        *problem = QStringLiteral("The record description is not JSON (%1): %2")
                       .arg(error.errorString(), sourceDescription);
        return QJsonObject();
    }
    const QJsonObject object = document.object();
    if (object.isEmpty()) {
        qCDebug(lcRecord).noquote() << "Json is invalid";
        *problem = QStringLiteral("The record description holds no record data (no JSON object with keys): %1")
                       .arg(sourceDescription);
        return QJsonObject();
    }
    for (const QString& key : requiredKeys()) {
        if (!object.contains(key)) {
            *problem = QStringLiteral("The record description lacks the key \"%1\": %2").arg(key, sourceDescription);
            return QJsonObject();
        }
    }
    return object;
}

// A step file is there: a regular file. What it holds is judged where it is read, as for every
// record.
bool isStepFile(const QString& stepFile, QString* problem)
{
    const QFileInfo info(stepFile);
    if (!info.exists()) {
        *problem = QStringLiteral("No step file beside the record description: %1 is missing").arg(stepFile);
        return false;
    }
    if (!info.isFile()) {
        *problem = QStringLiteral("No step file beside the record description: %1 is no regular file").arg(stepFile);
        return false;
    }
    return true;
}

// The store's own failures have their log lines where they happen.
RecordStore::ImportResult storeFailure(const QString& problem)
{
    RecordStore::ImportResult result = failure(RecordStore::ImportResult::StoreFailed);
    result.problem = problem;
    return result;
}

} // namespace

namespace RecordStore {

// Everything is checked before anything reaches the record directory: a refused import leaves it
// exactly as it was.
ImportResult importRecord(const QString& sourceDescription)
{
    TARVIK_REFUSE_UNLESS(QFileInfo(sourceDescription).isFile(), "originFile.exists ()",
                         failure(ImportResult::WrongRecordFormat));

    // Only the extension is swapped: a source below ~/.config/ keeps its folders. A chosen file
    // without the ".config" extension would be its own "step file", and one without a base name
    // would become a hidden pair that no listing shows: neither is a record to import.
    const QString base = baseName(sourceDescription);
    if (RecordFiles::stepFileOf(sourceDescription) == sourceDescription || base.isEmpty()) {
        qCDebug(lcRecord).noquote() << "Invalid file format";
        return refusal(ImportResult::WrongRecordFormat,
                       QStringLiteral("No record description (a named \".config\" file): %1").arg(sourceDescription));
    }

    QByteArray sourceBytes;
    switch (ConfinedFile::read(sourceDescription, ConfinedFile::largestDescription, &sourceBytes,
                               ConfinedFile::Links::Followed)) {
    case ConfinedFile::Outcome::Read:
        break;
    case ConfinedFile::Outcome::TooLarge:
        return refusal(
            ImportResult::JsonParseError,
            QStringLiteral("The record description is larger than a description can be: %1").arg(sourceDescription));
    case ConfinedFile::Outcome::Missing:
    case ConfinedFile::Outcome::NotRegular:
        return refusal(ImportResult::JsonParseError,
                       QStringLiteral("The record description cannot be read: %1").arg(sourceDescription));
    }
    QString problem;
    QJsonObject object = recordObject(sourceDescription, sourceBytes, &problem);
    if (object.isEmpty())
        return refusal(ImportResult::JsonParseError, problem);

    const QString sourceStepFile = sourceStepFileOf(sourceDescription);
    if (!isStepFile(sourceStepFile, &problem)) {
        qCDebug(lcRecord).noquote() << "Invalid file format";
        return refusal(ImportResult::WrongRecordFormat, problem);
    }

    if (!RecordFiles::ensureRecordDirectory()) {
        qCDebug(lcRecord).noquote() << "Record directory unavailable:" << RecordFiles::recordDirectory();
        return storeFailure(
            QStringLiteral("The record directory cannot be used: %1").arg(RecordFiles::recordDirectory()));
    }
    // Each file takes its own first free name, so the two may differ in their "(n)".
    const QString description = RecordThread::findBestMatchName(base, QStringLiteral("config"));
    const QString stepFile = RecordThread::findBestMatchName(base, QStringLiteral("record"));

    // The step file first, then the description in one atomic write that already names the copy:
    // a kill at any point never leaves a description tied to the source's step file.
    if (!copyInto(sourceStepFile, stepFile))
        return storeFailure(QStringLiteral("The step file cannot be copied: %1").arg(sourceStepFile));
    KillSeam::reached("import-step-file-copied");

    object.insert(keyFileName, stepFile);
    if (!RecordFiles::writeDescription(description, object, QJsonDocument::Indented)) {
        qCDebug(lcRecord).noquote() << "Can not write record description:" << description;
        QFile::remove(stepFile);
        return storeFailure(QStringLiteral("The record description cannot be written: %1").arg(description));
    }

    ImportResult result;
    result.status = ImportResult::Imported;
    result.record = summaryOf(description, object);
    return result;
}

} // namespace RecordStore
