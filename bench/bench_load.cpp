// Load figures for the engine threads, one per line ("name: value unit"): 8 replays and 8 captures
// at once, each capture fed 2,000 events per second, for 30 seconds. Afterwards every capture's
// record must hold exactly the events it accepted, in order.
//
//   bench_load [--seconds N]    the load run (30 s by default)
//   bench_load --soak MINUTES   starts and stops the same runs in a loop for that long and checks
//                               that threads and memory come back to their level after the first round
//
// Exits non-zero when a check fails.
#include "benchfigures.h"
#include "record/playrecordthread.h"
#include "record/recordfiles.h"
#include "record/recordthread.h"
#include "record/stepfile.h"
#include "recordfixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int replays = 8;
constexpr int captures = 8;
constexpr int eventsPerSecond = 2000;
// Replay records: one step per millisecond.
constexpr int replayStepUs = 1000;

// --- replays: each push is stamped into its replay's own slots ----------------------------

struct ReplayLog {
    std::vector<Clock::time_point> at;
    std::atomic<int> count{0};
};
ReplayLog g_replayLogs[replays];

// type carries the replay, value the step: the callback has no context pointer of its own.
void* stampPush(int type, int, int value, int)
{
    ReplayLog& log = g_replayLogs[type];
    if (value >= 0 && size_t(value) < log.at.size()) {
        log.at[size_t(value)] = Clock::now();
        ++log.count;
    }
    return nullptr;
}

[[nodiscard]] QString writeReplayRecord(int index, int steps)
{
    QVector<FixtureStep> fixture;
    fixture.reserve(steps);
    for (int i = 0; i < steps; ++i)
        fixture.push_back({uint16_t(index), 1, uint32_t(i), uint32_t(i * replayStepUs), 0});
    return writeRecordPair(RecordFiles::recordDirectory(), QStringLiteral("Load replay %1").arg(index), fixture,
                           uint32_t(steps * replayStepUs));
}

// --- captures: a feeder thread per capture, knowing which of its events were accepted --------

// A refused event writes a log line on the calling thread; counting them there tells the feeder
// whether its last event went into the record.
thread_local int t_refusals = 0;

