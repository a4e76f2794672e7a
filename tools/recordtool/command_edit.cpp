// retime and trim: a new record pair made from a record, the original left as it is.
#include "recordtool/commands.h"

#include "recordtool/newrecord.h"
#include "recordtool/recordedit.h"
#include "recordtool/recordtool.h"
#include "recordtool/stepreading.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <cmath>
#include <limits>

namespace {

// Writes the edited steps beside the record (or into -o DIR) and prints the new description.
int writeEdited(const Arguments& arguments, const Console& console, const RecordSource& source,
                const RecordEdit::Edited& edited)
{
    // The description, when there is one, gives both the base name and the default directory of
    // the new pair; a record opened without one falls back to its step file.
    const QString original = source.hasDescription() ? source.descriptionPath : source.stepFilePath;
    QString directory = arguments.has(QStringLiteral("output"))
        ? QDir(arguments.value(QStringLiteral("output"))).absolutePath()
        : QFileInfo(original).absolutePath();
    // The slash is added only when missing: "-o out" run in /tmp gives "/tmp/out/", while the root
    // directory stays "/".
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    QString problem;
    // The old description is carried over through derivedDescription together with the edited
    // duration, since the old length no longer fits the new steps. An empty result means failure,
    // with the reason in problem.
    const QString written = NewRecord::write(directory, NewRecord::baseNameFrom(original), edited.steps,
                                             NewRecord::derivedDescription(source.description, edited.durationUs),
                                             &problem);
    if (written.isEmpty()) {
        console.fileProblem(arguments.files().first(), problem);
        return RecordTool::BadInput;
    }
    console.print(written + QLatin1Char('\n'));
    return RecordTool::Ok;
}

// Parses a time in seconds and hands it back in whole microseconds: 1.5 gives 1500000. The product
// is rounded, not cut, so one that falls a hair short of a whole microsecond does not lose it. On
// failure problem is for the caller to print and *microseconds keeps its old value.
bool secondsOption(const Arguments& arguments, const QString& name, quint64* microseconds, QString* problem)
{
    double seconds = 0;
    if (!arguments.number(name, &seconds, problem))
        return false;
    // 4294.967295 s is 4294967295 us, the largest value of a 32-bit unsigned number, the width
    // that durations have here. Negative and larger values are turned away before the conversion
    // to quint64.
    if (seconds < 0 || seconds > 4294.967295) {
        *problem = QStringLiteral("--%1 must lie between 0 and 4294.967295 seconds").arg(name);
        return false;
    }
    *microseconds = quint64(std::llround(seconds * 1e6));
    return true;
}

// Reads the record, makes the new steps with edit and writes them as a new pair.
template <typename Edit> int editRecord(const Arguments& arguments, const Console& console, Edit edit)
{
    // All steps are loaded at once, because edit works on the complete list and not on a stream.
    // Nothing is written until edit has returned true, so a refused edit leaves no new files.
    RecordSource source;
    std::vector<StepStream::Step> steps;
    // Only the first file is read; runRetime and runTrim have already made sure that there is
    // exactly one.
    if (!readAllSteps(arguments.files().first(), console, &source, &steps, arguments.has(forceOption.name)))
        return RecordTool::BadInput;
    RecordEdit::Edited edited;
    QString problem;
    // The contract for edit: return true with edited filled, or false with the reason in problem.
    if (!edit(steps, source.durationUs(), &edited, &problem)) {
        console.fileProblem(arguments.files().first(), problem);
        return RecordTool::BadInput;
    }
    return writeEdited(arguments, console, source, edited);
}

int runRetime(const Arguments& arguments, const Console& console)
{
    // --speed has no default, so its absence is bad usage and the 0 below never stands for a
    // speed.
    if (arguments.files().size() != 1 || !arguments.has(QStringLiteral("speed"))) {
        console.message(QStringLiteral("needs one FILE and --speed X (see tarvik-record retime --help)"));
        return RecordTool::BadInput;
    }
    double speed = 0;
    QString problem;
    if (!arguments.number(QStringLiteral("speed"), &speed, &problem)) {
        console.message(problem);
        return RecordTool::BadInput;
    }
    // The lambda binds speed and gives editRecord the four-argument call it expects. A speed that
    // RecordEdit::retime refuses comes back as false with why filled.
    return editRecord(arguments, console, [speed](const auto& steps, quint32 durationUs, auto* edited, QString* why) {
        return RecordEdit::retime(steps, durationUs, speed, edited, why);
    });
}

int runTrim(const Arguments& arguments, const Console& console)
{
    // One bound is enough, but with neither there would be nothing to cut.
    if (arguments.files().size() != 1
        || (!arguments.has(QStringLiteral("from")) && !arguments.has(QStringLiteral("to")))) {
        console.message(QStringLiteral("needs one FILE and --from S, --to S or both (see tarvik-record trim --help)"));
        return RecordTool::BadInput;
    }
    quint64 fromUs = 0;
    // The largest quint64 stands for "no --to given". A typed --to cannot collide with it, as
    // secondsOption stops at 4294967295.
    quint64 toUs = std::numeric_limits<quint64>::max();
    QString problem;
    // An absent option is never parsed, so its default stands. --from is parsed first, and its
    // problem is the one printed when both are bad.
    if ((arguments.has(QStringLiteral("from")) && !secondsOption(arguments, QStringLiteral("from"), &fromUs, &problem))
        || (arguments.has(QStringLiteral("to")) && !secondsOption(arguments, QStringLiteral("to"), &toUs, &problem))) {
        console.message(problem);
        return RecordTool::BadInput;
    }
    return editRecord(arguments, console,
                      [fromUs, toUs](const auto& steps, quint32 durationUs, auto* edited, QString* why) {
                          return RecordEdit::trim(steps, durationUs, fromUs, toUs, edited, why);
                      });
}

// Shared by retime and trim. Their Command objects are function-local statics that take this in on
// the first call, which therefore has to come after this constant is initialized.
const OptionSpec outputOption{QStringLiteral("output"), QLatin1Char('o'), true};

} // namespace

