// Engine figures, one per line ("name: value unit"). The replay thread is measured side by side with
// a reference loop that polls without sleeping, as a replay loop would that never waits on a
// deadline; the capture thread's cost per stamped event and its idle CPU use follow.
#include "record/playrecordthread.h"
#include "record/recordthread.h"
#include "recordfixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVector>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// In microseconds, so the 99th percentile of a replay's pushes may come at most 1 ms after their
// due time.
const double targetLatenessP99Us = 1000.0;
// The busy loop must use at least this many times the CPU per wall second that the replay thread
// uses.
const double targetCpuRatio = 20.0;

// Counts the CPU time of all threads in the process, so only differences mean anything, and
// whatever else runs between two readings is charged to the thing being measured.
double processCpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.6g %s\n", name, value, unit);
    // Flushed per line, so the figures already printed survive if a later bench dies.
    std::fflush(stdout);
}

// The temporary from toUtf8() lives until the end of the full expression, so the pointer stays
// valid during the call.
void figure(const QString& name, double value, const char* unit)
{
    figure(name.toUtf8().constData(), value, unit);
}

// --- what the replay pushes and when ------------------------------------------------------

std::vector<Clock::time_point> g_pushTimes;
// Serves both as the next free slot in g_pushTimes and as the total number of pushes.
std::atomic<int> g_pushCount{0};

// Runs on the replaying thread, for both replays. Each push claims its own slot; pushes beyond the
// expected number are counted but not stamped, so a surplus shows in the count without writing
// past the vector.
void* recordPush(int, int, int, int)
{
    const int i = g_pushCount.fetch_add(1);
    if (i < int(g_pushTimes.size()))
        g_pushTimes[size_t(i)] = Clock::now();
    return nullptr;
}

// Call it only while no replay runs: the vector is reassigned without a lock.
void resetPushes(size_t expected)
{
    g_pushTimes.assign(expected, Clock::time_point());
    g_pushCount = 0;
}

// The replay thread logs "Start play recording" right after it starts its clock: the moment the
// line arrives is the clock's start, late by the few microseconds the logging takes (so the
// lateness figures of our replay lean a little low, never high).
std::atomic<Clock::rep> g_replayClockStart{0};
// Raised by messageHandler; startCapture compares it before and after an event to learn whether
// that event was refused.
std::atomic<int> g_refusedEvents{0};

// Two measurements depend on the exact log texts matched here: the clock start of our replay and
// the refusals startCapture watches. Rewording either message where it is logged breaks them.
// Other debug and info lines are dropped; the rest goes to stderr, away from the figures.
void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message == QLatin1String("Start play recording"))
        g_replayClockStart = Clock::now().time_since_epoch().count();
    else if (message.startsWith(QLatin1String("Sorry, You can't record")))
        ++g_refusedEvents;
    else if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct Record {
    QString name;
    QVector<FixtureStep> steps;
    uint32_t durationUs;
};

// The generator has a fixed seed, so each run replays the same steps. The first step is due at 20
// ms; the first draw gives (state >> 16) % 31 = 17, so the second is due at 20 + 20 + 17 = 57 ms.
Record sparseRecord()
{
    Record record{QStringLiteral("sparse"), {}, 0};
    uint32_t state = 12345;
    for (uint32_t ms = 20; ms < 6000;) {
        record.steps.push_back({3, 57, uint32_t(record.steps.size()), ms * 1000u, 1});
        state = state * 1103515245u + 12345u;
        ms += 20 + (state >> 16) % 31; // 20 to 50 ms apart
    }
    // stepId is the due time in microseconds; the record lasts 20 ms beyond its last step.
    record.durationUs = record.steps.last().stepId + 20000u;
    return record;
}