void countRefusals(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (message.startsWith(QLatin1String("Sorry, You can't record")))
        ++t_refusals;
    else if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct Feeder {
    RecordThread* capture = nullptr;
    std::thread thread;
    int accepted = 0;
    int refused = 0;
};

void feed(Feeder* feeder, const std::atomic<bool>* stop)
{
    const auto period = std::chrono::microseconds(1000000 / eventsPerSecond);
    auto next = Clock::now();
    while (!*stop) {
        const int before = t_refusals;
        feeder->capture->pollingEvent(3, 57, feeder->accepted, 1);
        if (t_refusals == before)
            ++feeder->accepted;
        else
            ++feeder->refused;
        next += period;
        std::this_thread::sleep_until(next);
    }
}

// The record holds exactly the accepted events, values 0, 1, 2, ... with times that never go back.
bool recordHoldsWhatWasFed(const RecordThread& capture, int accepted, QString* why)
{
    std::vector<StepFile::Step> steps;
    if (!StepFile::read(capture.recordingPath(), &steps)) {
        *why = QStringLiteral("no readable step file at %1").arg(capture.recordingPath());
        return false;
    }
    if (int(steps.size()) != accepted) {
        *why = QStringLiteral("%1 steps for %2 accepted events").arg(steps.size()).arg(accepted);
        return false;
    }
    for (size_t i = 0; i < steps.size(); ++i) {
        const StepFile::Step& s = steps[i];
        if (s.type != 3 || s.code != 57 || s.value != uint32_t(i) || s.eventType != 1
            || (i > 0 && s.stepId < steps[i - 1].stepId)) {
            *why = QStringLiteral("step %1 is not the event fed as %1").arg(i);
            return false;
        }
    }
    return true;
}

struct RoundResult {
    bool ok = true;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    std::vector<double> latenessUs;
    long fed = 0;
};

// One round: start everything, feed for the given time, stop everything, check the records.
RoundResult runRound(double seconds, bool collectLateness)
{
    RoundResult result;
    QDir(RecordFiles::recordDirectory()).removeRecursively();
    RecordFiles::ensureRecordDirectory();

    const int replaySteps = int(seconds * 1e6 / replayStepUs);
    std::vector<std::unique_ptr<PlayRecordThread>> players;
    for (int r = 0; r < replays; ++r) {
        g_replayLogs[r].at.assign(size_t(replaySteps), Clock::time_point());
        g_replayLogs[r].count = 0;
        auto player = std::make_unique<PlayRecordThread>();
        const QString description = writeReplayRecord(r, replaySteps);
        exitUnlessWritten(!description.isEmpty(), QStringLiteral("Load replay %1").arg(r));
        player->setFileName(description);
        player->registerCallback(&stampPush);
        players.push_back(std::move(player));
    }
    std::vector<std::unique_ptr<RecordThread>> recorders;
    std::vector<Feeder> feeders(captures);
    for (int c = 0; c < captures; ++c) {
        auto recorder = std::make_unique<RecordThread>();
        recorder->setPackageName(QStringLiteral("com.example.load%1").arg(c));
        recorder->setAppName(QStringLiteral("Load %1").arg(c));
        recorder->setFilePath(RecordFiles::recordDirectory());
        feeders[size_t(c)].capture = recorder.get();
        recorders.push_back(std::move(recorder));
    }

    const double cpuStart = processCpuSeconds();
    const auto wallStart = Clock::now();
    for (auto& player : players)
        player->start();
    for (auto& recorder : recorders)
        recorder->start();
    std::atomic<bool> stopFeeding{false};
    for (Feeder& feeder : feeders)
        feeder.thread = std::thread(feed, &feeder, &stopFeeding);

    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stopFeeding = true;
    for (Feeder& feeder : feeders)
        feeder.thread.join();
    for (auto& recorder : recorders) {
        recorder->stopRecord();
        recorder->wait();
    }
    for (auto& player : players) {
        player->stopPlay();
        player->wait();
    }
    result.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
    result.cpuSeconds = processCpuSeconds() - cpuStart;

    for (int c = 0; c < captures; ++c) {
        QString why;
        result.fed += feeders[size_t(c)].accepted;
        if (!recordHoldsWhatWasFed(*recorders[size_t(c)], feeders[size_t(c)].accepted, &why)) {
            std::fprintf(stderr, "capture %d: %s\n", c, qPrintable(why));
            result.ok = false;
        }
    }

    // Lateness against the first push of each replay: the replay's own clock start is not visible
    // from outside, so a late first push is not counted.
    if (collectLateness) {
        for (int r = 0; r < replays; ++r) {
            const ReplayLog& log = g_replayLogs[r];
            const int pushed = log.count;
            if (pushed == 0 || log.at[0] == Clock::time_point())
                continue;
            for (int i = 1; i < pushed; ++i) {
                const double sinceFirst = std::chrono::duration<double, std::micro>(log.at[size_t(i)] - log.at[0])
                                              .count();
                result.latenessUs.push_back(std::max(0.0, sinceFirst - double(i) * replayStepUs));
            }
        }
    }
    QDir(RecordFiles::recordDirectory()).removeRecursively();
    return result;
}


int load(double seconds)
{
    RoundResult round = runRound(seconds, true);
    std::sort(round.latenessUs.begin(), round.latenessUs.end());
    figure("load_seconds", round.wallSeconds, "s");
    figure("load_cpu_per_wall_second", round.cpuSeconds / round.wallSeconds, "s/s");
    figure("load_events_fed_per_second", double(round.fed) / round.wallSeconds, "1/s");
    figure("load_push_lateness_p99", percentile(round.latenessUs, 0.99), "us");
    figure("load_push_lateness_max", percentile(round.latenessUs, 1.0), "us");
    figure("load_peak_memory", double(statusField("VmHWM")) / 1024.0, "MiB");
    figure("load_records_as_fed", round.ok ? 1 : 0, "bool");
    return round.ok ? 0 : 1;
}

int soak(double minutes)
{
    const double roundSeconds = 2;
    const auto end = Clock::now() + std::chrono::duration<double>(minutes * 60);
    // The first round settles what stays allocated for the process's life (Qt's, the allocator's).
    bool ok = runRound(roundSeconds, false).ok;
    const long threads = statusField("Threads");
    const long memoryKb = statusField("VmRSS");
    long worstMemoryKb = memoryKb;
    int rounds = 1;
    while (ok && Clock::now() < end) {
        ok = runRound(roundSeconds, false).ok;
        ++rounds;
        const long nowThreads = statusField("Threads");
        const long nowMemoryKb = statusField("VmRSS");
        worstMemoryKb = std::max(worstMemoryKb, nowMemoryKb);
        if (nowThreads != threads) {
            std::fprintf(stderr, "round %d: %ld threads, %ld after the first round\n", rounds, nowThreads, threads);
            ok = false;
        }
    }
    const long finalMemoryKb = statusField("VmRSS");
    // Allowance for allocator fragmentation; a leak of the runs' buffers would be tens of MiB.
    const long allowanceKb = 8 * 1024;
    if (finalMemoryKb > memoryKb + allowanceKb) {
        std::fprintf(stderr, "memory grew from %ld kB to %ld kB\n", memoryKb, finalMemoryKb);
        ok = false;
    }
    figure("soak_rounds", rounds, "");
    figure("soak_threads_after_first_round", double(threads), "");
    figure("soak_threads_at_end", double(statusField("Threads")), "");
    figure("soak_memory_after_first_round", double(memoryKb) / 1024.0, "MiB");
    figure("soak_memory_at_end", double(finalMemoryKb) / 1024.0, "MiB");
    figure("soak_memory_highest_between_rounds", double(worstMemoryKb) / 1024.0, "MiB");
    figure("soak_passed", ok ? 1 : 0, "bool");
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(countRefusals);
    const QStringList args = app.arguments();
    const int soakAt = args.indexOf(QStringLiteral("--soak"));
    if (soakAt > 0)
        return soak(args.value(soakAt + 1, QStringLiteral("5")).toDouble());
    const int secondsAt = args.indexOf(QStringLiteral("--seconds"));
    return load(secondsAt > 0 ? args.value(secondsAt + 1, QStringLiteral("30")).toDouble() : 30.0);
}