const Command& retimeCommand()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid for callers that hold on to it.
    static const Command command{
        "retime",
        "a new record pair that plays faster or slower",
        "Usage: tarvik-record retime FILE --speed X [-o DIR] [--force]\n"
        "Writes a new record pair whose step times and duration are those of the record FILE\n"
        "divided by X (2 plays twice as fast, 0.5 half as fast), under the first free name made\n"
        "from FILE's name. The original is not changed. What the record leaves pressed at its end\n"
        "is released there, so the new record ends clean. Prints the path of the new description.\n"
        "\n"
        "  --speed X          above 0\n"
        "  -o, --output DIR   the directory of the new pair (default: FILE's directory)\n" TARVIK_FORCE_HELP "\n"
        "Exit status: 0 ok, 2 bad usage, unreadable input or a pair not written.\n",
        {OptionSpec{QStringLiteral("speed"), QChar(), true}, outputOption, forceOption},
        runRetime,
    };
    return command;
}

const Command& trimCommand()
{
    static const Command command{
        "trim",
        "a new record pair of the steps between two times",
        "Usage: tarvik-record trim FILE [--from S] [--to S] [-o DIR] [--force]\n"
        "Writes a new record pair of the steps of the record FILE from S to S seconds (both\n"
        "included), moved to start at 0, under the first free name made from FILE's name. The\n"
        "original is not changed. Touches and keys already down at --from are put down again at\n"
        "the start; what is down at the end is released there, so the new record starts and ends\n"
        "clean. Prints the path of the new description.\n"
        "\n"
        "  --from S           start of the cut in seconds (default 0)\n"
        "  --to S             end of the cut in seconds (default: the end of the record)\n"
        "  -o, --output DIR   the directory of the new pair (default: FILE's directory)\n" TARVIK_FORCE_HELP "\n"
        "Exit status: 0 ok, 2 bad usage, unreadable input or a pair not written.\n",
        {OptionSpec{QStringLiteral("from"), QChar(), true}, OptionSpec{QStringLiteral("to"), QChar(), true},
         outputOption, forceOption},
        runTrim,
    };
    return command;
}