// Has 200 bursts of 8 steps, 1600 in all, one burst every 10 ms. The last burst starts at 10 + 199
// * 10 = 2000 ms and its last steps fall at 2001 ms, which makes the record 2.011 s long.
Record denseRecord()
{
    Record record{QStringLiteral("dense"), {}, 0};
    for (uint32_t burst = 0; burst < 200; ++burst) {
        const uint32_t ms = 10 + burst * 10;
        for (int i = 0; i < 8; ++i) // five steps in one millisecond, three in the next
            record.steps.push_back({3, 57, uint32_t(record.steps.size()), (ms + (i < 5 ? 0 : 1)) * 1000u, 1});
    }
    record.durationUs = record.steps.last().stepId + 10000u;
    return record;
}

// latenessUs is in ascending order once measure() has filled it; percentile() and the maximum in
// printReplay rely on that.
struct Measurement {
    std::vector<double> latenessUs;
    double cpuPerWallSecond = 0;
    int pushed = 0;
};

// Pairs the i-th push with the i-th step, which holds only if steps are pushed in record order.
// The replay must have ended before this is called.
Measurement measure(const Record& record, Clock::time_point clockStart, double cpuSeconds, double wallSeconds)
{
    Measurement m;
    m.pushed = g_pushCount;
    m.cpuPerWallSecond = cpuSeconds / wallSeconds;
    // A replay may push fewer or more steps than the record holds; only pairs that exist on both
    // sides are compared.
    const int n = std::min(m.pushed, int(record.steps.size()));
    for (int i = 0; i < n; ++i) {
        const auto due = clockStart + std::chrono::microseconds(record.steps.at(i).stepId);
        m.latenessUs.push_back(std::chrono::duration<double, std::micro>(g_pushTimes[size_t(i)] - due).count());
    }
    std::sort(m.latenessUs.begin(), m.latenessUs.end());
    return m;
}

Measurement replayWithOurThread(const Record& record, const QString& descriptionPath)
{
    resetPushes(size_t(record.steps.size()));
    PlayRecordThread thread;
    thread.registerCallback(&recordPush);
    thread.setFileName(descriptionPath);
    const double cpu0 = processCpuSeconds();
    const Clock::time_point wall0 = Clock::now();
    thread.start();
    // Returns when the thread has ended, so the push times and the logged clock start are complete
    // before they are read. Wall and CPU time therefore also include the thread's start and end.
    thread.wait();
    const double wall = secondsBetween(wall0, Clock::now());
    const double cpu = processCpuSeconds() - cpu0;
    const Clock::time_point clockStart{Clock::duration(g_replayClockStart.load())};
    return measure(record, clockStart, cpu, wall);
}

// The reference: the replay loop polling without sleeping, with its queue of shared steps taken
// from the head and re-queued at the tail, on a millisecond clock, one round.
void busyReplayLoop(const Record& record, Clock::time_point* clockStart)
{
    // due is kept apart from the step because it is what moves when a step is queued for a later
    // round.
    struct QueuedStep {
        FixtureStep step;
        qint64 due;
    };
    QVector<std::shared_ptr<QueuedStep>> queue;
    for (const FixtureStep& s : record.steps)
        queue.append(std::make_shared<QueuedStep>(QueuedStep{s, qint64(s.stepId)}));

    const qint64 duration = record.durationUs;
    const qint64 loopInterval = 1000000;
    const bool manualStop = false;
    const bool paused = false;
    const qint64 pauseTime = 0;
    // With one round left, a pushed step is not queued again, so the queue runs empty after the
    // last step.
    qint64 remainingRounds = 1;
    qint64 round = 1;
    const int stepsPerRound = queue.size();
    int requeued = 0;

    *clockStart = Clock::now();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (paused) {
            QThread::msleep(1);
            continue;
        }
        // elapsed() counts whole milliseconds; times 1000 it compares with the microsecond due
        // times but advances in jumps of 1000.
        qint64 now = timer.elapsed() * 1000;
        const bool roundDue = duration * round + pauseTime - now <= 1;
        if (queue.isEmpty()) {
            // The loop ends at the record's duration, not at the last push, and keeps polling in
            // between. For the dense record that is when elapsed() reaches 2011 ms.
            if (roundDue)
                break;
            continue;
        }
        if (requeued == stepsPerRound) {
            if (!roundDue)
                continue;
            requeued = 0;
            --remainingRounds;
            ++round;
        }
        std::shared_ptr<QueuedStep> head = queue.first();
        now = timer.elapsed() * 1000;
        // A step due at 20000 is still 1000 away when the clock reads 19 ms, so the loop spins; at
        // 20 ms the difference is 0 and it is pushed.
        if (head->due - now + pauseTime > 1)
            continue;
        recordPush(head->step.type, head->step.code, int(head->step.value), int(head->step.eventType));
        queue.removeFirst();
        if (manualStop || remainingRounds != 1) {
            head->due += loopInterval + duration;
            queue.append(head);
            ++requeued;
        }
    }
}

