/*
 * Resolves the path a command was given to a step file and, where there is one, its description.
 * The extension picks the route. A description has to be readable and leads to its step file
 * through StepFileChoice, while a step file stands on its own and merely borrows the description
 * beside it. The same broken description is therefore an error on the first route and passed over
 * on the second.
 */
#include "recordtool/recordsource.h"

#include "TarvikRecordPlugin_global.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/stepfilechoice.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

// Something is at path, a dangling or any other symbolic link included.
bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one. Counting the link itself lets the
    // later open report a link instead of a missing file.
    return info.exists() || info.isSymLink();
}

const QLatin1String stepExtension(".record");
const QLatin1String descriptionExtension(".config");


} // namespace

quint32 RecordSource::durationUs() const
{
    // A negative value wraps in the cast: -1 becomes 4294967295. A missing key gives 0.
    return quint32(description.value(keyDuration).toInt());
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
    // The link test only picks the wording; the read has failed by then.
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
    // Valid JSON is not enough: an array or an empty object parses well but holds no keys to work
    // with.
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
    // Made absolute without resolving links, so a link is still seen as one by the checks that
    // follow.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The comparison is case-sensitive, and it comes before force is looked at: a ".config" path
    // is read as a description even with force.
    if (absolute.endsWith(descriptionExtension)) {
        if (!readRecordDescription(absolute, &source->description, problem))
            return false;
        source->descriptionPath = absolute;
        // The replay's own choice, so the tool reads what a replay would play.
        const StepFileChoice::Choice choice = StepFileChoice::choose(absolute, source->description);
        // The description is already stored in *source at this point, so a caller must go by the
        // return value, not by what *source holds.
        if (!choice.found()) {
            *problem = choice.explanation();
            return false;
        }
        source->stepFilePath = choice.path;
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
    // Read into a local object first, so a description that fails to read leaves hasDescription()
    // false. The path comparison keeps a file from being taken as its own description.
    if (beside != absolute && readRecordDescription(beside, &description, &ignored)) {
        source->descriptionPath = beside;
        source->description = description;
    }
    return true;
}
