// Capture figures, one per line ("name: value unit"), with the plugin loaded from its file the way
// a host loads it and driven only through operate():
//
//   capture_input_lost_on_sigkill      a host capturing at 1 kHz is killed with SIGKILL; the input
//                                      fed before the kill that its step file does not hold (ms)
//   capture_gui_thread_per_event_2khz  time the host's thread spends in one POLLING_EVENT, events
//                                      paced at 2,000 per second (ns)
//   capture_gui_thread_per_noop_command_2khz   the same for a command that does nothing (ns)
//   capture_thread_per_event_2khz      CPU time of the capture thread per event at that pace (ns)
//   capture_bytes_per_step             memory the process grows by per step during a capture of
//                                      1,000,000 steps fed back to back (bytes)
//   capture_gui_thread_per_event_back_to_back
//                                      time of one POLLING_EVENT in that capture (ns)
//   capture_stop_to_files_1m_steps     from STOP_RECORD to both files of that capture on disk (ms);
//                                      _10k_ and _100k_ for captures of 10,000 and 100,000 steps
//
//   bench_capture [--seconds N]   paced run of N seconds (5 by default)
//   bench_capture --child DIR COUNTER   internal: the host that is killed
#include "interface.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPluginLoader>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtWidgets/QApplication>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

void figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.6g %s\n", name, value, unit);
    std::fflush(stdout);
}

void figure(const QByteArray& name, double value, const char* unit)
{
    figure(name.constData(), value, unit);
}

void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type >= QtWarningMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct LoadedPlugin {
    QPluginLoader loader{QStringLiteral(TARVIK_PLUGIN_FILE)};
    TarvikPluginInterface* plugin = nullptr;

    LoadedPlugin()
    {
        plugin = qobject_cast<TarvikPluginInterface*>(loader.instance());
        if (plugin)
            plugin->init();
    }
    ~LoadedPlugin()
    {
        if (plugin) {
            plugin->stop();
            delete loader.instance();
        }
    }
};

