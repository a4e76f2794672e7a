// dump: one line per step, by Linux input names or as numbers.
#include "recordtool/commands.h"

#include "recordtool/inputnames.h"
#include "recordtool/linewriter.h"
#include "recordtool/recordtool.h"
#include "recordtool/stepreading.h"

namespace {

// Prints a record as text in a single pass: steps are pulled from the stream block by block and
// written as they come, so the command never gathers the whole record. openOneRecord has to
// succeed first, and finishedWhole settles the exit status after the last line is flushed. Both
// line writers put the same five fields in the same order and differ only in how time, type and
// code are shown.
void writeNamed(LineWriter& line, const StepStream::Step& step)
{
    line.seconds(step.stepId).character(' ').nameOr(InputNames::typeName(step.type), step.type).character(' ');
    line.nameOr(InputNames::codeName(step.type, step.code), step.code);
    line.character(' ').number(qint32(step.value)).character(' ').number(qint32(step.eventType)).character('\n');
}

void writeRaw(LineWriter& line, const StepStream::Step& step)
{
    line.number(step.stepId).character(' ').number(step.type).character(' ').number(step.code).character(' ');
    // The casts to qint32 make a field with the bits 0xFFFFFFFF print as -1.
    line.number(qint32(step.value)).character(' ').number(qint32(step.eventType)).character('\n');
}

int runDump(const Arguments& arguments, const Console& console)
{
    RecordSource source;
    StepStream stream;
    if (!openOneRecord(arguments, console, &source, &stream))
        return RecordTool::BadInput;
    const bool raw = arguments.has(QStringLiteral("raw"));
    LineWriter line(console.out);
    // An empty block ends the loop; whether the file ended properly there is left to
    // finishedWhole.
    for (auto* block = &stream.next(); !block->empty(); block = &stream.next()) {
        for (const auto& step : *block) {
            if (raw)
                writeRaw(line, step);
            else
                writeNamed(line, step);
        }
    }
    // Flushed before the verdict, so the steps read so far are out even when the command then
    // returns BadInput.
    line.flush();
    return finishedWhole(stream, source, console) ? RecordTool::Ok : RecordTool::BadInput;
}

} // namespace

const Command& dumpCommand()
{
    static const Command command{
        "dump",
        "one line per step: time, type, code, value, kind",
        "Usage: tarvik-record dump [--raw] [--force] FILE\n"
        "Prints the steps of the record FILE (its description or its step file), one line each:\n"
        "  TIME TYPE CODE VALUE KIND\n"
        "TIME in seconds with six decimals, TYPE and CODE by their Linux input names where they have\n"
        "one (0.512000 EV_ABS ABS_MT_POSITION_X 312 0), VALUE and KIND as signed numbers.\n"
        "\n"
        "  --raw     numbers only: TIME in microseconds, TYPE and CODE as numbers\n" TARVIK_FORCE_HELP "\n"
        "Exit status: 0 ok, 2 bad usage or unreadable input (a torn step file read with --force: its\n"
        "whole steps are printed first).\n",
        {OptionSpec{QStringLiteral("raw"), QChar(), false}, forceOption},
        runDump,
    };
    return command;
}
