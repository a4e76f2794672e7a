// export: a record as Linux evdev text events; import: such a text as a new record.
#include "recordtool/commands.h"

#include "TarvikRecordPlugin_global.h"
#include "recordtool/evdevtext.h"
#include "recordtool/newrecord.h"
#include "recordtool/recordtool.h"
#include "recordtool/stepreading.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <algorithm>

namespace {

bool toStandardOutput(const Arguments& arguments)
{
    return !arguments.has(QStringLiteral("output")) || arguments.value(QStringLiteral("output")) == QLatin1String("-");
}

int runExport(const Arguments& arguments, const Console& console)
{
    RecordSource source;
    StepStream stream;
    if (!openOneRecord(arguments, console, &source, &stream))
        return RecordTool::BadInput;

    // A text file is written whole or not at all, like a record.
    const QString outPath = arguments.value(QStringLiteral("output"));
    const QString outCanonical = QFileInfo(outPath).canonicalFilePath();
    if (!toStandardOutput(arguments) && !outCanonical.isEmpty()
        && (outCanonical == QFileInfo(source.stepFilePath).canonicalFilePath()
            || outCanonical == QFileInfo(source.descriptionPath).canonicalFilePath())) {
        console.fileProblem(outPath, QStringLiteral("is a file of the record itself: not overwritten"));
        return RecordTool::BadInput;
    }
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
    EvdevText::writeHeader(line, source);
    for (auto* block = &stream.next(); !block->empty(); block = &stream.next()) {
        for (const auto& step : *block)
            EvdevText::writeEvent(line, step);
    }
    const bool written = line.flush();
    if (!finishedWhole(stream, source, console))
        return RecordTool::BadInput; // the save file is dropped unwritten
    if (!written || (device == &file && !file.commit())) {
        console.fileProblem(toStandardOutput(arguments) ? QStringLiteral("standard output") : outPath,
                            QStringLiteral("cannot be written"));
        return RecordTool::BadInput;
    }
    return RecordTool::Ok;
}

int runImport(const Arguments& arguments, const Console& console)
{
    if (arguments.files().size() != 1 || !arguments.has(QStringLiteral("output"))) {
        console.message(QStringLiteral("needs one IN.txt and -o DIR (see tarvik-record import --help)"));
        return RecordTool::BadInput;
    }
    const QString inPath = arguments.files().first();
    QFile in;
    if (inPath == QLatin1String("-")) {
        in.open(stdin, QIODevice::ReadOnly);
    } else {
        in.setFileName(inPath);
        // A FIFO or a device would block the reader or never end.
        if (!QFileInfo(inPath).isFile() || !in.open(QIODevice::ReadOnly)) {
            console.fileProblem(
                inPath, QFileInfo::exists(inPath) ? QStringLiteral("cannot be read") : QStringLiteral("no such file"));
            return RecordTool::BadInput;
        }
    }
    EvdevText::Parsed parsed;
    qint64 lineNumber = 0;
    QString problem;
    if (!EvdevText::parse(&in, &parsed, &lineNumber, &problem)) {
        console.fileProblem(QStringLiteral("%1:%2").arg(inPath).arg(lineNumber), problem);
        return RecordTool::BadInput;
    }
    if (parsed.steps.empty()) {
        console.fileProblem(inPath, QStringLiteral("holds no \"E:\" event line"));
        return RecordTool::BadInput;
    }

    int width = parsed.width;
    int height = parsed.height;
    if ((arguments.has(QStringLiteral("width")) && !arguments.integer(QStringLiteral("width"), &width, &problem))
        || (arguments.has(QStringLiteral("height"))
            && !arguments.integer(QStringLiteral("height"), &height, &problem))) {
        console.message(problem);
        return RecordTool::BadInput;
    }
    const QString baseName = inPath == QLatin1String("-") ? QStringLiteral("imported")
                                                          : QFileInfo(inPath).completeBaseName();
    const QString name = arguments.has(QStringLiteral("name")) ? arguments.value(QStringLiteral("name"))
                                                               : (parsed.name.isEmpty() ? baseName : parsed.name);
    const QString package = arguments.has(QStringLiteral("package")) ? arguments.value(QStringLiteral("package"))
                                                                     : parsed.package;
    const quint32 durationUs = parsed.hasDuration ? std::max(parsed.durationUs, parsed.steps.back().stepId)
                                                  : parsed.steps.back().stepId;

    QJsonObject description = NewRecord::freshDescription(durationUs);
    description.insert(keyName, name);
    description.insert(keyPackageName, package);
    description.insert(keyWidth, width);
    description.insert(keyHeight, height);
    description.insert(keyTarvikId, parsed.instance);
    QString directory = QDir(arguments.value(QStringLiteral("output"))).absolutePath();
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    const QString written = NewRecord::write(directory, baseName, parsed.steps, description, &problem);
    if (written.isEmpty()) {
        console.fileProblem(inPath, problem);
        return RecordTool::BadInput;
    }
    if (package.isEmpty())
        console.fileProblem(
            written, QStringLiteral("no package name (--package): the record list shows a record only with its app"));
    console.print(written + QLatin1Char('\n'));
    return RecordTool::Ok;
}

} // namespace