// Takes the same readings as replayWithOurThread, with the loop on a thread of its own. std::cref
// keeps std::thread from copying the record, and join() must come before clockStart and the push
// times are read.
Measurement replayWithBusyLoop(const Record& record)
{
    resetPushes(size_t(record.steps.size()));
    Clock::time_point clockStart;
    const double cpu0 = processCpuSeconds();
    const Clock::time_point wall0 = Clock::now();
    std::thread loop(busyReplayLoop, std::cref(record), &clockStart);
    loop.join();
    const double wall = secondsBetween(wall0, Clock::now());
    const double cpu = processCpuSeconds() - cpu0;
    return measure(record, clockStart, cpu, wall);
}

// Nearest rank on an ascending list: for 1600 values and p = 0.99 the rank is 1584, so the element
// at index 1583 is returned. The rank is kept between 1 and the size; an empty list gives 0.
double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t rank = size_t(std::max(1.0, std::ceil(p * double(sorted.size()))));
    return sorted[std::min(rank, sorted.size()) - 1];
}

void printReplay(const QString& prefix, const Record& record, const Measurement& m)
{
    figure(prefix + QStringLiteral(".pushed"), m.pushed, "steps");
    figure(prefix + QStringLiteral(".lateness_median"), percentile(m.latenessUs, 0.5), "us");
    figure(prefix + QStringLiteral(".lateness_p99"), percentile(m.latenessUs, 0.99), "us");
    figure(prefix + QStringLiteral(".lateness_max"), m.latenessUs.empty() ? 0 : m.latenessUs.back(), "us");
    figure(prefix + QStringLiteral(".cpu_per_wall_second"), m.cpuPerWallSecond, "s/s");
    if (m.pushed != record.steps.size())
        std::fprintf(stderr, "%s pushed %d of %d steps\n", qPrintable(prefix), m.pushed, record.steps.size());
}

// The two replays run one after the other, never together, because the CPU clock covers the whole
// process and they share the push buffer.
void benchReplay(const Record& record, const QString& directory)
{
    const QString description = writeRecordPair(directory, record.name, record.steps, record.durationUs);
    exitUnlessWritten(!description.isEmpty(), record.name);
    const QString prefix = QStringLiteral("replay.") + record.name;
    figure(prefix + QStringLiteral(".steps"), record.steps.size(), "steps");
    figure(prefix + QStringLiteral(".length"), record.durationUs / 1e6, "s");

    const Measurement ours = replayWithOurThread(record, description);
    const Measurement busy = replayWithBusyLoop(record);
    printReplay(prefix + QStringLiteral(".ours"), record, ours);
    printReplay(prefix + QStringLiteral(".busy_loop"), record, busy);

    // The lower bound on the divisor prevents a division by zero if our replay used no measurable
    // CPU time.
    const double ratio = busy.cpuPerWallSecond / std::max(ours.cpuPerWallSecond, 1e-9);
    figure(prefix + QStringLiteral(".cpu_ratio_busy_to_ours"), ratio, "x");
    figure(prefix + QStringLiteral(".ours.meets_p99_target"),
           percentile(ours.latenessUs, 0.99) <= targetLatenessP99Us ? 1 : 0, "bool");
    figure(prefix + QStringLiteral(".ours.meets_cpu_target"), ratio >= targetCpuRatio ? 1 : 0, "bool");
}

