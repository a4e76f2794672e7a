#include "recordtool/recordsource.h"

#include "TarvikRecordPlugin_global.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

// Something is at path, a dangling or any other symbolic link included.
bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

const QLatin1String stepExtension(".record");
const QLatin1String descriptionExtension(".config");

QString shown(const QString& named)
{
    return named.isEmpty() ? QStringLiteral("empty") : named;
}

} // namespace

quint32 RecordSource::durationUs() const
{
    return quint32(description.value(keyDuration).toInt());
}

StepFileChoice chooseStepFile(const QString& descriptionPath, const QJsonObject& description)
{
    StepFileChoice choice;
    const QString named = description.value(keyFileName).toString();
    const QString folder = QDir::cleanPath(QFileInfo(descriptionPath).absolutePath());
    const QString beside = RecordFiles::stepFileOf(descriptionPath);
    // Only the folder is compared, as text or as the folder it resolves to (the user may have
    // named the description through a linked folder, the capture wrote the real one); the file
    // itself is opened later without following a link. A relative "fileName" ties nothing: the
    // record list skips it, and read from here it would name a file below the current folder.
    const QFileInfo namedInfo(named);
    const QString namedFolder = namedInfo.absolutePath();
    const bool sameFolder = namedFolder == folder
        || (!QFileInfo(folder).canonicalFilePath().isEmpty()
            && QFileInfo(namedFolder).canonicalFilePath() == QFileInfo(folder).canonicalFilePath());
    const bool namedInFolder = namedInfo.isAbsolute() && QDir::cleanPath(named) == named && sameFolder
        && named.endsWith(stepExtension) && namedInfo.fileName().size() > stepExtension.size();
    if (namedInFolder && entryExists(named)) {
        choice.outcome = StepFileChoice::Named;
        choice.path = named;
        return choice;
    }
    // A file elsewhere is not read even when it exists: a description may name any file, a FIFO or
    // /proc/self/pagemap as well.
    const bool namedElsewhere = !namedInFolder && namedInfo.isAbsolute() && entryExists(named);
    const QString why = namedElsewhere
        ? QStringLiteral("\"fileName\" names %1, which is no step file of the description's folder and which "
                         "a replay does not read")
              .arg(named)
        : QStringLiteral("\"fileName\" names no step file (%1)").arg(shown(named));
    if (beside != descriptionPath && entryExists(beside)) {
        choice.outcome = StepFileChoice::Beside;
        choice.path = beside;
        choice.note = QStringLiteral("%1: reading %2 beside it instead").arg(why, beside);
        return choice;
    }
    choice.problem = namedElsewhere ? QStringLiteral("%1, and no step file lies beside it").arg(why)
                                    : QStringLiteral("its step file is missing: \"fileName\" is %1").arg(shown(named));
    return choice;
}

bool readRecordDescription(const QString& path, QJsonObject* description, QString* problem)
{
    const RecordDescription::ReadOutcome outcome = RecordDescription::read(path);
    switch (outcome.failure) {
    case RecordDescription::ReadOutcome::None:
        break;
    case RecordDescription::ReadOutcome::Missing:
        *problem = QStringLiteral("no such file");
        return false;
    case RecordDescription::ReadOutcome::NotReadable:
        *problem = QFileInfo(path).isSymLink()
            ? QStringLiteral("is a symbolic link: a replay reads no description through a link")
            : QStringLiteral("cannot be read (no regular file, larger than a record can be, or no permission)");
        return false;
    case RecordDescription::ReadOutcome::Empty:
        *problem = QStringLiteral("the description is empty");
        return false;
    case RecordDescription::ReadOutcome::NotJson:
        *problem = QStringLiteral("the description is not JSON: %1").arg(outcome.parseError);
        return false;
    }
    if (!outcome.document.isObject() || outcome.document.object().isEmpty()) {
        *problem = QStringLiteral("the description holds no record (not a JSON object with keys)");
        return false;
    }
    *description = outcome.document.object();
    return true;
}

bool openRecordSource(const QString& path, RecordSource* source, QString* problem, bool force)
{
    *source = RecordSource();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute.endsWith(descriptionExtension)) {
        if (!readRecordDescription(absolute, &source->description, problem))
            return false;
        source->descriptionPath = absolute;
        const StepFileChoice choice = chooseStepFile(absolute, source->description);
        if (choice.outcome == StepFileChoice::None) {
            *problem = choice.problem;
            return false;
        }
        source->stepFilePath = choice.path;
        source->note = choice.note;
        return true;
    }

    if (!entryExists(absolute)) {
        *problem = QStringLiteral("no such file");
        return false;
    }
    if (QFileInfo(absolute).isDir()) {
        *problem = QStringLiteral("is a directory, not a regular file");
        return false;
    }
    if (!force && !absolute.endsWith(stepExtension)) {
        *problem = QStringLiteral("is neither a record description (.config) nor a step file (.record) "
                                  "(--force reads it as a step file)");
        return false;
    }
    // Whether it is a file a replay reads is told when it is opened.
    source->stepFilePath = absolute;
    const QString beside = RecordFiles::descriptionOf(absolute);
    QJsonObject description;
    QString ignored;
    if (beside != absolute && readRecordDescription(beside, &description, &ignored)) {
        source->descriptionPath = beside;
        source->description = description;
    }
    return true;
}
