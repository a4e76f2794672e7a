/*
 * Checks a record pair and collects what is wrong as errors and warnings. checkRecord() works out
 * which file the path names, reads the description, passes it to checkDescription() and sends the
 * step file to checkSteps(), which streams it through StepChecks. Findings add up, so that one
 * problem does not hide the next. A path that cannot be checked at all sets readable to false with
 * a reason instead.
 */
#include "recordtool/recordcheck.h"

#include "TarvikRecordPlugin_global.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/stepfilechoice.h"
#include "recordtool/labels.h"
#include "recordtool/linewriter.h"
#include "recordtool/recordsource.h"
#include "recordtool/stepsummary.h"
#include "recordtool/stepstream.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

#include <linux/input-event-codes.h>

#include <cmath>
#include <limits>

namespace {

// JSON has one type for numbers: Number takes any of them, Integer only whole ones within qint32.
enum class JsonKind {
    String,
    Integer,
    Boolean,
    Number
};

// A missing key is an error only if required, but an optional key that is present must still have
// the right kind.
struct FormatKey {
    QString key;
    JsonKind kind;
    bool required;
};

const QVector<FormatKey>& formatKeys()
{
    // Findings about keys come out in the order of this table.
    static const QVector<FormatKey> keys = {
        {keyFileName, JsonKind::String, true},     {keyDataTime, JsonKind::String, true},
        {keyWidth, JsonKind::Integer, true},       {keyHeight, JsonKind::Integer, true},
        {keyName, JsonKind::String, true},         {keyPackageName, JsonKind::String, true},
        {keyTarvikId, JsonKind::Integer, true},    {keyDuration, JsonKind::Integer, true},
        {keyRepeatTimes, JsonKind::Integer, true}, {keyManualStops, JsonKind::Boolean, true},
        {keyHours, JsonKind::Integer, true},       {keyMinute, JsonKind::Integer, true},
        {keySecond, JsonKind::Integer, true},      {keyDisplayName, JsonKind::String, false},
        {keySpeed, JsonKind::Number, false},
    };
    return keys;
}

QString kindName(JsonKind kind)
{
    switch (kind) {
    case JsonKind::String:
        return QStringLiteral("a string");
    case JsonKind::Integer:
        return QStringLiteral("an integer");
    case JsonKind::Boolean:
        return QStringLiteral("a boolean");
    case JsonKind::Number:
        return QStringLiteral("a number");
    }
    return QString();
}

QString valueKindName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Double:
        // 17 digits are enough to tell any two doubles apart, so the message shows why a number
        // failed: 2147483648 is not rounded into something that looks valid.
        return QStringLiteral("the number %1").arg(QString::number(value.toDouble(), 'g', 17));
    case QJsonValue::Bool:
        return QStringLiteral("a boolean");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    // Takes undefined as well as null, but checkDescription() handles undefined before it asks for
    // a name.
    default:
        return QStringLiteral("null");
    }
}

bool isInt32(const QJsonValue& value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // Both limits are exact as doubles. 3.0 passes as 3, while 3.5 and 2147483648 do not.
    return std::floor(number) == number && number >= double(std::numeric_limits<qint32>::min())
        && number <= double(std::numeric_limits<qint32>::max());
}

bool hasKind(const QJsonValue& value, JsonKind kind)
{
    switch (kind) {
    case JsonKind::String:
        return value.isString();
    case JsonKind::Integer:
        return isInt32(value);
    case JsonKind::Boolean:
        return value.isBool();
    case JsonKind::Number:
        return value.isDouble();
    }
    // Reached only by a value outside the enum, as each kind returns above.
    return false;
}

Finding error(const QString& text)
{
    return Finding{Finding::Error, text};
}

Finding warning(const QString& text)
{
    return Finding{Finding::Warning, text};
}

