// The replay beside the ways a replay could be scheduled, in one process and on the same step files:
//   ours       the plugin's replay thread, started by the host's command START_PLAYRECORD
//   busy       a loop that polls the clock without ever sleeping
//   sleep_gap  a loop that sleeps for the gap between one step and the next (drifts)
//   deadline   a loop that sleeps to each step's absolute deadline from one start
//   floor      the deadline loop with 1 ns timer slack and a short final spin: as close as it gets
//
// Records: "even" (2,000 steps 2 ms apart), "sparse" (a step every 0.2 to 2 s, --sparse-seconds
// long, 600 by default), "bursts" (10 steps in one millisecond every 16 ms) and "rounds" (3 rounds
// of one second with a 1 s loop interval), and "even_2x" (the even record replayed at "speed" 2:
// its steps 1 ms apart, every scheduler on the same halved times). The schedulers of the sparse record run at once, each
// on its own thread (they sleep nearly all the time); the others one after the other in a shuffled
// order. Lateness is counted from the host's command (cmd_*) and from each scheduler's own start
// (own_*); end is the end against the recorded end; cpu is the replaying thread's CPU per wall
// second (a final spin included). Table replay.<record>.ratio holds our figure over each
// reference's from this run. Every push is stamped in the host's callback, as a host sees it.
//
// Our own start is the moment the replay writes "Start play recording", which it does just before
// its clock starts: each push is measured against its step's due time on the replay's own clock,
// give or take the microsecond between the line and the clock. (Until the line came first, the
// stamp followed the clock's start by the cost of writing the line, which every own_* figure of
// ours lost; and the clock counted whole milliseconds, so a burst's steps 100 µs apart all went
// out at the next millisecond, up to 900 µs late.)
//
// Table replay.instances: the "instances" record (2,000 position steps 2 ms apart) replayed into
// 1, 3 and 8 instances at once (PLAY_RECORD_ON, each instance of another size) through the
// reference host's own push callbacks, each run beside a single-instance replay (PLAY_RECORD) of
// the same record: the lateness of the last instance (last_*) against the single replay's
// (single_*), their p99 ratio, and the skew of one step across the instances, first to last (skew_*).
//
//   bench_replay [--sparse-seconds N] [--starts N] [--only RECORD]
#include "benchfigures.h"
#include "interface.h"
#include "pushchannel.h"
#include "record/stepfile.h"
#include "recordfixture.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPluginLoader>
#include <QtCore/QDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <time.h>

namespace {

using Clock = std::chrono::steady_clock;

// The four reference loops and ours share the clock: CLOCK_MONOTONIC is what steady_clock reads.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

struct Record {
    QString name;
    QVector<FixtureStep> steps;
    uint32_t durationUs = 0;
    int rounds = 1;
    int intervalSeconds = 0;
    double speed = 1.0; // the description's "speed": step times and the duration divided, not the interval

