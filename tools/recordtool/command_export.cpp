// export: a record as Linux evdev text events; import: such a text as a new record.
#include "recordtool/commands.h"

#include "TarvikRecordPlugin_global.h"
#include "recordtool/evdevtext.h"
#include "recordtool/evemudevice.h"
#include "recordtool/libinputrecord.h"
#include "recordtool/newrecord.h"
#include "recordtool/recordtool.h"
#include "recordtool/stepreading.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Turns a record into evdev text and such text back into a record. For export, collectDevice first
// gathers what the device header must declare, then runExport streams the events to console.out or
// into a QSaveFile that takes the target's place at commit; --events-only skips the first pass.
// The target is checked before anything is written and again right before commit. Import parses
// the whole text, settles size, package, name and duration from options and text, and hands
// everything to NewRecord::write in one call. Export goes to standard output without -o or with
// "-".
bool toStandardOutput(const Arguments& arguments)
{
    return !arguments.has(QStringLiteral("output")) || arguments.value(QStringLiteral("output")) == QLatin1String("-");
}

// -o replaces only a regular file (or makes a new one): a FIFO, a device or a symbolic link at the
// path is no text file to replace, and replacing it would take the name from what it was (as root,
// /dev/null). Empty when the path may be written, else why not.
QString outputRefusal(const QString& path)
{
    struct stat status;
    // lstat looks at the link itself where stat would follow it, and the symbolic link test below
    // depends on that. ENOENT means the name is free. It also comes up for a missing parent
    // directory, in which case opening the QSaveFile fails later. Other errors, such as a
    // directory that may not be searched, are reported with the system's text.
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errno == ENOENT
            ? QString()
            : QStringLiteral("cannot be written: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("is a symbolic link: not replaced (export writes only regular files)");
    if (S_ISFIFO(status.st_mode))
        return QStringLiteral("is a FIFO: not replaced (export writes only regular files; use standard output)");
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))
        return QStringLiteral("is a device: not replaced (export writes only regular files; use standard output)");
    // Catches what the tests above leave, such as a directory or a socket.
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("is no regular file: not replaced (export writes only regular files)");
    return QString();
}

// The first pass over the steps, for the device the header declares.
bool collectDevice(const RecordSource& source, bool force, EvemuDevice* device, const Console& console)
{
    // A stream of its own, so that the one runExport has already opened is still at its first step
    // when the events are written.
    StepStream stream;
    QString problem;
    if (!stream.open(source.stepFilePath, &problem,
                     force ? StepStream::Content::Anything : StepStream::Content::Steps)) {
        console.fileProblem(source.stepFilePath, problem);
        return false;
    }
    // How this pass ended is not judged here: runExport reads the same file again and asks
    // finishedWhole before it commits or returns Ok.
    for (auto* block = &stream.next(); !block->empty(); block = &stream.next()) {
        for (const auto& step : *block)
            device->add(step);
    }
    return true;
}