void checkRange(const QJsonObject& d, const QString& key, double low, double high, const QString& why,
                QVector<Finding>* findings)
{
    const QJsonValue value = d.value(key);
    // A missing key or one of the wrong kind has already been judged by the table in
    // checkDescription(), so it is not reported twice.
    if (!value.isDouble())
        return;
    const double number = value.toDouble();
    // Both ends belong to the range: with 1 to 999, the value 999 passes and 1000 gives a warning.
    if (number < low || number > high)
        findings->append(
            warning(QStringLiteral("\"%1\" is %2, outside %3 to %4: %5")
                        .arg(key, QString::number(number), QString::number(low), QString::number(high), why)));
}

// The steps of a step file against each other and against the duration, in one pass.
class StepChecks
{
public:
    // durationUs counts only when knowsDuration is true; 0 alone would be a real duration that
    // makes any later step late.
    StepChecks(bool knowsDuration, quint32 durationUs)
        : m_knowsDuration(knowsDuration)
        , m_durationUs(durationUs)
    {
    }

    void add(const StepStream::Step& step)
    {
        // The number of steps added so far is the index of this one, counted from 0. That holds
        // because m_summary.add() comes last, which also lets lastStepUs() still speak of the
        // steps before this one.
        const qint64 index = m_summary.steps();
        if (index > 0 && step.stepId < m_summary.lastStepUs()) {
            // The text is built for the first case only and the others are just counted, so a
            // badly ordered file gives one finding and not thousands.
            if (m_outOfOrder++ == 0)
                m_firstOutOfOrder = QStringLiteral("step %1 at %2 s comes before the step ahead of it at %3 s")
                                        .arg(index)
                                        .arg(secondsText(step.stepId), secondsText(m_summary.lastStepUs()));
        }
        // A step exactly at the duration is still in time.
        if (m_knowsDuration && step.stepId > m_durationUs) {
            if (m_late++ == 0)
                m_firstLate = QStringLiteral("step %1 at %2 s lies after the duration of %3 s")
                                  .arg(index)
                                  .arg(secondsText(step.stepId), secondsText(m_durationUs));
        }
        // SYN_REPORT closes the frame; any other step, other EV_SYN codes included, opens one if
        // none is open. For EV_ABS, EV_KEY, SYN_REPORT, EV_ABS, m_openFrom goes 0, 0, -1, 3, and
        // report() then tells of 4 - 3 = 1 unclosed step.
        if (step.type == EV_SYN && step.code == SYN_REPORT) {
            m_openFrom = -1;
        } else if (m_openFrom < 0) {
            m_openFrom = index;
            m_openAt = step.stepId;
        }
        m_summary.add(step);
    }

    // To be called after the last add(): an open frame or a held key is a finding only at the end
    // of the file.
    void report(QVector<Finding>* findings) const
    {
        if (m_summary.steps() == 0)
            findings->append(warning(QStringLiteral("the step file holds no steps")));
        if (m_outOfOrder)
            findings->append(
                error(QStringLiteral("%1 (%2 step(s) out of order)").arg(m_firstOutOfOrder).arg(m_outOfOrder)));
        if (m_late)
            findings->append(error(QStringLiteral("%1 (%2 step(s) after it)").arg(m_firstLate).arg(m_late)));
        if (m_openFrom >= 0)
            findings->append(
                error(QStringLiteral("the last frame, from step %1 at %2 s, is not closed by SYN_REPORT (%3 step(s))")
                          .arg(m_openFrom)
                          .arg(secondsText(m_openAt))
                          .arg(m_summary.steps() - m_openFrom)));
        // A warning and not an error, unlike the order, duration and frame findings above.
        const QStringList held = heldLabels(m_summary.input());
        if (!held.isEmpty())
            findings->append(
                warning(QStringLiteral("the record ends with %1 still pressed").arg(held.join(QStringLiteral(", ")))));
    }

    qint64 steps() const { return m_summary.steps(); }

private:
    bool m_knowsDuration;
    quint32 m_durationUs;
    StepSummary m_summary;
    qint64 m_outOfOrder = 0;
    QString m_firstOutOfOrder;
    qint64 m_late = 0;
    QString m_firstLate;
    // Index of the first step of the open frame, -1 while no frame is open. m_openAt has a meaning
    // only when this is not -1.
    qint64 m_openFrom = -1;
    quint32 m_openAt = 0;
};