    qint64 atSpeedUs(qint64 recordedUs) const { return speed == 1.0 ? recordedUs : std::llround(recordedUs / speed); }
    qint64 roundLengthUs() const { return atSpeedUs(durationUs) + qint64(intervalSeconds) * 1000000; }
    // Every step of every round, in the order they go out, as due times from the start.
    std::vector<qint64> dueTimesUs() const
    {
        std::vector<qint64> due;
        for (int r = 0; r < rounds; ++r)
            for (const FixtureStep& s : steps)
                due.push_back(atSpeedUs(s.stepId) + r * roundLengthUs());
        return due;
    }
    qint64 recordedEndUs() const { return (rounds - 1) * roundLengthUs() + atSpeedUs(durationUs); }
};

Record evenRecord()
{
    Record r;
    r.name = QStringLiteral("even");
    for (uint32_t i = 0; i < 2000; ++i)
        r.steps.push_back({3, 57, i, 2000u + i * 2000u, 1});
    r.durationUs = r.steps.last().stepId + 2000u;
    return r;
}

Record evenRecordAtTwice()
{
    Record r = evenRecord();
    r.name = QStringLiteral("even_2x");
    r.speed = 2.0;
    return r;
}

Record sparseRecord(int seconds)
{
    Record r;
    r.name = QStringLiteral("sparse");
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> gapMs(200, 2000);
    for (uint32_t ms = 100; ms < uint32_t(seconds) * 1000u; ms += gapMs(random))
        r.steps.push_back({3, 57, uint32_t(r.steps.size()), ms * 1000u, 1});
    r.durationUs = uint32_t(seconds) * 1000000u;
    return r;
}

Record burstRecord()
{
    Record r;
    r.name = QStringLiteral("bursts");
    for (uint32_t burst = 0; burst < 200; ++burst)
        for (uint32_t i = 0; i < 10; ++i)
            r.steps.push_back({3, 57, uint32_t(r.steps.size()), 16000u + burst * 16000u + i * 100u, 1});
    r.durationUs = r.steps.last().stepId + 16000u;
    return r;
}

Record roundsRecord()
{
    Record r;
    r.name = QStringLiteral("rounds");
    for (uint32_t i = 0; i < 400; ++i)
        r.steps.push_back({3, 57, i, 2000u + i * 2500u, 1});
    r.durationUs = 1000000u;
    r.rounds = 3;
    r.intervalSeconds = 1;
    return r;
}

// What one scheduler did in one replay: when each push went out, when it started and ended.
struct Log {
    std::vector<qint64> pushNs;
    std::atomic<int> count{0};
    qint64 commandNs = 0;
    std::atomic<qint64> runningNs{0}; // the replaying thread's first moment of its own
    std::atomic<qint64> startNs{0};
    std::atomic<qint64> endNs{0};
    std::atomic<double> cpuAtStart{0};
    std::atomic<double> cpuAtEnd{0};

    void reset(size_t expected)
    {
        pushNs.assign(expected, 0);
        count = 0;
        runningNs = 0;
        startNs = 0;
        endNs = 0;
    }
    void stamp()
    {
        const qint64 at = nowNs();
        const int i = count.fetch_add(1);
        if (i < int(pushNs.size()))
            pushNs[size_t(i)] = at;
    }
    void running() { runningNs = nowNs(); }
    void started()
    {
        cpuAtStart = threadCpuSeconds();
        startNs = nowNs();
    }
    void ended()
    {
        endNs = nowNs();
        cpuAtEnd = threadCpuSeconds();
    }
};

// The host's push callback has no context pointer: ours has a log of its own.
Log g_ours;

void* pushToOurs(int, int, int, int)
{
    g_ours.stamp();
    return nullptr;
}

// The replay thread logs on its own thread as it begins, right before it starts its clock and as it ends, so
// the handler reads that thread's clock and CPU time at both moments.
void messageHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message == QLatin1String("Play record thread started"))
        g_ours.running();
    else if (message == QLatin1String("Start play recording"))
        g_ours.started();
    else if (message == QLatin1String("End of play reocrd"))
        g_ours.ended();
    else if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// --- the reference loops ------------------------------------------------------------------

// A push as a host callback costs: one indirect call.
using Push = void (*)(Log*);
void pushReference(Log* log)
{
    log->stamp();
}
volatile Push g_pushReference = &pushReference;

struct Plan {
    std::vector<qint64> dueUs;
    qint64 endUs = 0;
    std::vector<qint64> gapUs; // from one step (or the start) to the next
};

Plan planFor(const QString& stepFile, const Record& record)
{
    Plan plan;
    std::vector<StepFile::Step> steps;
    StepFile::read(stepFile, &steps);
    for (int r = 0; r < record.rounds; ++r)
        for (const StepFile::Step& s : steps)
            plan.dueUs.push_back(record.atSpeedUs(s.stepId) + r * record.roundLengthUs());
    plan.endUs = record.recordedEndUs();
    qint64 previous = 0;
    for (qint64 due : plan.dueUs) {
        plan.gapUs.push_back(due - previous);
        previous = due;
    }
    return plan;
}

