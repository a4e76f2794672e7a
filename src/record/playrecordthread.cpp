#include "record/playrecordthread.h"

#include "interface.h"
#include "record/hostwindowchannel.h"
#include "record/precondition.h"
#include "record/pressedinput.h"
#include "record/recorddescription.h"
#include "record/recordthread.h"
#include "record/stepfile.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Step = RecordThread::_STEP_INPUT_EVENT;

// Every change the loop waits for wakes it: pause, resume, stop and an interruption requested
// through this class. An interruption requested through a plain QThread pointer cannot notify,
// so a wait ends on its own after this long at the latest; it costs one wake-up a second.
constexpr std::chrono::milliseconds unnotifiedInterruptionBound(1000);

constexpr qint64 noDeadline = std::numeric_limits<qint64>::max();

bool readDescription(const QString& path, QJsonObject* object)
{
    const RecordDescription::ReadOutcome outcome = RecordDescription::readRecord(path);
    switch (outcome.failure) {
    case RecordDescription::ReadOutcome::None:
        break;
    case RecordDescription::ReadOutcome::Missing:
        qDebug() << "Read file error: File not exsits!";
        return false;
    case RecordDescription::ReadOutcome::NotReadable:
        qDebug() << "Read file error: File can not be read";
        return false;
    case RecordDescription::ReadOutcome::Empty:
    case RecordDescription::ReadOutcome::NotJson:
        qDebug() << "Read file error: Parse json file failed!";
        return false;
    }
    *object = outcome.document.object();
    if (object->isEmpty()) {
        qDebug() << "Parse json error: Invalid json object.";
        return false;
    }
    return true;
}

PlayRecordThreadPrivate recordInfoFrom(const QJsonObject& o)
{
    PlayRecordThreadPrivate info;
    info.dataFileName = o.value(keyFileName).toString();
    info.height = size_t(o.value(keyHeight).toInt());
    info.width = size_t(o.value(keyWidth).toInt());
    info.recordDate = o.value(keyDataTime).toString();
    info.hours = uint8_t(o.value(keyHours).toInt());
    info.minute = uint8_t(o.value(keyMinute).toInt());
    info.second = uint8_t(o.value(keySecond).toInt());
    info.repeatTimes = uint32_t(o.value(keyRepeatTimes).toInt());
    info.manualStop = o.value(keyManualStops).toBool();
    info.packageName = o.value(keyPackageName).toString();
    info.name = o.value(keyName).toString();
    // Written as a signed 32-bit number; recordings past 2^31 µs come back negative.
    info.duration = uint32_t(o.value(keyDuration).toInt());
    info.speed = ReplaySpeed::fromDescription(o);
    return info;
}

} // namespace

class PlayRecordThread::Private
{
public:
    explicit Private(PlayRecordThread* thread)
        : q(thread)
    {
    }

    // Where a run is. Starting covers the time from start() until the loop runs: a pause that
    // arrives then is kept and reported when the loop starts.
    enum class Phase { Idle, Starting, Looping, Ending };

    PlayRecordThread* const q;

    // Guarded by m_mutex: m_fileName, the contents of m_recordInfo, the clock (m_countTimer,
    // m_clockStartMs, the test clock functions), m_phase, the pause accounting (m_pauseStarTime,
    // m_pauseAccounted, m_pauseReportPending), and every change of m_threadRunning, m_pausePlay,
    // m_pauseTime and m_wakeCount.
    QString m_fileName;
    std::shared_ptr<PlayRecordThreadPrivate> m_recordInfo;
    Clock::time_point m_countTimer;
    std::function<qint64()> m_testNow;
    qint64 m_clockStartMs = 0;
    // The wait the loop is in: the wake count it waits on and its deadline (replay clock ms).
    bool m_waiting = false;
    quint64 m_waitingOn = 0;
    qint64 m_waitingUntil = 0;
    Phase m_phase = Phase::Idle;
    std::atomic<bool> m_pausePlay{false};
    std::atomic<bool> m_stopPlay{false};
    std::atomic<qint64> m_pauseTime{0};
    qint64 m_pauseStarTime = 0;
    bool m_pauseAccounted = false;
    bool m_pauseReportPending = false;
    std::atomic<bool> m_threadRunning{false};
    // The steps of one round. Later rounds are the same steps shifted in time, so the replay
    // walks this vector once per round instead of re-queueing copies.
    std::vector<Step> m_data;
    // What the replay holds down in the instance; replay thread only.
    PressedInput m_pressed;
    std::atomic<PushEventCallback> m_callback{nullptr};
    std::atomic<int> m_i32tarvikId{0};
    HostWindowChannel m_hostWindow;
    std::atomic<int> m_latestRound{1};
    std::atomic<bool> m_roundReportPending{false};