QSet<QString> threadIds()
{
    const QStringList ids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

// Nanoseconds a thread of this process has run so far (first field of its schedstat).
qint64 threadRunNs(const QString& tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().split(' ').value(0).toLongLong();
}

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

QString onlyFile(const QString& dir, const QString& pattern)
{
    const QStringList names = QDir(dir).entryList({pattern}, QDir::Files);
    return names.isEmpty() ? QString() : dir + names.first();
}

bool waitForFile(const QString& dir, const QString& pattern, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (onlyFile(dir, pattern).isEmpty()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// --- paced feeding ------------------------------------------------------------------------------

void pacedFigures(double seconds)
{
    QTemporaryDir dir;
    LoadedPlugin loaded;
    if (!loaded.plugin) {
        std::fprintf(stderr, "cannot load %s\n", TARVIK_PLUGIN_FILE);
        return;
    }
    TarvikPluginInterface* plugin = loaded.plugin;
    const QSet<QString> before = threadIds();
    plugin->operate(START_RECORD, {dir.path() + QLatin1Char('/')});
    // The capture thread is the one thread that appeared with START_RECORD.
    QString captureTid;
    for (int i = 0; i < 1000 && captureTid.isEmpty(); ++i) {
        const QSet<QString> now = threadIds() - before;
        if (!now.isEmpty())
            captureTid = *now.begin();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const int events = int(seconds * 2000);
    const auto period = std::chrono::microseconds(500);
    const qint64 captureBefore = threadRunNs(captureTid);
    qint64 guiNs = 0;
    auto next = Clock::now();
    for (int i = 0; i < events; ++i) {
        std::this_thread::sleep_until(next);
        next += period;
        const QVariantList args{3, 57, i, 1};
        const auto t0 = Clock::now();
        plugin->operate(POLLING_EVENT, args);
        guiNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    }
    const qint64 captureNs = threadRunNs(captureTid) - captureBefore;

    // The floor under the figure above: a command that does nothing, called at the same pace. A
    // thread that slept half a millisecond comes back to cold caches on a shared machine.
    qint64 floorNs = 0;
    for (int i = 0; i < events; ++i) {
        std::this_thread::sleep_until(next);
        next += period;
        const QVariantList args{3, 57, i, 1};
        const auto t0 = Clock::now();
        plugin->operate(PAUSE_RECORD, args);
        floorNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
    }
    plugin->operate(STOP_RECORD, {});
    waitForFile(dir.path() + QLatin1Char('/'), QStringLiteral("*.config"), 20000);

    figure("capture_gui_thread_per_event_2khz", double(guiNs) / events, "ns");
    figure("capture_gui_thread_per_noop_command_2khz", double(floorNs) / events, "ns");
    figure("capture_thread_per_event_2khz", double(captureNs) / events, "ns");
}

// --- a million steps back to back ---------------------------------------------------------------

// steps events fed back to back, then stopped; name is how the figures call that size.
void backToBackFigures(int steps, const char* name)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QLatin1Char('/');
    LoadedPlugin loaded;
    if (!loaded.plugin)
        return;
    TarvikPluginInterface* plugin = loaded.plugin;
    plugin->operate(START_RECORD, {dir});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The variant lists are built before the memory is read, so they do not count as steps.
    const QVariantList event{3, 57, 1, 1};
    const long rssBefore = rssKb();
    const auto fed0 = Clock::now();
    for (int i = 0; i < steps; ++i)
        plugin->operate(POLLING_EVENT, event);
    const double feedNs = std::chrono::duration<double, std::nano>(Clock::now() - fed0).count();
    const long rssAfter = rssKb();

    const auto t0 = Clock::now();
    plugin->operate(STOP_RECORD, {});
    const bool written = waitForFile(dir, QStringLiteral("*.config"), 60000);
    const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const qint64 stepBytes = QFileInfo(onlyFile(dir, QStringLiteral("*.record"))).size();
    if (!written || stepBytes != qint64(steps) * 16)
        std::fprintf(stderr, "step file holds %lld bytes, expected %d\n", stepBytes, steps * 16);

    figure(QByteArray("capture_stop_to_files_") + name + "_steps", stopMs, "ms");
    if (steps < 1000000)
        return;
    figure("capture_bytes_per_step", double(rssAfter - rssBefore) * 1024.0 / steps, "bytes");
    figure("capture_gui_thread_per_event_back_to_back", feedNs / steps, "ns");
}

// --- a host killed mid-capture ------------------------------------------------------------------

// The child counts the events it fed in a shared page, which outlives its SIGKILL.
int childHost(const QString& dir, const QString& counterPath)
{
    const int fd = ::open(QFile::encodeName(counterPath).constData(), O_RDWR);
    if (fd < 0)
        return 1;
    auto* fed = static_cast<std::atomic<int>*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close(fd);
    if (fed == MAP_FAILED)
        return 1;
    LoadedPlugin loaded;
    if (!loaded.plugin)
        return 1;
    loaded.plugin->operate(START_RECORD, {dir});
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto next = Clock::now();
    for (int i = 0;; ++i) {
        std::this_thread::sleep_until(next);
        next += std::chrono::milliseconds(1);
        loaded.plugin->operate(POLLING_EVENT, {3, 57, i, 1});
        fed->store(i + 1);
    }
}

void sigkillFigure(const QString& program)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/records/");
    QDir().mkpath(dir);
    const QString counterPath = tmp.path() + QStringLiteral("/fed");
    {
        QFile counter(counterPath);
        counter.open(QIODevice::WriteOnly);
        counter.write(QByteArray(4096, '\0'));
    }
    const int fd = ::open(QFile::encodeName(counterPath).constData(), O_RDWR);
    auto* fed = static_cast<std::atomic<int>*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::close(fd);

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--child"), dir, counterPath});
    child.waitForStarted();
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (fed->load() < 3000 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A moment that is no write boundary of the capture.
    std::this_thread::sleep_for(std::chrono::milliseconds(37));
    ::kill(pid_t(child.processId()), SIGKILL);
    child.waitForFinished();
    const int fedCount = fed->load();

    const QByteArray steps = [&] {
        QFile file(onlyFile(dir, QStringLiteral("*.record")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const int whole = steps.size() / 16;
    const int kept = whole == 0 ? 0 : int(qFromLittleEndian<quint32>(steps.constData() + 16 * (whole - 1) + 4)) + 1;
    figure("capture_input_lost_on_sigkill", double(fedCount - kept), "ms");
    munmap(fed, 4096);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return childHost(args.value(2), args.value(3));
    const int secondsAt = args.indexOf(QStringLiteral("--seconds"));
    const double seconds = secondsAt > 0 ? args.value(secondsAt + 1).toDouble() : 5.0;

    sigkillFigure(app.applicationFilePath());
    pacedFigures(seconds);
    backToBackFigures(10000, "10k");
    backToBackFigures(100000, "100k");
    backToBackFigures(1000000, "1m");
    return 0;
}
