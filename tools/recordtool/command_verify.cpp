// verify: checks record file pairs, one line per finding.
#include "recordtool/commands.h"

#include "recordtool/recordcheck.h"
#include "recordtool/recordtool.h"

#include <algorithm>

namespace {

// The returned status is the worst outcome over the FILEs. One that cannot be read or fails its
// check does not end the loop, so those after it still get their lines.
int runVerify(const Arguments& arguments, const Console& console)
{
    if (arguments.files().isEmpty()) {
        console.message(QStringLiteral("needs at least one FILE (see tarvik-record verify --help)"));
        return RecordTool::BadInput;
    }
    int status = RecordTool::Ok;
    for (const QString& file : arguments.files()) {
        const CheckResult result = checkRecord(file, arguments.has(QStringLiteral("force")));
        if (!result.readable) {
            console.fileProblem(file, result.problem);
            // Set outright, since this is the highest status: 2 against 1 for a failed check, as
            // the help text numbers them.
            status = RecordTool::BadInput;
            continue;
        }
        QString text;
        for (const Finding& finding : result.findings) {
            // All three texts go into one arg() call, which fills the places in a single pass, so
            // a "%2" inside the file name stays as it is.
            text += QStringLiteral("%1: %2: %3\n")
                        .arg(file,
                             finding.severity == Finding::Error ? QStringLiteral("error") : QStringLiteral("warning"),
                             finding.text);
        }
        const int errors = result.count(Finding::Error);
        const int warnings = result.count(Finding::Warning);
        if (errors)
            text += QStringLiteral("%1: failed, %2 error(s), %3 warning(s)\n").arg(file).arg(errors).arg(warnings);
        else
            text += QStringLiteral("%1: ok, %2 step(s), %3 warning(s)\n").arg(file).arg(result.steps).arg(warnings);
        console.print(text);
        // max() keeps an earlier BadInput: an unreadable FILE followed by one with errors still
        // ends with 2, not 1. Warnings alone leave the status unchanged.
        if (errors)
            status = std::max(status, int(RecordTool::CheckFailed));
    }
    return status;
}

} // namespace

// The command is built on the first call and lives until the program ends, so callers may keep the
// reference.
const Command& verifyCommand()
{
    // Filled by position, so the values must stand in the order of Command's fields. The option
    // name must match the one runVerify passes to has().
    static const Command command{
        "verify",
        "checks record pairs: description keys and types, step file, times, frames",
        "Usage: tarvik-record verify [--force] FILE...\n"
        "Checks each record pair that a FILE (its description or its step file) belongs to:\n"
        "  - the description is a JSON object with the keys of the format and the right JSON types\n"
        "  - \"fileName\" names an existing step file\n"
        "  - the step file's size is a multiple of 16\n"
        "  - step times never decrease and lie within \"duration\"\n"
        "  - every frame is closed by SYN_REPORT\n"
        "  - nothing is left pressed at the end (a warning)\n"
        "Prints one line per finding (\"FILE: error: ...\" or \"FILE: warning: ...\") and one\n"
        "line per FILE with the outcome. The step file is read as a replay reads it: only from the\n"
        "description's folder, a regular file and no symbolic link, at most 2 GiB - 16 bytes.\n"
        "\n"
        "  --force   check a FILE that is neither a \".config\" nor a \".record\" file as a step file\n"
        "\n"
        "Exit status: 0 no errors (warnings allowed), 1 an error was found, 2 bad usage or a FILE\n"
        "that cannot be read.\n",
        {OptionSpec{QStringLiteral("force"), QChar(), false}},
        runVerify,
    };
    return command;
}