    mutable std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    // Bumped by everything that may change what the loop waits for or what it is about to push;
    // a wait that started before the change returns at once, and a push prepared before it is
    // looked at again.
    std::atomic<quint64> m_wakeCount{0};

    void wake()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_wakeCount;
        }
        m_wakeUp.notify_all();
    }

    QString fileName() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fileName;
    }

    QString packageNameLocked() const { return m_recordInfo ? m_recordInfo->packageName : QString(); }

    QString packageName() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return packageNameLocked();
    }

    // The replay clock counts whole milliseconds; record times are in microseconds. Read by the
    // replay thread, and under m_mutex by the owner's thread.
    qint64 elapsedUs() const
    {
        using namespace std::chrono;
        if (m_testNow)
            return (m_testNow() - m_clockStartMs) * timeRate;
        return duration_cast<milliseconds>(Clock::now() - m_countTimer).count() * timeRate;
    }

    void startClockLocked()
    {
        m_countTimer = Clock::now();
        m_clockStartMs = m_testNow ? m_testNow() : 0;
    }

    void post(RECORD_PLUGIN_EVENT type, const QString& packageName, int messageType = 0)
    {
        if (!m_hostWindow.hasWindow())
            return;
        auto* event = new TarvikPluginEvent(QEvent::Type(type));
        if (type != START_WORKING) {
            event->setMessageType(messageType);
            event->setPackageName(packageName);
            event->setTarvikId(m_i32tarvikId);
        }
        m_hostWindow.post(event);
    }

    void push(int type, int code, int value, int eventType)
    {
        if (m_pausePlay)
            return;
        if (PushEventCallback callback = m_callback)
            callback(type, code, value, eventType);
    }

    // False when a pause, resume or stop came in since the loop looked at the step: it stays
    // due rather than going out against a changed schedule, or getting lost.
    bool pushStep(const Step& step, quint64 wakeCount)
    {
        if (m_pausePlay || m_wakeCount != wakeCount)
            return false;
        const int type = int(step.type);
        const int code = int(step.code);
        const int value = int(int32_t(step.value));
        const int eventType = int(int32_t(step.eventType));
        if (PushEventCallback callback = m_callback) {
            callback(type, code, value, eventType);
            m_pressed.track(type, code, value, eventType);
        }
        return true;
    }

    // Pushes what releases everything the replay still holds down; the callback is not subject
    // to a pause here, the replay is over.
    void releasePressed()
    {
        PushEventCallback callback = m_callback;
        if (callback) {
            for (const PressedInput::Event& e : m_pressed.releaseEvents())
                callback(e.type, e.code, e.value, e.eventType);
        }
        m_pressed.clear();
    }

    // One report outstanding at a time: a round that begins while one is queued only updates the
    // number the queued report will carry.
    void reportRound(int round)
    {
        m_latestRound = round;
        if (m_roundReportPending.exchange(true))
            return;
        QMetaObject::invokeMethod(
            q,
            [this] {
                m_roundReportPending = false;
                emit q->roundComplete(m_latestRound);
            },
            Qt::QueuedConnection);
    }

    // Waits until the millisecond clock reads at least limitUs, or until woken. A condition
    // "now >= limit" on a clock that ticks in whole milliseconds first holds at the next tick.
    void sleepUntilUs(qint64 limitUs, quint64 wakeCount)
    {
        const qint64 ms = limitUs <= 0 ? 0 : (limitUs + timeRate - 1) / timeRate;
        sleep(ms, wakeCount);
    }

    // Sleeps to the absolute deadline (milliseconds of the replay clock, or noDeadline), or until
    // woken.
    void sleep(qint64 deadlineMs, quint64 wakeCount)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto woken = [this, wakeCount] { return m_wakeCount != wakeCount; };
        if (woken())
            return;
        m_waiting = true;
        m_waitingOn = wakeCount;
        m_waitingUntil = deadlineMs;
        if (m_testNow) {
            m_wakeUp.wait(lock, woken);
        } else {
            Clock::time_point until = Clock::now() + unnotifiedInterruptionBound;
            if (deadlineMs != noDeadline)
                until = std::min(until, m_countTimer + std::chrono::milliseconds(deadlineMs));
            m_wakeUp.wait_until(lock, until, woken);
        }
        m_waiting = false;
    }

    void beginLoop();
    void replay();
    void endLoop();
};