int runExport(const Arguments& arguments, const Console& console)
{
    RecordSource source;
    StepStream stream;
    if (!openOneRecord(arguments, console, &source, &stream))
        return RecordTool::BadInput;
    const bool force = arguments.has(forceOption.name);
    const bool eventsOnly = arguments.has(QStringLiteral("events-only"));

    // A text file is written whole or not at all, like a record.
    const QString outPath = arguments.value(QStringLiteral("output"));
    if (!toStandardOutput(arguments)) {
        // Asked before the record is read for the header, so a target that cannot be replaced
        // costs no work and leaves no temporary file.
        const QString refusal = outputRefusal(outPath);
        if (!refusal.isEmpty()) {
            console.fileProblem(outPath, refusal);
            return RecordTool::BadInput;
        }
    }
    // The record's own files are regular files and pass outputRefusal, so they need this test.
    // Canonical paths make "dir/../rec" and "rec" equal. The path is empty when the target does
    // not exist yet; the isEmpty test lets such a target through and keeps it from matching a
    // record without a description, whose canonical path may be empty too.
    const QString outCanonical = QFileInfo(outPath).canonicalFilePath();
    if (!toStandardOutput(arguments) && !outCanonical.isEmpty()
        && (outCanonical == QFileInfo(source.stepFilePath).canonicalFilePath()
            || outCanonical == QFileInfo(source.descriptionPath).canonicalFilePath())) {
        console.fileProblem(outPath, QStringLiteral("is a file of the record itself: not overwritten"));
        return RecordTool::BadInput;
    }
    EvemuDevice evemuDevice;
    // Comes before the output is opened, because the header stands ahead of the events and has to
    // know every code they use.
    if (!eventsOnly && !collectDevice(source, force, &evemuDevice, console))
        return RecordTool::BadInput;
    // QSaveFile writes to a temporary file and renames it over the target in commit; destroyed
    // without commit, it drops the text and leaves the old target as it was. It is opened only for
    // a real path, and from there on "device == &file" tells the two kinds of output apart.
    QSaveFile file(outPath);
    QIODevice* device = console.out;
    if (!toStandardOutput(arguments)) {
        if (!file.open(QIODevice::WriteOnly)) {
            console.fileProblem(outPath, QStringLiteral("cannot be written: %1").arg(file.errorString()));
            return RecordTool::BadInput;
        }
        device = &file;
    }
    LineWriter line(device);
    if (eventsOnly) {
        EvdevText::writeHeader(line, source);
    } else {
        // Written ahead of the comment lines of writeHeader so that the format version is the very
        // first line. With --events-only there is no device header, and this line is left out too.
        line.text("# EVEMU 1.3\n");
        EvdevText::writeHeader(line, source);
        const QJsonObject& d = source.description;
        // Without a description the name comes from the step file, cut at the last dot only:
        // "a.b.dat" gives "a.b". Width and height are then 0, as toInt gives 0 for a missing key,
        // and the device has to find its size from the steps it was given.
        const QString name = source.hasDescription() ? d.value(keyName).toString()
                                                     : QFileInfo(source.stepFilePath).completeBaseName();
        evemuDevice.write(line, name, d.value(keyWidth).toInt(), d.value(keyHeight).toInt());
    }
    for (auto* block = &stream.next(); !block->empty(); block = &stream.next()) {
        for (const auto& step : *block)
            EvdevText::writeEvent(line, step);
    }
    // Flushed before commit, or text still held by the writer would be missing from the renamed
    // file. The result is kept for later, so a record that did not end whole is reported ahead of
    // a write error.
    const bool written = line.flush();
    if (!finishedWhole(stream, source, console))
        return RecordTool::BadInput; // the save file is dropped unwritten
    // Looked at once more right before the rename that replaces it.
    if (device == &file) {
        const QString refusal = outputRefusal(outPath);
        if (!refusal.isEmpty()) {
            console.fileProblem(outPath, refusal);
            return RecordTool::BadInput;
        }
    }
    // The order matters: after a failed flush commit is not reached and the old file stays. For
    // standard output commit is skipped, since the save file was never opened.
    if (!written || (device == &file && !file.commit())) {
        console.fileProblem(toStandardOutput(arguments) ? QStringLiteral("standard output") : outPath,
                            QStringLiteral("cannot be written"));
        return RecordTool::BadInput;
    }
    return RecordTool::Ok;
}

