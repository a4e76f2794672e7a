// info: what a record is and holds, as "key: value" lines or one JSON object.
#include "recordtool/commands.h"

#include "TarvikRecordPlugin_global.h"
#include "recordtool/labels.h"
#include "recordtool/linewriter.h"
#include "recordtool/stepreading.h"
#include "recordtool/recordtool.h"
#include "recordtool/stepsummary.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace {

// Everything info tells, in the order of the text form; the JSON form uses the same values.
QJsonObject describe(const RecordSource& source, const StepSummary& summary)
{
    // QJsonObject keeps its keys sorted, so the order of these inserts does not show in the JSON
    // output. The order of the text form comes from the calls in infoText.
    QJsonObject info;
    const QJsonObject& d = source.description;
    // The key is there in both cases, with null for a missing description. infoText tests for that
    // null to decide which lines to print.
    info.insert(QStringLiteral("description"),
                source.hasDescription() ? QJsonValue(source.descriptionPath) : QJsonValue());
    info.insert(QStringLiteral("stepFile"), source.stepFilePath);
    // Left out as a group without a description, so a reader of the JSON finds no key instead of
    // an empty name or a size of 0.
    if (source.hasDescription()) {
        info.insert(QStringLiteral("name"), d.value(keyName).toString());
        if (!d.value(keyDisplayName).toString().isEmpty())
            info.insert(QStringLiteral("displayName"), d.value(keyDisplayName).toString());
        info.insert(QStringLiteral("package"), d.value(keyPackageName).toString());
        info.insert(QStringLiteral("instance"), d.value(keyTarvikId).toInt());
        info.insert(QStringLiteral("width"), d.value(keyWidth).toInt());
        info.insert(QStringLiteral("height"), d.value(keyHeight).toInt());
        info.insert(QStringLiteral("date"), d.value(keyDataTime).toString());
    }
    // Counts and times are stored as doubles, which hold whole numbers exactly up to 2^53; in
    // microseconds that is about 285 years.
    info.insert(QStringLiteral("steps"), double(summary.steps()));
    // Without a description no recorded length is known, and the time of the last step takes its
    // place. With one, the two values may differ, as a record can run on after its last step.
    info.insert(QStringLiteral("lengthUs"),
                double(source.hasDescription() ? source.durationUs() : summary.lastStepUs()));
    info.insert(QStringLiteral("lastStepUs"), double(summary.lastStepUs()));
    if (source.hasDescription()) {
        info.insert(QStringLiteral("rounds"), d.value(keyRepeatTimes).toInt());
        info.insert(QStringLiteral("manualStop"), d.value(keyManualStops).toBool());
        // Hours, minutes and seconds become one number: 1, 2 and 3 give 3723. A missing key counts
        // as 0.
        info.insert(QStringLiteral("intervalSeconds"),
                    d.value(keyHours).toInt() * 3600 + d.value(keyMinute).toInt() * 60 + d.value(keySecond).toInt());
        info.insert(QStringLiteral("speed"), d.value(keySpeed).toDouble(1.0));
    }
    QJsonObject types;
    for (const auto& type : summary.types())
        types.insert(typeLabel(type.first), double(type.second));
    info.insert(QStringLiteral("types"), types);
    // JSON keys are text, so each kind is written as a signed decimal: the bits 0xFFFFFFFF become
    // "-1". They also sort as text, with "10" ahead of "2".
    QJsonObject kinds;
    for (const auto& kind : summary.kinds())
        kinds.insert(QString::number(qint32(kind.first)), double(kind.second));
    info.insert(QStringLiteral("kinds"), kinds);
    QJsonArray slotsUsed;
    for (int slot : summary.input().slotsUsed())
        slotsUsed.append(slot);
    info.insert(QStringLiteral("touchSlots"), slotsUsed);
    QJsonArray keysUsed;
    for (quint16 code : summary.input().keysUsed())
        keysUsed.append(keyLabel(code));
    info.insert(QStringLiteral("keys"), keysUsed);
    // Reflects the state after the last step added, so describe must run only once all steps are
    // in the summary.
    info.insert(QStringLiteral("endsPressed"), summary.input().anythingHeld());
    QJsonArray held;
    for (const QString& label : heldLabels(summary.input()))
        held.append(label);
    info.insert(QStringLiteral("pressedAtEnd"), held);
    return info;
}

// Takes strings as they are and other values as integers, so one function serves both the key
// labels and the slot numbers: [0, 1] gives "0, 1". An empty array gives "none".
QString joined(const QJsonArray& values)
{
    QStringList texts;
    for (const QJsonValue& value : values)
        texts << (value.isString() ? value.toString() : QString::number(value.toInt()));
    return texts.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral(", "));
}

QString countsText(const QJsonObject& counts)
{
    QStringList texts;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        texts << QStringLiteral("%1 %2").arg(it.key()).arg(qint64(it.value().toDouble()));
    return texts.isEmpty() ? QStringLiteral("none") : texts.join(QStringLiteral(", "));
}

