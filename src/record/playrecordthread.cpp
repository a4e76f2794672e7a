#include "record/playrecordthread.h"

#include "interface.h"
#include "record/hostwindowchannel.h"
#include "record/precondition.h"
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
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;
using Step = RecordThread::_STEP_INPUT_EVENT;

// A thread that is interrupted through a plain QThread* cannot notify us; this bounds how long
// such a request goes unseen.
constexpr std::chrono::milliseconds longestSleep(50);

bool readDescription(const QString& path, QJsonObject* object)
{
    const RecordDescription::ReadOutcome outcome = RecordDescription::read(path);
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

    PlayRecordThread* const q;

    // Guarded by m_mutex: m_fileName, the contents of m_recordInfo, m_countTimer, m_pauseStarTime,
    // and every change of m_threadRunning and m_wakeCount.
    QString m_fileName;
    std::shared_ptr<PlayRecordThreadPrivate> m_recordInfo;
    Clock::time_point m_countTimer;
    std::atomic<bool> m_pausePlay{false};
    std::atomic<bool> m_stopPlay{false};
    std::atomic<qint64> m_pauseTime{0};
    qint64 m_pauseStarTime = 0;
    std::atomic<bool> m_threadRunning{false};
    // The steps of one round. Later rounds are the same steps shifted in time, so the replay
    // walks this vector once per round instead of re-queueing copies.
    std::vector<Step> m_data;
    std::atomic<PushEventCallback> m_callback{nullptr};
    std::atomic<int> m_i32tarvikId{0};
    HostWindowChannel m_hostWindow;

    mutable std::mutex m_mutex;
    std::condition_variable m_wakeUp;
    // Bumped by everything that may change what the loop waits for; a sleep that started before
    // the change returns at once instead of missing it.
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

    QString packageName() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_recordInfo ? m_recordInfo->packageName : QString();
    }

    // The replay clock counts whole milliseconds; record times are in microseconds.
    qint64 elapsedUs() const
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(Clock::now() - m_countTimer).count() * timeRate;
    }

    void post(RECORD_PLUGIN_EVENT type, bool withIdentity, int messageType = 0)
    {
        if (!m_hostWindow.hasWindow())
            return;
        auto* event = new TarvikPluginEvent(QEvent::Type(type));
        if (withIdentity) {
            event->setMessageType(messageType);
            event->setPackageName(packageName());
            event->setTarvikId(m_i32tarvikId);
        }
        m_hostWindow.post(event);
    }

    // False only when a pause came in meanwhile: the step stays due rather than getting lost.
    bool push(int type, int code, int value, int eventType)
    {
        if (m_pausePlay)
            return false;
        if (PushEventCallback callback = m_callback)
            callback(type, code, value, eventType);
        return true;
    }

    bool pushStep(const Step& step)
    {
        return push(int(step.type), int(step.code), int(int32_t(step.value)), int(int32_t(step.eventType)));
    }

    // Sleeps until the millisecond clock reads at least limitUs, or until woken. A condition
    // "now >= limit" on a clock that ticks in whole milliseconds first holds at the next tick.
    void sleepUntilUs(qint64 limitUs, quint64 wakeCount)
    {
        const qint64 ms = limitUs <= 0 ? 0 : (limitUs + timeRate - 1) / timeRate;
        sleepUntil(m_countTimer + std::chrono::milliseconds(ms), wakeCount);
    }

    void sleepUntil(Clock::time_point deadline, quint64 wakeCount)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wakeCount != wakeCount)
            return;
        m_wakeUp.wait_until(lock, std::min(deadline, Clock::now() + longestSleep));
    }

    void replay();
};

// The push rules: a step goes out once the elapsed time, paused time excluded, has reached its due
// time less 1 µs; steps go out in order, so one that is not due holds back those behind it. A round
// ends when its steps are out and duration × its number (plus paused time) has elapsed.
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
            sleepUntil(Clock::time_point::max(), wakeCount);
            continue;
        }
        const qint64 roundEnd = ReplaySchedule::roundEnd(round, info) + m_pauseTime;
        const bool roundDue = roundEnd - elapsedUs() <= 1;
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
            emit q->roundComplete(int(round));
        }

        const Step& step = m_data[next];
        const qint64 due = ReplaySchedule::dueTime(step.stepId, round, info) + m_pauseTime;
        if (due - elapsedUs() > 1) {
            sleepUntilUs(due - 1, wakeCount);
            continue;
        }
        if (pushStep(step))
            ++next;
    }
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

void PlayRecordThread::pushEvent(int type, int code, int value, int eventType)
{
    d->push(type, code, value, eventType);
}

void PlayRecordThread::pausePlay(bool pause)
{
    d->m_pausePlay = pause;
    d->wake();
}

void PlayRecordThread::slotPausePaly(bool pause)
{
    d->m_pausePlay = pause;
    bool report = false;
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        if (d->m_threadRunning) {
            report = true;
            if (pause)
                d->m_pauseStarTime = d->elapsedUs();
            else
                d->m_pauseTime += d->elapsedUs() - d->m_pauseStarTime;
        }
    }
    if (report)
        d->post(PAUSE_PLAYRECORD, true, pause ? 1 : 0);
    d->wake();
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
        ~EndOfRun() { std::lock_guard<std::mutex> lock(mutex); }
    } endOfRun {d->m_mutex};

    // A stop that arrives while the record loads is kept, not cleared with the loop's start.
    d->m_stopPlay = false;
    qDebug() << "Play record thread started";
    init();
    const QString fileName = d->fileName();

    std::vector<Step> steps;
    if (!StepFile::read(d->m_recordInfo->dataFileName, &steps)) {
        qDebug() << "Exception when read file.";
        emit sigThreadEnd(fileName);
        d->post(STOP_PLAYRECORDING, true);
        return;
    }

    d->post(START_WORKING, false);
    d->m_pauseTime = 0;
    d->m_data.swap(steps);

    d->m_pausePlay = false;
#ifdef Q_OS_LINUX
    // The kernel may otherwise defer each wake-up by its default slack of 50 µs to batch timers;
    // a replay wants its steps on time more than it wants to save those wake-ups.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_countTimer = Clock::now();
        d->m_threadRunning = true;
    }
    qDebug() << "Start play recording";

    d->replay();

    d->m_pausePlay = false;
    d->m_stopPlay = true;
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_countTimer = Clock::time_point();
    }
    emit sigThreadEnd(fileName);
    d->post(STOP_PLAYRECORDING, true);
    qDebug() << "End of play reocrd";
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_threadRunning = false;
    }
    std::vector<Step>().swap(d->m_data);
}
