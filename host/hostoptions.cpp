/*
 * Turns the argument list into a HostOptions value and picks a Qt platform for a process without a
 * display. parse() walks the arguments once from left to right and returns at the first wrong one
 * with error set, leaving the fields filled so far, so a caller has to look at error before the
 * rest. chooseOffscreenIfHeadless() works through the process environment instead and must run
 * before the application object is built, because Qt reads the variable then.
 */
#include "hostoptions.h"

#include <QtCore/QtGlobal>

namespace {
// The sandboxed copy of the host runs the session itself; not meant to be typed.
const QString sandboxedFlag = QStringLiteral("--demo-sandboxed");
} // namespace

HostOptions HostOptions::parse(const QStringList& arguments)
{
    HostOptions options;
    if (!arguments.isEmpty())
        options.qtArguments << arguments.first();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Accepts both spellings: --output=dir takes the text after the first equals sign,
        // --output dir takes the next argument. The second form advances the loop's own i, so the
        // value is not parsed again as an option. It returns false, with error set, when the
        // option comes last without a value.
        const auto value = [&](QString& target) {
            const int eq = arg.indexOf(QLatin1Char('='));
            if (eq > 0) {
                target = arg.mid(eq + 1);
                return true;
            }
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("%1 needs a value").arg(arg);
                return false;
            }
            target = arguments.at(++i);
            return true;
        };
        const QString name = arg.section(QLatin1Char('='), 0, 0);
        if (arg == QLatin1String("--demo")) {
            // The sandboxed mode wins over --demo in either order. Between the other modes the
            // last one given counts.
            if (options.mode != Mode::DemoSandboxed)
                options.mode = Mode::Demo;
        } else if (arg == sandboxedFlag) {
            options.mode = Mode::DemoSandboxed;
        } else if (name == QLatin1String("--plugin")) {
            if (!value(options.pluginPath))
                return options;
        } else if (name == QLatin1String("--output")) {
            if (!value(options.outputFolder))
                return options;
        } else if (name == QLatin1String("--instances")) {
            QString count;
            if (!value(count))
                return options;
            bool isNumber = false;
            options.instances = count.toInt(&isNumber);
            // toInt() gives 0 for text that is not a number, and isNumber tells that apart from a
            // typed 0. Both are refused, as is 9.
            if (!isNumber || options.instances < 1 || options.instances > maxInstances) {
                options.error =
                    QStringLiteral("--instances takes a number from 1 to %1, not %2").arg(maxInstances).arg(count);
                return options;
            }
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.mode = Mode::Help;
        } else if (arg == QLatin1String("--version")) {
            options.mode = Mode::Version;
        } else if (arg.startsWith(QLatin1String("-platform")) || arg.startsWith(QLatin1String("-style"))
                   || arg.startsWith(QLatin1String("-display"))) {
            options.qtArguments << arg; // Qt's own options, for QApplication
            // The option and its value are passed on as two entries, as in -platform offscreen.
            if (i + 1 < arguments.size())
                options.qtArguments << arguments.at(++i);
        } else {
            options.error = QStringLiteral("Unknown argument: %1").arg(arg);
            return options;
        }
    }
    // Applied after the loop because --demo and --output may come in either order. An empty value,
    // as in --output=, gets the default too.
    if ((options.mode == Mode::Demo || options.mode == Mode::DemoSandboxed) && options.outputFolder.isEmpty())
        options.outputFolder = QStringLiteral("tarvik-demo");
    return options;
}

QString HostOptions::usage(const QString& program)
{
    // The range 1 to 8 and the default folder are plain text here, not taken from maxInstances or
    // parse(), so they have to be changed by hand along with them.
    return QStringLiteral("Usage: %1 [--plugin FILE] [--instances N] [--demo [--output FOLDER]]\n"
                          "The reference host of the Tarvik record plugin: a window with instance canvases that\n"
                          "records and replays what is drawn on it through the plugin, as a real host does.\n"
                          "\n"
                          "  --plugin FILE    load this plugin library instead of looking next to the host,\n"
                          "                   below its installation prefix and in Qt's plugin folders\n"
                          "  --instances N    show N instances side by side (1 to 8), each of another screen\n"
                          "                   size; \"Play on all instances\" replays a record on every one\n"
                          "  --demo           run the scripted session: record a drawn gesture, replay it for two\n"
                          "                   rounds, check every replayed event, replay it on three instances\n"
                          "                   of different sizes, print a report and write\n"
                          "                   screenshots; it runs in a copy of the host in FOLDER/sandbox, so no\n"
                          "                   record of yours is touched\n"
                          "  --output FOLDER  the session's folder (default: ./tarvik-demo)\n"
                          "  --version        print the plugin found (name, type, version, file) and exit\n"
                          "  --help, -h       print this help and exit\n"
                          "\n"
                          "Records are kept in <host folder>/config/record/, or in the user's data folder\n"
                          "(~/.local/share/...) when the host is installed below /usr or cannot write there.\n")
        .arg(program);
}

bool hasNoDisplay()
{
    // A variable that is set but empty counts as unset.
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool chooseOffscreenIfHeadless()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !hasNoDisplay())
        return false;
    // Changes the environment of the whole process, which child processes started later inherit by
    // default. A platform already named in the variable is left as it is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}