QString infoText(const QJsonObject& info, const StepSummary& summary)
{
    QString text;
    // Appends to text by reference, so the order of the calls below is the order of the printed
    // lines.
    auto line = [&text](const char* key, const QString& value) {
        text += QStringLiteral("%1: %2\n").arg(QLatin1String(key), value);
    };
    // Must agree with describe, which stores null for a missing description; the keys read under
    // this condition exist only when it holds.
    const bool hasDescription = !info.value(QStringLiteral("description")).isNull();
    line("description", hasDescription ? info.value(QStringLiteral("description")).toString() : QStringLiteral("none"));
    line("step file", info.value(QStringLiteral("stepFile")).toString());
    if (hasDescription) {
        line("name", info.value(QStringLiteral("name")).toString());
        // describe stores displayName only when it is not empty, so the line is dropped and not
        // printed blank.
        if (info.contains(QStringLiteral("displayName")))
            line("display name", info.value(QStringLiteral("displayName")).toString());
        line("package", info.value(QStringLiteral("package")).toString());
        line("instance", QString::number(info.value(QStringLiteral("instance")).toInt()));
        line("size",
             QStringLiteral("%1x%2")
                 .arg(info.value(QStringLiteral("width")).toInt())
                 .arg(info.value(QStringLiteral("height")).toInt()));
        line("date", info.value(QStringLiteral("date")).toString());
    }
    line("steps", QString::number(summary.steps()));
    // Read from info and not from the summary, because describe has already chosen between the
    // recorded length and the last step.
    line("length", secondsText(quint64(info.value(QStringLiteral("lengthUs")).toDouble())) + QStringLiteral(" s"));
    line("last step", secondsText(summary.lastStepUs()) + QStringLiteral(" s"));
    if (hasDescription) {
        const int interval = info.value(QStringLiteral("intervalSeconds")).toInt();
        line("rounds", QString::number(info.value(QStringLiteral("rounds")).toInt()));
        line("manual stop",
             info.value(QStringLiteral("manualStop")).toBool() ? QStringLiteral("yes") : QStringLiteral("no"));
        // Minutes and seconds are padded to two digits, hours are neither padded nor wrapped: 3723
        // gives 1:02:03, and 90000 gives 25:00:00.
        line("interval",
             QStringLiteral("%1:%2:%3")
                 .arg(interval / 3600)
                 .arg(interval / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(interval % 60, 2, 10, QLatin1Char('0')));
        line("speed", QString::number(info.value(QStringLiteral("speed")).toDouble()));
    }
    line("types", countsText(info.value(QStringLiteral("types")).toObject()));
    line("kinds", countsText(info.value(QStringLiteral("kinds")).toObject()));
    line("touch slots", joined(info.value(QStringLiteral("touchSlots")).toArray()));
    line("keys", joined(info.value(QStringLiteral("keys")).toArray()));
    const QJsonArray held = info.value(QStringLiteral("pressedAtEnd")).toArray();
    line("pressed at end", held.isEmpty() ? QStringLiteral("nothing") : joined(held));
    return text;
}

// Feeds each step to the summary, then builds the JSON object once; the text form is made from
// that same object, so both forms agree.
int runInfo(const Arguments& arguments, const Console& console)
{
    RecordSource source;
    StepStream stream;
    if (!openOneRecord(arguments, console, &source, &stream))
        return RecordTool::BadInput;
    StepSummary summary;
    for (auto* block = &stream.next(); !block->empty(); block = &stream.next()) {
        for (const auto& step : *block)
            summary.add(step);
    }
    // Checked before anything is printed: unlike dump, which shows the steps it could read, info
    // gives no summary of a record that did not end whole, as its counts and held keys would be
    // those of a part.
    if (!finishedWhole(stream, source, console))
        return RecordTool::BadInput;
    const QJsonObject info = describe(source, summary);
    // Compact JSON has no line breaks, so the added newline makes the object exactly one line for
    // programs that read by line.
    if (arguments.has(QStringLiteral("json")))
        console.out->write(QJsonDocument(info).toJson(QJsonDocument::Compact) + '\n');
    else
        console.print(infoText(info, summary));
    return RecordTool::Ok;
}

} // namespace

const Command& infoCommand()
{
    static const Command command{
        "info",
        "what a record is and holds: name, app, size, steps, length, settings, inputs",
        "Usage: tarvik-record info [--json] [--force] FILE\n"
        "Tells what the record FILE (its description or its step file) is and holds: name, package,\n"
        "instance, size, date, steps, recorded length, the time of the last step, rounds, manual\n"
        "stop, loop interval, speed, the event types and kinds with their counts, the touch slots\n"
        "and keys used, and what is still pressed when the record ends.\n"
        "\n"
        "  --json    one JSON object with the same values (times in microseconds)\n" TARVIK_FORCE_HELP "\n"
        "Exit status: 0 ok, 2 bad usage or unreadable input.\n",
        {OptionSpec{QStringLiteral("json"), QChar(), false}, forceOption},
        runInfo,
    };
    return command;
}