// description may be null, which leaves out the comparison with the duration. Findings are
// appended to those already in result.
void checkSteps(const QString& stepFilePath, const QJsonObject* description, CheckResult* result)
{
    StepStream stream;
    QString problem;
    // A torn or text file is a finding here, told with what else is wrong with it.
    if (!stream.open(stepFilePath, &problem, StepStream::Content::Anything)) {
        result->findings.append(error(QStringLiteral("step file %1: %2").arg(stepFilePath, problem)));
        return;
    }
    if (stream.beginsWithText())
        result->findings.append(
            error(QStringLiteral("step file %1 begins with text, not with a step: no step file").arg(stepFilePath)));
    const bool knowsDuration = description && isInt32(description->value(keyDuration));
    // toInt() gives the signed form and the cast restores the unsigned one: -1294967296 stands for
    // 3000000000 µs.
    StepChecks checks(knowsDuration, knowsDuration ? quint32(description->value(keyDuration).toInt()) : 0);
    // An empty block ends the loop. It can mean the end of the file or a read error, so failed()
    // is asked afterwards.
    for (auto* block = &stream.next(); !block->empty(); block = &stream.next()) {
        for (const auto& step : *block)
            checks.add(step);
    }
    result->steps = checks.steps();
    if (stream.failed())
        result->findings.append(
            error(QStringLiteral("step file %1: read error after %2 steps").arg(stepFilePath).arg(checks.steps())));
    // A step takes 16 bytes: a file of 40 bytes holds 2 whole steps, and 8 bytes are left over.
    if (stream.trailingBytes() != 0)
        result->findings.append(
            error(QStringLiteral("step file size %1 is not a multiple of 16: %2 byte(s) after %3 whole step(s)")
                      .arg(stream.fileSize())
                      .arg(stream.trailingBytes())
                      .arg(checks.steps())));
    // Comes last, so problems of the file as a whole stand before those of its steps.
    checks.report(&result->findings);
}

// The step file the replay would play, by the engine's own choice: what "fileName" names in the
// description's folder or the record directory, or, where nothing is at "fileName" (a pair copied
// from another machine), the step file beside the description.
QString stepFileToCheck(const QString& descriptionPath, const QJsonObject& description, QVector<Finding>* findings)
{
    const StepFileChoice::Choice choice = StepFileChoice::choose(descriptionPath, description);
    if (choice.found())
        return choice.path;
    // The empty path returned after this tells checkRecord() that there is no step file to check.
    findings->append(error(choice.explanation() + QStringLiteral(": the replay refuses the record")));
    return QString();
}

} // namespace

int CheckResult::count(Finding::Severity severity) const
{
    int n = 0;
    for (const Finding& finding : findings)
        n += finding.severity == severity ? 1 : 0;
    return n;
}