// Works in the order open, choose the parser, parse, settle the values, write. Each refusal
// returns before NewRecord::write, so bad input or bad options put nothing into the output
// directory.
int runImport(const Arguments& arguments, const Console& console)
{
    if (arguments.files().size() != 1 || !arguments.has(QStringLiteral("output"))) {
        console.message(QStringLiteral("needs one IN.txt and -o DIR (see tarvik-record import --help)"));
        return RecordTool::BadInput;
    }
    const QString inPath = arguments.files().first();
    QFile in;
    // Standard input skips the file test below, so a pipe works here although a FIFO given by name
    // is refused.
    if (inPath == QLatin1String("-")) {
        in.open(stdin, QIODevice::ReadOnly);
    } else {
        in.setFileName(inPath);
        // A FIFO or a device would block the reader or never end.
        if (!QFileInfo(inPath).isFile() || !in.open(QIODevice::ReadOnly)) {
            // A directory, FIFO or device exists without being a regular file, so it gets "cannot
            // be read" and not "no such file".
            console.fileProblem(
                inPath, QFileInfo::exists(inPath) ? QStringLiteral("cannot be read") : QStringLiteral("no such file"));
            return RecordTool::BadInput;
        }
    }
    EvdevText::Parsed parsed;
    qint64 lineNumber = 0;
    QString problem;
    // -1 stands for "no --device" and goes to the libinput parser as such.
    int deviceIndex = -1;
    // A typed "-1" parses as an integer and leaves problem empty, so it gets the text about
    // numbers from 0; a value that is no integer brings its own problem text.
    if (arguments.has(QStringLiteral("device"))
        && (!arguments.integer(QStringLiteral("device"), &deviceIndex, &problem) || deviceIndex < 0)) {
        console.message(problem.isEmpty() ? QStringLiteral("--device needs a device number from 0") : problem);
        return RecordTool::BadInput;
    }
    // peek leaves the bytes in the device, so the chosen parser still reads from the first line,
    // even from a pipe that cannot be rewound.
    const bool libinput = LibinputRecord::recognizes(in.peek(65536));
    // Refused and not ignored, so nobody takes the result for the device they asked for.
    if (!libinput && deviceIndex >= 0) {
        console.fileProblem(inPath,
                            QStringLiteral("--device chooses a device of a libinput recording, and this is none"));
        return RecordTool::BadInput;
    }
    const bool read = libinput ? LibinputRecord::parse(&in, deviceIndex, &parsed, &lineNumber, &problem)
                               : EvdevText::parse(&in, &parsed, &lineNumber, &problem);
    if (!read) {
        // lineNumber starts at 0, which means the problem belongs to no line. Otherwise the place
        // is shown as "in.txt:12".
        console.fileProblem(lineNumber > 0 ? QStringLiteral("%1:%2").arg(inPath).arg(lineNumber) : inPath, problem);
        return RecordTool::BadInput;
    }
    // The duration below is taken from steps.back(), which needs at least one step.
    if (parsed.steps.empty()) {
        console.fileProblem(inPath,
                            libinput ? QStringLiteral("holds no evdev event of the device")
                                     : QStringLiteral("holds no \"E:\" event line"));
        return RecordTool::BadInput;
    }

    // The size: the options, else the size our own export noted, else the device's axes.
    int width = parsed.width > 0 ? parsed.width : parsed.axisWidth;
    // Height is settled apart from width, so one may come from the text's note and the other from
    // the axis. An axis maximum of 1919 stands for a height of 1920.
    int height = parsed.height > 0 ? parsed.height : parsed.axisHeight;
    // The options overwrite these values in place; an absent option is not parsed and leaves them
    // alone.
    if ((arguments.has(QStringLiteral("width")) && !arguments.integer(QStringLiteral("width"), &width, &problem))
        || (arguments.has(QStringLiteral("height"))
            && !arguments.integer(QStringLiteral("height"), &height, &problem))) {
        console.message(problem);
        return RecordTool::BadInput;
    }
    // The option wins by being present, not by its content: given empty, it is not filled from the
    // text and ends in the refusal below.
    const QString package = arguments.has(QStringLiteral("package")) ? arguments.value(QStringLiteral("package"))
                                                                     : parsed.package;
    // The record list shows a record only with its app: without a package it would never be seen.
    if (package.trimmed().isEmpty()) {
        console.fileProblem(inPath,
                            QStringLiteral("no package name: give the app's package with --package P "
                                           "(the record list shows a record only with its app)"));
        return RecordTool::BadInput;
    }
    // Names the new files, while name below is what the description shows. "take.v2.txt" gives
    // "take.v2".
    const QString baseName = inPath == QLatin1String("-") ? QStringLiteral("imported")
                                                          : QFileInfo(inPath).completeBaseName();
    const QString name = arguments.has(QStringLiteral("name")) ? arguments.value(QStringLiteral("name"))
                                                               : (parsed.name.isEmpty() ? baseName : parsed.name);
    // The duration never ends before the last step: a noted 2000000 us with a last step at 2500000
    // us gives 2500000. Without a noted duration the last step's time is the length.
    const quint32 durationUs = parsed.hasDuration ? std::max(parsed.durationUs, parsed.steps.back().stepId)
                                                  : parsed.steps.back().stepId;

    // Starts from a fresh description; insert replaces a key that is already there, so the values
    // set below win over those it came with.
    QJsonObject description = NewRecord::freshDescription(durationUs);
    description.insert(keyName, name);
    description.insert(keyPackageName, package);
    description.insert(keyWidth, width);
    description.insert(keyHeight, height);
    description.insert(keyTarvikId, parsed.instance);
    // Made absolute, so that the path printed at the end does not depend on the working directory.
    QString directory = QDir(arguments.value(QStringLiteral("output"))).absolutePath();
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    const QString written = NewRecord::write(directory, baseName, parsed.steps, description, &problem);
    if (written.isEmpty()) {
        console.fileProblem(inPath, problem);
        return RecordTool::BadInput;
    }
    console.print(written + QLatin1Char('\n'));
    return RecordTool::Ok;
}

} // namespace

