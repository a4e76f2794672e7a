// tarvik-record on long records: a record of 1,000,000 steps (and one of 10,000 beside it, to show
// that memory does not grow with the record) through info, verify, export, dump and import (which
// holds the steps it writes), each run as the built program the way a user runs it. Figures, one
// per line ("name: value unit"): the median wall time of three runs and the child's peak resident
// memory (which cannot be below this process's own peak, about 9 MiB: a child starts as a copy of
// it).
#include "record/recordfiles.h"
#include "record/stepfile.h"
#include "recordfixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Step = StepFile::Step;

void figure(const std::string& name, double value, const char* unit)
{
    std::printf("%s: %.6g %s\n", name.c_str(), value, unit);
    std::fflush(stdout);
}

// Swipes of 100 frames, one frame per millisecond: a finger down with its position, moves of
// two axes each, a lift. About three steps per frame, as a touch screen reports. Made and written
// a block at a time: the children's peak memory includes this process's at the moment it starts
// them, so it must stay small.
class SwipeWriter
{
public:
    explicit SwipeWriter(const QString& path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(path);
    }

    // Writes at least count steps and ends with the finger lifted; returns the last step time.
    quint32 write(size_t count)
    {
        while (m_written + m_block.size() < count) {
            frame();
            if (m_block.size() >= 65536)
                flush();
        }
        while (m_frame != 0)
            frame();
        flush();
        return m_timeUs - 1000;
    }

    qint64 steps() const { return qint64(m_written); }

private:
    static void fail(const QString& path)
    {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }

    void add(quint16 type, quint16 code, qint32 value)
    {
        m_block.push_back(Step{type, code, quint32(value), m_timeUs, 0});
    }

    void frame()
    {
        if (m_frame == 0) {
            add(EV_ABS, ABS_MT_TRACKING_ID, m_trackingId++ & 0xffff);
            add(EV_ABS, ABS_MT_POSITION_X, 100);
            add(EV_ABS, ABS_MT_POSITION_Y, 200);
            add(EV_KEY, BTN_TOUCH, 1);
        } else if (m_frame < 99) {
            add(EV_ABS, ABS_MT_POSITION_X, 100 + m_frame * 5);
            add(EV_ABS, ABS_MT_POSITION_Y, 200 + m_frame * 3);
        } else {
            add(EV_ABS, ABS_MT_TRACKING_ID, -1);
            add(EV_KEY, BTN_TOUCH, 0);
        }
        add(EV_SYN, SYN_REPORT, 0);
        m_frame = (m_frame + 1) % 100;
        m_timeUs += 1000;
    }

    void flush()
    {
        const QByteArray bytes = StepFile::encode(m_block);
        if (m_file.write(bytes) != bytes.size())
            fail(m_file.fileName());
        m_written += m_block.size();
        m_block.clear();
    }

    QFile m_file;
    std::vector<Step> m_block;
    size_t m_written = 0;
    quint32 m_timeUs = 0;
    int m_frame = 0;
    qint32 m_trackingId = 0;
};

// A record pair of at least count steps; returns the description path.
QString writeRecord(const QString& dir, size_t count, qint64* steps)
{
    const QString stepPath = dir + QStringLiteral("steps%1.record").arg(count);
    SwipeWriter writer(stepPath);
    const quint32 durationUs = writer.write(count);
    *steps = writer.steps();
    const QString descriptionPath = RecordFiles::descriptionOf(stepPath);
    if (!RecordFiles::writeDescription(descriptionPath, captureDescription(stepPath, durationUs),
                                       QJsonDocument::Compact)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(descriptionPath));
        std::exit(1);
    }
    return descriptionPath;
}

// Writes the record in a child process and returns its step count: the memory used for writing
// never becomes part of this process's peak, which every tool run below would inherit.
qint64 writeRecordApart(const QString& dir, size_t count)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        qint64 steps = 0;
        writeRecord(dir, count, &steps);
        const ssize_t written = ::write(pipeEnds[1], &steps, sizeof(steps));
        _exit(written == ssize_t(sizeof(steps)) ? 0 : 1);
    }
    qint64 steps = 0;
    int status = 0;
    const ssize_t got = ::read(pipeEnds[0], &steps, sizeof(steps));
    waitpid(pid, &status, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    if (got != ssize_t(sizeof(steps)) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cannot write the record of %zu steps\n", count);
        std::exit(1);
    }
    return steps;
}

struct ChildRun {
    int status = -1;
    double seconds = 0;
    double peakMiB = 0;
};

// Runs the tool with its output to /dev/null (or where it is told to write).
ChildRun runTool(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = TARVIK_RECORD_TOOL;
    argv.push_back(&program[0]);
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies)
        argv.push_back(&argument[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    QElapsedTimer timer;
    timer.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMiB = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Median time of three runs, and the largest peak memory among them.
void measure(const std::string& name, const std::vector<std::string>& arguments, int expectedStatus)
{
    std::vector<double> times;
    double peak = 0;
    for (int i = 0; i < 3; ++i) {
        const ChildRun run = runTool(arguments);
        if (run.status != expectedStatus) {
            std::fprintf(stderr, "%s: exit status %d, expected %d\n", name.c_str(), run.status, expectedStatus);
            std::exit(1);
        }
        times.push_back(run.seconds);
        peak = std::max(peak, run.peakMiB);
    }
    std::sort(times.begin(), times.end());
    figure(name + " time", times[1], "s");
    figure(name + " peak memory", peak, "MiB");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');

    // What every run below pays before it reads a step.
    measure("program start (--help)", {"--help"}, 0);
    for (size_t count : {size_t(10000), size_t(1000000)}) {
        const qint64 steps = writeRecordApart(folder, count);
        const std::string path = (folder + QStringLiteral("steps%1.config").arg(count)).toStdString();
        const std::string label = std::to_string(steps) + " steps";
        const std::string text = (folder + QStringLiteral("steps%1.txt").arg(count)).toStdString();
        measure("info " + label, {"info", path}, 0);
        measure("verify " + label, {"verify", path}, 0);
        measure("export " + label, {"export", path, "-o", text}, 0);
        figure("export " + label + " text size",
               double(QFileInfo(QString::fromStdString(text)).size()) / (1024.0 * 1024.0), "MiB");
        measure("dump " + label, {"dump", path}, 0);
        // Each run adds one more pair under the next free name.
        measure("import " + label, {"import", text, "-o", (folder + QStringLiteral("imported")).toStdString()}, 0);
    }
    return 0;
}