const Command& exportCommand()
{
    static const Command command{
        "export",
        "the events as Linux evdev text (E: <sec>.<usec> <type> <code> <value>)",
        "Usage: tarvik-record export FILE [-o OUT.txt]\n"
        "Writes the steps of the record FILE in the Linux evdev text event format, one line each:\n"
        "  E: <seconds>.<microseconds> <type> <code> <value>\n"
        "type and code as 4-digit hex, value in decimal, each line followed by a comment with the\n"
        "Linux input names and the event kind. Comment lines before the events give the record's\n"
        "name, package, size, instance and duration. import reads the text back into the same steps.\n"
        "\n"
        "  -o, --output OUT.txt   the file to write (written whole or not at all); standard\n"
        "                         output when missing or \"-\"\n"
        "\n"
        "Exit status: 0 ok, 2 bad usage or unreadable input.\n",
        {OptionSpec{QStringLiteral("output"), QLatin1Char('o'), true}},
        runExport,
    };
    return command;
}

const Command& importCommand()
{
    static const Command command{
        "import",
        "Linux evdev text events as a new record pair in a directory",
        "Usage: tarvik-record import IN.txt -o DIR [--name N] [--package P] [--width W] [--height H]\n"
        "Reads Linux evdev text events (\"E: <sec>.<usec> <type> <code> <value>\", type and code in\n"
        "hex; other lines are ignored) and writes them as a new record pair in DIR, under the first\n"
        "free name made from IN's name. Times count from the first event (from \"# start:\" in a\n"
        "text that export wrote). Keyboard key frames get event kind 1, everything else kind 0,\n"
        "unless a line's comment gives its kind. Name, package, size and duration come from the\n"
        "text's comments when export wrote it; the options override them. IN.txt \"-\" reads\n"
        "standard input. Prints the path of the new description.\n"
        "\n"
        "  -o, --output DIR   the directory of the new pair (created when missing)\n"
        "  --name N           the app's display name (default: from the text, or IN's name)\n"
        "  --package P        the app's package name; the record list shows records by app\n"
        "  --width W, --height H   the screen size the record was made on\n"
        "\n"
        "Exit status: 0 ok, 2 bad usage, unreadable or malformed input, or a pair not written.\n",
        {OptionSpec{QStringLiteral("output"), QLatin1Char('o'), true},
         OptionSpec{QStringLiteral("name"), QChar(), true}, OptionSpec{QStringLiteral("package"), QChar(), true},
         OptionSpec{QStringLiteral("width"), QChar(), true}, OptionSpec{QStringLiteral("height"), QChar(), true}},
        runImport,
    };
    return command;
}
