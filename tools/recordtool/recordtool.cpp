/*
 * Picks the subcommand named by the first argument, parses the rest against that command's options
 * and returns the command's own exit status. The list in commands() feeds both the program help
 * and the dispatch, so a command added there appears in both.
 */
#include "recordtool/recordtool.h"

#include "recordtool/commands.h"

namespace RecordTool {

namespace {

std::vector<const Command*> commands()
{
    return {&infoCommand(),   &dumpCommand(),   &verifyCommand(), &exportCommand(),
            &importCommand(), &retimeCommand(), &trimCommand()};
}

QString programHelp()
{
    QString text = QStringLiteral(
        "Usage: tarvik-record COMMAND [OPTIONS] FILE...\n"
        "Inspects, checks, converts and edits record file pairs (a \".config\" description and\n"
        "its \".record\" step file). FILE is either file of a pair.\n"
        "\n"
        "Commands:\n");
    // The width of -9 pads names on the right to nine columns, so a name of six letters gets three
    // spaces; a longer name than nine would push its summary out of line.
    for (const Command* command : commands())
        text += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(command->name), -9)
                    .arg(QString::fromUtf8(command->summary));
    text += QStringLiteral("\n"
                           "tarvik-record COMMAND --help tells more about one command; tarvik-record --version\n"
                           "prints the version.\n"
                           "Exit status: 0 ok, 1 a check failed, 2 bad usage or unreadable input.\n");
    return text;
}

} // namespace

int run(const QStringList& arguments, QIODevice* out, QIODevice* err)
{
    Console console{out, err, QString()};
    // Help that was not asked for is a usage error and goes to err; the same text asked for by
    // name goes to out with Ok.
    if (arguments.isEmpty()) {
        err->write(programHelp().toUtf8());
        return BadInput;
    }
    const QString name = arguments.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        out->write(programHelp().toUtf8());
        return Ok;
    }
    if (name == QLatin1String("--version")) {
        out->write("tarvik-record " TARVIK_VERSION "\n");
        return Ok;
    }
    for (const Command* command : commands()) {
        if (name != QLatin1String(command->name))
            continue;
        // Set before the command runs, because openOneRecord puts this name into its hint.
        console.command = name;
        Arguments parsed;
        QString problem;
        if (!parsed.parse(arguments.mid(1), command->options, &problem)) {
            console.message(problem + QStringLiteral(" (see tarvik-record %1 --help)").arg(name));
            return BadInput;
        }
        // Looked at only after parsing succeeded, so a bad option next to --help is still reported
        // as bad usage.
        if (parsed.has(QStringLiteral("help"))) {
            out->write(command->help);
            return Ok;
        }
        return command->run(parsed, console);
    }
    // Reached only when no name in the list matched, since a match returns from inside the loop.
    err->write(QStringLiteral("tarvik-record: unknown command \"%1\"\n\n").arg(name).toUtf8());
    err->write(programHelp().toUtf8());
    return BadInput;
}

} // namespace RecordTool