timespec timespecAt(qint64 ns)
{
    return {time_t(ns / 1000000000), long(ns % 1000000000)};
}

void sleepUntilNs(qint64 ns)
{
    const timespec at = timespecAt(ns);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

void busyLoop(const QString& stepFile, const Record& record, Log* log)
{
    log->running();
    const Plan plan = planFor(stepFile, record);
    log->started();
    const qint64 start = log->startNs;
    for (qint64 due : plan.dueUs) {
        while (nowNs() - start < due * 1000) {
        }
        g_pushReference(log);
    }
    while (nowNs() - start < plan.endUs * 1000) {
    }
    log->ended();
}

void sleepGapLoop(const QString& stepFile, const Record& record, Log* log)
{
    log->running();
    const Plan plan = planFor(stepFile, record);
    log->started();
    qint64 previous = 0;
    for (qint64 gap : plan.gapUs) {
        std::this_thread::sleep_for(std::chrono::microseconds(gap));
        g_pushReference(log);
        previous += gap;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(plan.endUs - previous));
    log->ended();
}

void deadlineLoop(const QString& stepFile, const Record& record, Log* log)
{
    log->running();
    const Plan plan = planFor(stepFile, record);
    log->started();
    const qint64 start = log->startNs;
    for (qint64 due : plan.dueUs) {
        sleepUntilNs(start + due * 1000);
        g_pushReference(log);
    }
    sleepUntilNs(start + plan.endUs * 1000);
    log->ended();
}

// Sleeps to a little before each deadline, then spins the rest: the wake-up's own latency is
// what is left, so no sleeping scheduler can do much better.
void floorLoop(const QString& stepFile, const Record& record, Log* log)
{
    log->running();
    const qint64 spinNs = 60000;
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const Plan plan = planFor(stepFile, record);
    log->started();
    const qint64 start = log->startNs;
    auto waitFor = [&](qint64 dueUs) {
        const qint64 at = start + dueUs * 1000;
        if (at - nowNs() > spinNs)
            sleepUntilNs(at - spinNs);
        while (nowNs() < at) {
        }
    };
    for (qint64 due : plan.dueUs) {
        waitFor(due);
        g_pushReference(log);
    }
    waitFor(plan.endUs);
    log->ended();
}

using Loop = void (*)(const QString&, const Record&, Log*);

struct Scheduler {
    QString name;
    Loop loop; // null for ours
    Log log;
};

// --- measuring ----------------------------------------------------------------------------

class OurReplay
{
public:
    explicit OurReplay(TarvikPluginInterface* plugin)
        : m_plugin(plugin)
    {
        m_plugin->operate(REGISTER_CALLBACK, {QVariant::fromValue<void*>(reinterpret_cast<void*>(&pushToOurs))});
    }
    void start(const QString& description)
    {
        g_ours.commandNs = nowNs();
        m_plugin->operate(START_PLAYRECORD, {description});
    }
    // The end is logged on the replay thread; the main thread only waits for it.
    bool waitForEnd(qint64 timeoutMs)
    {
        const qint64 until = nowNs() + timeoutMs * 1000000;
        while (g_ours.endNs == 0 && nowNs() < until) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        // Let the thread get out of run() before the next command.
        QThread::msleep(20);
        return g_ours.endNs != 0;
    }

private:
    TarvikPluginInterface* m_plugin;
};

void summarize(const Record& record, const std::vector<qint64>& dueUs, const QString& name, const Log& log,
               std::map<QString, double>* summary)
{
    const int pushed = std::min(log.count.load(), int(log.pushNs.size()));
    std::vector<double> fromCommand, fromStart, inOrder;
    for (int i = 0; i < pushed; ++i) {
        const double own = double(log.pushNs[size_t(i)] - log.startNs - dueUs[size_t(i)] * 1000) / 1000.0;
        inOrder.push_back(own);
        fromStart.push_back(own);
        fromCommand.push_back(double(log.pushNs[size_t(i)] - log.commandNs - dueUs[size_t(i)] * 1000) / 1000.0);
    }
    std::sort(fromCommand.begin(), fromCommand.end());
    std::sort(fromStart.begin(), fromStart.end());

    // Drift: how much later the last tenth of the steps go out than the first tenth.
    double drift = 0;
    if (pushed >= 2) {
        const size_t tenth = std::max<size_t>(1, inOrder.size() / 10);
        std::vector<double> first(inOrder.begin(), inOrder.begin() + long(tenth));
        std::vector<double> last(inOrder.end() - long(tenth), inOrder.end());
        std::sort(first.begin(), first.end());
        std::sort(last.begin(), last.end());
        drift = percentile(last, 0.5) - percentile(first, 0.5);
    }
    const double wall = double(log.endNs - log.startNs) / 1e9;
    const double cpu = wall > 0 ? (log.cpuAtEnd - log.cpuAtStart) / wall : 0;

    std::map<QString, double>& s = *summary;
    s[QStringLiteral("start_delay")] = double(log.startNs - log.commandNs) / 1000.0;
    s[QStringLiteral("start_spawn")] = double(log.runningNs - log.commandNs) / 1000.0;
    s[QStringLiteral("start_load")] = double(log.startNs - log.runningNs) / 1000.0;
    s[QStringLiteral("cmd_p50")] = percentile(fromCommand, 0.5);
    s[QStringLiteral("cmd_p99")] = percentile(fromCommand, 0.99);
    s[QStringLiteral("cmd_p999")] = percentile(fromCommand, 0.999);
    s[QStringLiteral("cmd_max")] = percentile(fromCommand, 1.0);
    s[QStringLiteral("own_p50")] = percentile(fromStart, 0.5);
    s[QStringLiteral("own_p99")] = percentile(fromStart, 0.99);
    s[QStringLiteral("own_p999")] = percentile(fromStart, 0.999);
    s[QStringLiteral("own_max")] = percentile(fromStart, 1.0);
    s[QStringLiteral("drift")] = drift;
    s[QStringLiteral("end")] = double(log.endNs - log.startNs - record.recordedEndUs() * 1000) / 1000.0;
    s[QStringLiteral("cpu")] = cpu;
    s[QStringLiteral("pushed")] = pushed;
    if (pushed != int(dueUs.size()))
        std::fprintf(stderr, "%s: %s pushed %d of %d steps\n", qPrintable(record.name), qPrintable(name), pushed,
                     int(dueUs.size()));
}

// Two tables per record, lateness and the rest, a row per scheduler; then the ratios.
void printSummaries(const Record& record, const std::vector<std::pair<QString, std::map<QString, double>>>& rows)
{
    const char* const lateness[] = {"cmd_p50", "cmd_p99", "cmd_p999", "cmd_max",
                                    "own_p50", "own_p99", "own_p999", "own_max"};
    const char* const timing[] = {"pushed", "start_delay", "start_spawn", "start_load", "drift", "end", "cpu"};
    const char* const ratios[] = {"cpu", "own_p99", "own_max", "cmd_p99", "end"};
    for (const auto& row : rows) {
        std::map<QString, double> s = row.second;
        for (const char* key : lateness)
            figure(QStringLiteral("replay.%1.lateness.%2.%3").arg(record.name, row.first, QLatin1String(key)),
                   s[QLatin1String(key)], "us");
        for (const char* key : timing) {
            const QLatin1String k(key);
            const char* unit = k == QLatin1String("cpu") ? "s/s" : k == QLatin1String("pushed") ? "steps" : "us";
            figure(QStringLiteral("replay.%1.timing.%2.%3").arg(record.name, row.first, k), s[k], unit);
        }
    }
    // Ours to each reference; where the reference's figure is 0 or below there is no ratio.
    std::map<QString, double> ours = rows.front().second;
    for (size_t i = 1; i < rows.size(); ++i) {
        std::map<QString, double> reference = rows[i].second;
        for (const char* key : ratios) {
            if (reference[QLatin1String(key)] > 0)
                figure(QStringLiteral("replay.%1.ratio.ours_per_%2.%3")
                           .arg(record.name, rows[i].first, QLatin1String(key)),
                       ours[QLatin1String(key)] / reference[QLatin1String(key)], "x");
        }
    }
}

void benchRecord(const Record& record, const QString& directory, OurReplay* ours, bool concurrent, std::mt19937* random)
{
    QJsonObject settings{
        {keyRepeatTimes, record.rounds}, {keySecond, record.intervalSeconds}, {keyMinute, 0}, {keyHours, 0}};
    if (record.speed != 1.0)
        settings.insert(keySpeed, record.speed);
    const QString description = writeRecordPair(directory, record.name, record.steps, record.durationUs, settings);
    exitUnlessWritten(!description.isEmpty(), record.name);
    const QString stepFile = directory + record.name + QStringLiteral(".record");
    const std::vector<qint64> dueUs = record.dueTimesUs();
    const qint64 timeoutMs = record.recordedEndUs() / 1000 + 30000;

    std::vector<std::unique_ptr<Scheduler>> schedulers;
    schedulers.emplace_back(new Scheduler{QStringLiteral("busy"), &busyLoop, {}});
    schedulers.emplace_back(new Scheduler{QStringLiteral("sleep_gap"), &sleepGapLoop, {}});
    schedulers.emplace_back(new Scheduler{QStringLiteral("deadline"), &deadlineLoop, {}});
    schedulers.emplace_back(new Scheduler{QStringLiteral("floor"), &floorLoop, {}});
    std::vector<int> order = {-1, 0, 1, 2, 3}; // -1 is ours
    std::shuffle(order.begin(), order.end(), *random);

    g_ours.reset(dueUs.size());
    for (auto& s : schedulers)
        s->log.reset(dueUs.size());

    std::vector<std::thread> running;
    auto startReference = [&](Scheduler* s) {
        s->log.commandNs = nowNs();
        running.emplace_back(s->loop, stepFile, std::cref(record), &s->log);
    };
    bool ourEnded = true;
    if (concurrent) {
        for (int i : order) {
            if (i < 0)
                ours->start(description);
            else
                startReference(schedulers[size_t(i)].get());
        }
        ourEnded = ours->waitForEnd(timeoutMs);
        for (std::thread& t : running)
            t.join();
    } else {
        for (int i : order) {
            if (i < 0) {
                ours->start(description);
                ourEnded = ours->waitForEnd(timeoutMs);
            } else {
                startReference(schedulers[size_t(i)].get());
                running.back().join();
            }
        }
    }
    if (!ourEnded)
        std::fprintf(stderr, "our replay of %s did not end\n", qPrintable(record.name));

    figure(QStringLiteral("replay.records.%1.steps").arg(record.name), double(dueUs.size()), "steps");
    figure(QStringLiteral("replay.records.%1.length").arg(record.name), record.recordedEndUs() / 1e6, "s");
    figure(QStringLiteral("replay.records.%1.concurrent").arg(record.name), concurrent ? 1 : 0, "bool");

    std::vector<std::pair<QString, std::map<QString, double>>> rows(1);
    rows[0].first = QStringLiteral("ours");
    summarize(record, dueUs, rows[0].first, g_ours, &rows[0].second);
    for (auto& s : schedulers) {
        rows.emplace_back(s->name, std::map<QString, double>());
        summarize(record, dueUs, s->name, s->log, &rows.back().second);
    }
    printSummaries(record, rows);
}

// --- the start ------------------------------------------------------------------------------

// The "start" record: the even record's 2,000 steps (the same step file size), all due within its
// first millisecond, so that a replay of it is over at once and can be started many times.
Record startRecord()
{
    Record r;
    r.name = QStringLiteral("start");
    for (uint32_t i = 0; i < 2000; ++i)
        r.steps.push_back({3, 57, i, i / 2, 1});
    r.durationUs = 1000;
    return r;
}

// The command-to-clock times of one scheduler's starts, in µs, and their figures.
struct StartTimes {
    std::vector<double> spawn, load, total;

    void add(const Log& log)
    {
        spawn.push_back(double(log.runningNs - log.commandNs) / 1000.0);
        load.push_back(double(log.startNs - log.runningNs) / 1000.0);
        total.push_back(double(log.startNs - log.commandNs) / 1000.0);
    }
    static double percentileOf(std::vector<double> values, double p)
    {
        std::sort(values.begin(), values.end());
        return percentile(values, p);
    }
    void print(const QString& row) const
    {
        figure(QStringLiteral("replay.start.%1.spawn_p50").arg(row), percentileOf(spawn, 0.5), "us");
        figure(QStringLiteral("replay.start.%1.load_p50").arg(row), percentileOf(load, 0.5), "us");
        figure(QStringLiteral("replay.start.%1.total_p50").arg(row), percentileOf(total, 0.5), "us");
        figure(QStringLiteral("replay.start.%1.total_p90").arg(row), percentileOf(total, 0.9), "us");
    }
};

// Table replay.start: from the host's command until the replay clock runs, started many times,
// each of our starts beside (before or after, at random) a thread started the plain way
// (std::thread) that reads the same step file before its clock, as the reference loops do. spawn
// is the command until the thread runs code of its own ("Play record thread started" for ours),
// load from there until the clock; the ratios are of the medians.
void benchStart(const QString& directory, OurReplay* ours, int starts, std::mt19937* random)
{
    const Record record = startRecord();
    const QString description = writeRecordPair(directory, record.name, record.steps, record.durationUs,
                                                {{keyRepeatTimes, 1}, {keySecond, 0}, {keyMinute, 0}, {keyHours, 0}});
    exitUnlessWritten(!description.isEmpty(), record.name);
    const QString stepFile = directory + record.name + QStringLiteral(".record");
    const size_t steps = record.dueTimesUs().size();
    StartTimes ourTimes, plainTimes;
    auto plainStart = [&] {
        Log log;
        log.reset(steps);
        log.commandNs = nowNs();
        std::thread thread([&] {
            log.running();
            const Plan plan = planFor(stepFile, record);
            log.started();
            if (plan.dueUs.size() != steps)
                std::fprintf(stderr, "the plain start read %d of %d steps\n", int(plan.dueUs.size()), int(steps));
        });
        thread.join();
        plainTimes.add(log);
    };
    auto ourStart = [&] {
        g_ours.reset(steps);
        ours->start(description);
        if (!ours->waitForEnd(10000) || g_ours.startNs == 0)
            std::fprintf(stderr, "our replay of %s did not end\n", qPrintable(record.name));
        else
            ourTimes.add(g_ours);
    };
    for (int i = 0; i < starts; ++i) {
        if ((*random)() % 2) {
            ourStart();
            plainStart();
        } else {
            plainStart();
            ourStart();
        }
    }
    figure(QStringLiteral("replay.records.start.starts"), double(starts), "runs");
    ourTimes.print(QStringLiteral("ours"));
    plainTimes.print(QStringLiteral("plain"));
    const std::pair<const char*, double> ratios[] = {
        {"total_p50", StartTimes::percentileOf(ourTimes.total, 0.5) / StartTimes::percentileOf(plainTimes.total, 0.5)},
        {"spawn_p50", StartTimes::percentileOf(ourTimes.spawn, 0.5) / StartTimes::percentileOf(plainTimes.spawn, 0.5)},
        {"load_p50", StartTimes::percentileOf(ourTimes.load, 0.5) / StartTimes::percentileOf(plainTimes.load, 0.5)}};
    for (const auto& ratio : ratios)
        figure(QStringLiteral("replay.start.ratio.ours_per_plain.%1").arg(QLatin1String(ratio.first)), ratio.second,
               "x");
}

// --- several instances ----------------------------------------------------------------------

Record instancesRecord()
{
    Record r;
    r.name = QStringLiteral("instances");
    for (uint32_t i = 0; i < 2000; ++i)
        r.steps.push_back({3, uint16_t(i % 2 == 0 ? 0x35 : 0x36), 100 + i % 500, 2000u + i * 2000u, 1});
    r.durationUs = r.steps.last().stepId + 2000u;
    return r;
}

// The run managers' replays, as the reference host starts them, with the host's push channel.
class InstanceReplays
{
public:
    InstanceReplays(TarvikPluginInterface* plugin, QWidget* window)
        : m_plugin(plugin)
    {
        m_plugin->widget(RECORD_VIEW);
        m_plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(window)});
        QObject::connect(&m_channel, &PushChannel::pushed, [this](const QVector<PushedEvent>& events) {
            for (const PushedEvent& e : events) {
                if (e.instance >= 0 && e.instance < int(m_at.size()))
                    m_at[size_t(e.instance)].push_back(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(e.at.time_since_epoch()).count());
            }
        });
    }

    // Push times per instance, in nanoseconds of the steady clock; empty when the run failed.
    std::vector<std::vector<qint64>> replay(const QString& description, int instances, size_t steps)
    {
        m_at.assign(size_t(std::max(1, instances)), {});
        g_ours.reset(0);
        bool started = false;
        if (instances == 0) {
            m_plugin->operate(REGISTER_PUSHCALLBACK,
                              {QVariant::fromValue(PushChannel::callbackAddress()), description});
            started = m_plugin->operate(PLAY_RECORD, {description}).toBool();
        } else {
            static const QSize sizes[] = {{720, 1280}, {1080, 1920}, {540, 960},  {1440, 2560},
                                          {480, 854},  {900, 1600},  {600, 1024}, {1200, 1920}};
            QVariantList targets;
            for (int i = 0; i < instances; ++i) {
                m_plugin->operate(REGISTER_INSTANCE_PUSHCALLBACK,
                                  {QVariant::fromValue(PushChannel::instanceCallbackAddress(i)), description, 10 + i});
                targets << QVariantMap{{"id", 10 + i}, {"width", sizes[i].width()}, {"height", sizes[i].height()}};
            }
            started = m_plugin->operate(PLAY_RECORD_ON, {description, targets}).toBool();
        }
        if (!started)
            return {};
        // Every push drained to this thread, and the run released, before the next one starts.
        const qint64 until = nowNs() + 60000000000LL;
        auto done = [&] {
            for (const auto& at : m_at) {
                if (at.size() < steps)
                    return false;
            }
            return g_ours.endNs != 0 && m_plugin->operate(GET_RUNNING_TYPE, {}).toInt() == TYPE_NONE;
        };
        while (!done() && nowNs() < until) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        QThread::msleep(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_at;
    }

private:
    TarvikPluginInterface* m_plugin;
    PushChannel m_channel;
    std::vector<std::vector<qint64>> m_at;
};