QVector<Finding> checkDescription(const QJsonObject& d)
{
    QVector<Finding> findings;
    for (const FormatKey& rule : formatKeys()) {
        const QJsonValue value = d.value(rule.key);
        // A JSON null is not undefined: it fails the kind test below, for an optional key too.
        // Keys that the table does not list give no finding.
        if (value.isUndefined()) {
            if (rule.required)
                findings.append(error(QStringLiteral("\"%1\" is missing").arg(rule.key)));
        } else if (!hasKind(value, rule.kind)) {
            findings.append(
                error(QStringLiteral("\"%1\" is %2, not %3").arg(rule.key, valueKindName(value), kindName(rule.kind))));
        }
    }
    const QString why = QStringLiteral("the settings panel keeps it within that");
    // These are warnings, since such a number still has the right kind.
    checkRange(d, keyRepeatTimes, 1, 999, why, &findings);
    checkRange(d, keyHours, 0, 23, why, &findings);
    checkRange(d, keyMinute, 0, 59, why, &findings);
    checkRange(d, keySecond, 0, 59, why, &findings);
    checkRange(d, keySpeed, 0.25, 4, QStringLiteral("the replay clamps it"), &findings);
    const QJsonValue date = d.value(keyDataTime);
    // A date that is no string already has its error from the table.
    if (date.isString() && !QDateTime::fromString(date.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid())
        findings.append(warning(
            QStringLiteral("\"dateTime\" \"%1\" is not a time of the form yyyy-MM-dd hh:mm:ss").arg(date.toString())));
    return findings;
}

CheckResult checkRecord(const QString& path, bool force)
{
    CheckResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.readable = false;
        result.problem = QStringLiteral("no such file");
        return result;
    }
    // With force any other name gets through. It does not end in ".config", so it is treated as a
    // step file from here on.
    if (!force && !path.endsWith(QLatin1String(".config")) && !path.endsWith(QLatin1String(".record"))) {
        result.readable = false;
        result.problem = QStringLiteral("is neither a record description (.config) nor a step file (.record) "
                                        "(--force checks it as a step file)");
        return result;
    }
    // A directory can carry one of the two endings and so get this far.
    if (!info.isFile()) {
        result.readable = false;
        result.problem = QStringLiteral("not a regular file");
        return result;
    }
    const QString absolute = info.absoluteFilePath();
    const bool isDescription = absolute.endsWith(QLatin1String(".config"));
    const QString descriptionPath = isDescription ? absolute : RecordFiles::descriptionOf(absolute);

    // descriptionOf() may return the path unchanged, and then the file must not be taken for its
    // own description.
    if (!isDescription && (descriptionPath == absolute || !QFileInfo::exists(descriptionPath))) {
        result.findings.append(
            error(QStringLiteral("no description beside the step file: the record list does not show it")));
        // Without a description there is no duration to hold the steps against, but order, frames
        // and held inputs are still checked.
        checkSteps(absolute, nullptr, &result);
        return result;
    }

    const RecordDescription::ReadOutcome outcome = RecordDescription::read(descriptionPath);
    QJsonObject description;
    // Apart from the early return, the failures below add a finding and leave description empty,
    // which leads to the fallback after the switch.
    switch (outcome.failure) {
    case RecordDescription::ReadOutcome::None:
        if (!outcome.document.isObject())
            result.findings.append(error(QStringLiteral("the description is not a JSON object")));
        else if (outcome.document.object().isEmpty())
            result.findings.append(error(QStringLiteral("the description is an empty JSON object")));
        else
            description = outcome.document.object();
        break;
    case RecordDescription::ReadOutcome::Missing:
    case RecordDescription::ReadOutcome::NotReadable:
        // If the description is what was asked for, nothing is left to check. If it only lies
        // beside the step file, that is a finding and the steps are still checked.
        if (isDescription) {
            result.readable = false;
            result.problem = QStringLiteral("cannot be read (no permission?)");
            return result;
        }
        result.findings.append(
            error(QStringLiteral("the description beside it cannot be read: %1").arg(descriptionPath)));
        break;
    case RecordDescription::ReadOutcome::Empty:
        result.findings.append(error(QStringLiteral("the description is empty")));
        break;
    case RecordDescription::ReadOutcome::NotJson:
        result.findings.append(error(QStringLiteral("the description is not JSON: %1").arg(outcome.parseError)));
        break;
    }

    if (description.isEmpty()) {
        // Without a description the step file beside it is still worth checking.
        const QString stepFile = isDescription ? RecordFiles::stepFileOf(absolute) : absolute;
        // The first test keeps the description from being read as steps when stepFileOf() gives
        // back the same path.
        if (stepFile != descriptionPath && QFileInfo(stepFile).isFile())
            checkSteps(stepFile, nullptr, &result);
        return result;
    }
    result.findings += checkDescription(description);
    // From a description, the engine's choice decides which steps are checked. From a step file,
    // that file itself is checked, even if the description names another one, which becomes a
    // finding of its own.
    const QString stepFile = isDescription ? stepFileToCheck(descriptionPath, description, &result.findings) : absolute;
    if (!isDescription) {
        const QString named = description.value(keyFileName).toString();
        if (QFileInfo(named).absoluteFilePath() != absolute)
            result.findings.append(
                error(QStringLiteral("the description beside it names another step file: %1").arg(named)));
    }
    // Empty when stepFileToCheck() found nothing to play, and it has then added the error itself.
    if (!stepFile.isEmpty())
        checkSteps(stepFile, &description, &result);
    return result;
}