// The loop starts: a pause that came in while the record loaded counts from here and is reported
// like any pause.
void PlayRecordThread::Private::beginLoop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    startClockLocked();
    m_threadRunning = true;
    m_phase = Phase::Looping;
    if (m_pausePlay && m_pauseReportPending) {
        m_pauseStarTime = 0;
        m_pauseAccounted = true;
        post(PAUSE_PLAYRECORD, packageNameLocked(), 1);
    }
    m_pauseReportPending = false;
}

// The push rules: a step goes out once the elapsed time, paused time excluded, has reached its due
// time less 1 µs; steps go out in order, so one that is not due holds back those behind it. A round
// ends when its steps are out and its length × its number (plus paused time) has elapsed.
void PlayRecordThread::Private::replay()
{
    const PlayRecordThreadPrivate& info = *m_recordInfo;
    const size_t stepsPerRound = m_data.size();
    // Below 1 (a "repeatTimes" of 0, or one that reads negative) the last round is never reached.
    qint64 remainingRounds = int32_t(info.repeatTimes);
    qint64 round = 1;
    size_t next = 0;

    for (;;) {
        const quint64 wakeCount = m_wakeCount;
        if (q->isInterruptionRequested() || m_stopPlay)
            return;
        if (m_pausePlay) {
            sleep(noDeadline, wakeCount);
            continue;
        }
        // A resume adds the pause to m_pauseTime before it clears the flag, so a loop that sees
        // the flag clear sees the pause counted.
        const qint64 pauseTime = m_pauseTime;
        const qint64 now = elapsedUs();
        const qint64 roundEnd = ReplaySchedule::roundEnd(round, info) + pauseTime;
        const bool roundDue = roundEnd - now <= 1;
        const bool lastRound = !info.manualStop && remainingRounds == 1;

        if (next == stepsPerRound && (lastRound || stepsPerRound == 0)) {
            if (roundDue)
                return;
            sleepUntilUs(roundEnd - 1, wakeCount);
            continue;
        }
        if (next == stepsPerRound) {
            if (!roundDue) {
                sleepUntilUs(roundEnd - 1, wakeCount);
                continue;
            }
            next = 0;
            --remainingRounds;
            ++round;
            reportRound(int(round));
        }

        const Step& step = m_data[next];
        const qint64 due = ReplaySchedule::dueTime(step.stepId, round, info) + pauseTime;
        if (due - now > 1) {
            sleepUntilUs(due - 1, wakeCount);
            continue;
        }
        if (pushStep(step, wakeCount))
            ++next;
    }
}

// The loop is over, however it ended: nothing the replay pressed stays down in the instance.
void PlayRecordThread::Private::endLoop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_phase = Phase::Ending;
        ++m_wakeCount;
        m_pausePlay = false;
    }
    releasePressed();
    m_stopPlay = true;
}

PlayRecordThread::PlayRecordThread()
    : d(new Private(this))
{
}

PlayRecordThread::~PlayRecordThread()
{
    // Destroying a running QThread aborts the process, and the host's with it.
    if (isRunning()) {
        requestInterruption();
        wait();
    }
    // Pairs with the lock that ends run(): the members die after everything the replay did with
    // them, in an order our own lock states rather than Qt's thread bookkeeping alone.
    std::lock_guard<std::mutex> lock(d->m_mutex);
}

void PlayRecordThread::setFileName(const QString& fileName)
{
    std::lock_guard<std::mutex> lock(d->m_mutex);
    d->m_fileName = fileName;
}

void PlayRecordThread::setTarvikId(int tarvikId)
{
    d->m_i32tarvikId = tarvikId;
}

void PlayRecordThread::setMainUI(QWidget* w)
{
    TARVIK_REFUSE_UNLESS(nullptr != w, "nullptr != w");
    d->m_hostWindow.setWindow(w);
}

void PlayRecordThread::registerCallback(PushEventCallback callback)
{
    TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback");
    d->m_callback = callback;
}

void PlayRecordThread::start(Priority priority)
{
    if (!isRunning()) {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_phase = Private::Phase::Starting;
        d->m_pausePlay = false;
        d->m_stopPlay = false;
        d->m_pauseTime = 0;
        d->m_pauseStarTime = 0;
        d->m_pauseAccounted = false;
        d->m_pauseReportPending = false;
        d->m_latestRound = 1;
    }
    QThread::start(priority);
}

void PlayRecordThread::setClockForTesting(std::function<qint64()> nowMilliseconds)
{
    std::lock_guard<std::mutex> lock(d->m_mutex);
    d->m_testNow = std::move(nowMilliseconds);
}

void PlayRecordThread::clockAdvancedForTesting()
{
    d->wake();
}