// --- capture ------------------------------------------------------------------------------

// A capture accepts events once its clock runs; until then each event is refused with a log line.
bool startCapture(RecordThread& thread, const QString& directory, const QString& appName)
{
    thread.setAppName(appName);
    thread.setPackageName(QStringLiteral("com.example.bench"));
    thread.setFilePath(directory);
    thread.start();
    // Up to 5000 tries with a 1 ms sleep after each refusal, so it gives up after 5 s or a little
    // more.
    for (int attempt = 0; attempt < 5000; ++attempt) {
        const int refused = g_refusedEvents;
        thread.pollingEvent(0, 0, 0, 0);
        // Qt calls the message handler on the logging thread before the log call returns, so a
        // refusal logged inside pollingEvent is already counted here. An unchanged count means the
        // probe was accepted.
        if (g_refusedEvents == refused)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void benchCapture(const QString& directory)
{
    const int events = 200000;
    {
        RecordThread thread;
        if (!startCapture(thread, directory + QStringLiteral("polling/"), QStringLiteral("BenchPolling"))) {
            std::fprintf(stderr, "capture did not start\n");
            return;
        }
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < events; ++i)
            thread.pollingEvent(3, 57, i, 1);
        // Read before stopRecord(), so ending the capture is not part of the cost per event. 0.02
        // s for the 200,000 events would be 100 ns each.
        const double seconds = secondsBetween(t0, Clock::now());
        thread.stopRecord();
        // The thread must have finished before the object goes out of scope; destroying a running
        // QThread aborts the program.
        thread.wait();
        figure("capture.polling_event_cost", seconds * 1e9 / events, "ns/event");
        figure("capture.polling_events", events, "events");
    }
    {
        RecordThread thread;
        if (!startCapture(thread, directory + QStringLiteral("idle/"), QStringLiteral("BenchIdle"))) {
            std::fprintf(stderr, "capture did not start\n");
            return;
        }
        // Taken after the capture has started, so its startup is left out. This thread then
        // sleeps, which leaves the capture thread's own use in the reading.
        const double cpu0 = processCpuSeconds();
        const Clock::time_point wall0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double wall = secondsBetween(wall0, Clock::now());
        const double cpu = processCpuSeconds() - cpu0;
        thread.stopRecord();
        thread.wait();
        figure("capture.idle_seconds", wall, "s");
        figure("capture.idle_cpu_per_wall_second", cpu / wall, "s/s");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Must be installed before the benches run: without it no refusal is counted and no replay
    // clock start is noted.
    qInstallMessageHandler(messageHandler);
    QTemporaryDir temporary;
    if (!temporary.isValid()) {
        std::fprintf(stderr, "cannot create a temporary directory\n");
        return 1;
    }
    // The trailing slash matters, since benchCapture appends its folder names directly.
    const QString directory = temporary.path() + QStringLiteral("/");

    figure("target.replay_lateness_p99_at_most", targetLatenessP99Us, "us");
    figure("target.replay_cpu_ratio_busy_to_ours_at_least", targetCpuRatio, "x");
    figure("machine.cores", std::thread::hardware_concurrency(), "cores");

    // The replay plays only records of the record directory, below the program's own folder.
    const QString records = QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
    QDir().mkpath(records);
    benchReplay(sparseRecord(), records);
    benchReplay(denseRecord(), records);
    // Removes the whole directory with everything in it, so both replays must be done with their
    // files by now.
    QDir(records).removeRecursively();
    benchCapture(directory);
    return 0;
}