// Lateness of each step against its due time from the replay's own start, in microseconds, sorted.
std::vector<double> latenessUs(const std::vector<qint64>& atNs, const std::vector<qint64>& dueUs, qint64 startNs)
{
    std::vector<double> late;
    for (size_t i = 0; i < std::min(atNs.size(), dueUs.size()); ++i)
        late.push_back(double(atNs[i] - startNs - dueUs[i] * 1000) / 1000.0);
    std::sort(late.begin(), late.end());
    return late;
}

void benchInstances(TarvikPluginInterface* plugin, const QString& directory)
{
    QWidget window;
    InstanceReplays replays(plugin, &window);
    const Record record = instancesRecord();
    const QString description = writeRecordPair(directory, record.name, record.steps, record.durationUs,
                                                {{keyRepeatTimes, 1}, {keySecond, 0}});
    exitUnlessWritten(!description.isEmpty(), record.name);
    const std::vector<qint64> dueUs = record.dueTimesUs();
    for (int instances : {1, 3, 8}) {
        const QString row = QStringLiteral("replay.instances.n%1.").arg(instances);
        const std::vector<std::vector<qint64>> single = replays.replay(description, 0, dueUs.size());
        const qint64 singleStart = g_ours.startNs;
        const std::vector<std::vector<qint64>> several = replays.replay(description, instances, dueUs.size());
        const qint64 severalStart = g_ours.startNs;
        if (single.empty() || several.empty()) {
            std::fprintf(stderr, "the replay into %d instances did not run\n", instances);
            continue;
        }
        const std::vector<double> singleLate = latenessUs(single.front(), dueUs, singleStart);
        const std::vector<double> lastLate = latenessUs(several.back(), dueUs, severalStart);
        std::vector<double> skew;
        for (size_t i = 0; i < std::min(several.front().size(), several.back().size()); ++i)
            skew.push_back(double(several.back()[i] - several.front()[i]) / 1000.0);
        std::sort(skew.begin(), skew.end());
        figure(row + QStringLiteral("single_p50"), percentile(singleLate, 0.5), "us");
        figure(row + QStringLiteral("single_p99"), percentile(singleLate, 0.99), "us");
        figure(row + QStringLiteral("last_p50"), percentile(lastLate, 0.5), "us");
        figure(row + QStringLiteral("last_p99"), percentile(lastLate, 0.99), "us");
        figure(row + QStringLiteral("last_max"), percentile(lastLate, 1.0), "us");
        const double singleP99 = percentile(singleLate, 0.99);
        if (singleP99 > 0)
            figure(row + QStringLiteral("last_per_single_p99"), percentile(lastLate, 0.99) / singleP99, "x");
        figure(row + QStringLiteral("skew_p50"), percentile(skew, 0.5), "us");
        figure(row + QStringLiteral("skew_p99"), percentile(skew, 0.99), "us");
        figure(row + QStringLiteral("skew_max"), percentile(skew, 1.0), "us");
        figure(row + QStringLiteral("pushed"), double(several.back().size()), "steps");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The run managers' replays come with their bars: widgets, on no screen unless one is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(messageHandler);
    int sparseSeconds = 600;
    int starts = 41;
    QString only;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--sparse-seconds"))
            sparseSeconds = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--starts"))
            starts = std::max(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--only"))
            only = args.at(i + 1);
    }

    // The replay plays only records of the record directory, below the program's own folder.
    const QString directory = QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
    QDir(directory).removeRecursively();
    QDir().mkpath(directory);
    QPluginLoader loader(QStringLiteral(TARVIK_PLUGIN_FILE));
    auto* plugin = qobject_cast<TarvikPluginInterface*>(loader.instance());
    if (!plugin) {
        std::fprintf(stderr, "cannot load the plugin: %s\n", qPrintable(loader.errorString()));
        return 1;
    }
    plugin->init();
    OurReplay ours(plugin);

    std::random_device seed;
    std::mt19937 random(seed());
    std::vector<std::pair<Record, bool>> records = {{evenRecord(), false},
                                                    {evenRecordAtTwice(), false},
                                                    {burstRecord(), false},
                                                    {roundsRecord(), false},
                                                    {sparseRecord(sparseSeconds), true}};
    std::shuffle(records.begin(), records.end(), random);
    for (const auto& entry : records) {
        if (only.isEmpty() || only == entry.first.name)
            benchRecord(entry.first, directory, &ours, entry.second, &random);
    }
    if (only.isEmpty() || only == QLatin1String("start"))
        benchStart(directory, &ours, starts, &random);
    if (only.isEmpty() || only == QLatin1String("instances"))
        benchInstances(plugin, directory);
    plugin->stop();
    QDir(directory).removeRecursively();
    return 0;
}