bool PlayRecordThread::waitsForTesting(qint64* untilMs) const
{
    std::lock_guard<std::mutex> lock(d->m_mutex);
    if (!d->m_waiting || d->m_waitingOn != d->m_wakeCount)
        return false;
    *untilMs = d->m_waitingUntil == noDeadline ? noDeadline : d->m_clockStartMs + d->m_waitingUntil;
    return true;
}

void PlayRecordThread::pushEvent(int type, int code, int value, int eventType)
{
    d->push(type, code, value, eventType);
}

void PlayRecordThread::pausePlay(bool pause)
{
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        ++d->m_wakeCount;
        d->m_pausePlay = pause;
    }
    d->m_wakeUp.notify_all();
}

void PlayRecordThread::slotPausePaly(bool pause)
{
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        if (d->m_phase == Private::Phase::Looping) {
            if (pause && !d->m_pauseAccounted) {
                d->m_pauseStarTime = d->elapsedUs();
                d->m_pauseAccounted = true;
            } else if (!pause && d->m_pauseAccounted) {
                // Counted before the flag clears: a loop that sees the replay resumed must not
                // see the old pause time, or a step would go out early.
                d->m_pauseTime += d->elapsedUs() - d->m_pauseStarTime;
                d->m_pauseAccounted = false;
            }
            // Posted under the lock, so the host never sees a pause report after the end.
            d->post(PAUSE_PLAYRECORD, d->packageNameLocked(), pause ? 1 : 0);
        } else if (d->m_phase == Private::Phase::Starting) {
            d->m_pauseReportPending = pause;
        }
        ++d->m_wakeCount;
        d->m_pausePlay = pause;
    }
    d->m_wakeUp.notify_all();
}

void PlayRecordThread::stopPlay()
{
    d->m_stopPlay = true;
    d->wake();
}

void PlayRecordThread::slotStopPlay()
{
    stopPlay();
}

void PlayRecordThread::requestInterruption()
{
    QThread::requestInterruption();
    d->wake();
}

void PlayRecordThread::init()
{
    // Every load starts from a clean record information: a failed load must not leave an
    // earlier record behind for the replay to play.
    PlayRecordThreadPrivate loaded;
    QJsonObject description;
    if (readDescription(d->fileName(), &description)) {
        loaded = recordInfoFrom(description);
        loaded.tarvikId = d->m_i32tarvikId;
    }
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        if (!d->m_recordInfo)
            d->m_recordInfo = std::make_shared<PlayRecordThreadPrivate>();
        *d->m_recordInfo = loaded;
    }
    emit repeatTime(int(loaded.repeatTimes));
}

std::shared_ptr<const PlayRecordThreadPrivate> PlayRecordThread::recordInfo() const
{
    std::lock_guard<std::mutex> lock(d->m_mutex);
    if (!d->m_recordInfo)
        return nullptr;
    return std::make_shared<const PlayRecordThreadPrivate>(*d->m_recordInfo);
}

void PlayRecordThread::run()
{
    // The last thing run() does is take the lock once more, so an owner that takes it after
    // wait() or QThread::finished sees every member access of the replay. Qt orders those too,
    // but through its own futex-based QMutex, which ThreadSanitizer cannot see.
    struct EndOfRun {
        std::mutex& mutex;
        Private::Phase& phase;
        ~EndOfRun()
        {
            std::lock_guard<std::mutex> lock(mutex);
            phase = Private::Phase::Idle;
        }
    } endOfRun {d->m_mutex, d->m_phase};

    // The pause and stop state of this run was set by start(); a pause or stop that arrived since
    // is kept.
    qDebug() << "Play record thread started";
    init();
    const QString fileName = d->fileName();

    std::vector<Step> steps;
    if (!StepFile::readRecordStepFile(d->m_recordInfo->dataFileName, &steps)) {
        qDebug() << "Exception when read file.";
        emit sigThreadEnd(fileName);
        d->post(STOP_PLAYRECORDING, d->packageName());
        return;
    }

    d->post(START_WORKING, QString());
    d->m_data.swap(steps);
    d->m_pressed.clear();

#ifdef Q_OS_LINUX
    // The kernel may otherwise defer each wake-up by its default slack of 50 µs to batch timers;
    // a replay wants its steps on time more than it wants to save those wake-ups.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    d->beginLoop();
    qDebug() << "Start play recording";

    d->replay();
    d->endLoop();

    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_countTimer = Clock::time_point();
    }
    // Nothing is pushed from here on: the release went out above, before the end is reported.
    emit sigThreadEnd(fileName);
    d->post(STOP_PLAYRECORDING, d->packageName());
    qDebug() << "End of play reocrd";
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_threadRunning = false;
    }
    std::vector<Step>().swap(d->m_data);
}