const Command& exportCommand()
{
    static const Command command{
        "export",
        "the record as an evemu device and its events (E: <sec>.<usec> <type> <code> <value>)",
        "Usage: tarvik-record export FILE [-o OUT.txt] [--events-only] [--force]\n"
        "Writes the record FILE in the evemu text format: first a device header (N:, I:, P:, B:\n"
        "and A: lines) for a virtual multi-touch screen of the record's size with the keys, buttons\n"
        "and other codes it uses, so that \"evemu-device OUT.txt\" makes the device and\n"
        "\"evemu-play OUT.txt\" plays the record into it; then the steps in the Linux evdev text\n"
        "event format, one line each:\n"
        "  E: <seconds>.<microseconds> <type> <code> <value>\n"
        "type and code as 4-digit hex, value in decimal, each line followed by a comment with the\n"
        "Linux input names and the event kind. Comment lines before the events give the record's\n"
        "name, package, size, instance and duration. import reads the text back into the same steps.\n"
        "A record without a size gets the screen that its positions reach.\n"
        "\n"
        "  -o, --output OUT.txt   the file to write (written whole or not at all; only a regular\n"
        "                         file is replaced, never a FIFO, a device or a symbolic link);\n"
        "                         standard output when missing or \"-\"\n"
        "  --events-only          the comments and event lines alone, without the device header\n" TARVIK_FORCE_HELP
        "\n"
        "Exit status: 0 ok, 2 bad usage or unreadable input.\n",
        {OptionSpec{QStringLiteral("output"), QLatin1Char('o'), true},
         OptionSpec{QStringLiteral("events-only"), QChar(), false}, forceOption},
        runExport,
    };
    return command;
}

const Command& importCommand()
{
    // There is no forceOption in this list, unlike in the commands that read a record: the input
    // here is text, and a malformed one is refused.
    static const Command command{
        "import",
        "evemu or libinput recordings of Linux input events as a new record pair in a directory",
        "Usage: tarvik-record import IN.txt -o DIR [--package P] [--name N] [--width W] [--height H]\n"
        "                           [--device N]\n"
        "Reads Linux input events and writes them as a new record pair in DIR, under the first free\n"
        "name made from IN's name. IN is one of:\n"
        "  - evemu text (what export, evemu-record and evemu-describe write): \"E: <sec>.<usec>\n"
        "    <type> <code> <value>\" lines, type and code in hex; the size comes from the device\n"
        "    header's A: lines of ABS_MT_POSITION_X and _Y (maximum + 1); other lines are ignored\n"
        "  - a \"libinput record\" YAML file: the evdev events of one device, its size from the\n"
        "    absinfo of ABS_MT_POSITION_X and _Y (maximum + 1)\n"
        "Times count from the first event (from \"# start:\" in a text that export wrote). Keyboard\n"
        "key frames get event kind 1, everything else kind 0, unless a line's comment gives its\n"
        "kind. Name, package, size and duration come from the text's comments when export wrote it;\n"
        "the options override them. A record needs its app's package: without --package and without\n"
        "one in the text the import is refused. IN.txt \"-\" reads standard input. Prints the path\n"
        "of the new description.\n"
        "\n"
        "  -o, --output DIR   the directory of the new pair (created when missing)\n"
        "  --package P        the app's package name; the record list shows records by app\n"
        "  --name N           the app's display name (default: from the text, or IN's name)\n"
        "  --width W, --height H   the screen size the record was made on\n"
        "  --device N         the device of a libinput recording that holds several, from 0\n"
        "\n"
        "Exit status: 0 ok, 2 bad usage, unreadable or malformed input, or a pair not written.\n",
        {OptionSpec{QStringLiteral("output"), QLatin1Char('o'), true},
         OptionSpec{QStringLiteral("name"), QChar(), true}, OptionSpec{QStringLiteral("package"), QChar(), true},
         OptionSpec{QStringLiteral("width"), QChar(), true}, OptionSpec{QStringLiteral("height"), QChar(), true},
         OptionSpec{QStringLiteral("device"), QChar(), true}},
        runImport,
    };
    return command;
}
