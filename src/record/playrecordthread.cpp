#include "record/playrecordthread.h"
#include "playrecordthread_p.h"
#include "replayeventdispatcher.h"

#include "interface.h"
#include "record/logging.h"
#include "record/precondition.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/stepfile.h"
#include "record/stepfilechoice.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWidgets/QWidget>

#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace {

using ReplayThreadDetail::Clock;
using ReplayThreadDetail::noDeadline;
using ReplayThreadDetail::Step;

// The host names the description to replay, wherever it lies; only what its contents name is
// confined (see StepFileChoice). Never through a symbolic link, never a special file.
bool readDescription(const QString& path, QJsonObject* object)
{
    const RecordDescription::ReadOutcome outcome = RecordDescription::read(path);
    switch (outcome.failure) {
    case RecordDescription::ReadOutcome::None:
        break;
    case RecordDescription::ReadOutcome::Missing:
        qCDebug(lcRecord) << "Read file error: File not exsits!";
        return false;
    case RecordDescription::ReadOutcome::NotReadable:
        qCDebug(lcRecord) << "Read file error: File can not be read";
        return false;
    case RecordDescription::ReadOutcome::Empty:
    case RecordDescription::ReadOutcome::NotJson:
        qCDebug(lcRecord) << "Read file error: Parse json file failed!";
        return false;
    }
    *object = outcome.document.object();
    if (object->isEmpty()) {
        qCDebug(lcRecord) << "Parse json error: Invalid json object.";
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

PlayRecordThread::PlayRecordThread()
    : d(new Private(this))
{
    // The record directory is found once per process (a look beside the program, maybe a
    // directory made): done here, on the owner's thread, it is not on the way from a start
    // command to the first push.
    if (QCoreApplication::instance())
        RecordFiles::recordDirectory();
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

void PlayRecordThread::setTargets(const std::vector<ReplayTarget>& targets)
{
    std::lock_guard<std::mutex> lock(d->m_mutex);
    d->m_targets = targets;
}

void PlayRecordThread::start(Priority priority)
{
    const bool starts = !isRunning();
    if (starts) {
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
    // Qt deletes a thread's dispatcher as the thread ends, so every run gets a new one.
    if (starts && !eventDispatcher())
        setEventDispatcher(new ReplayEventDispatcher);
    QThread::start(priority);
}

void PlayRecordThread::setClockForTesting(std::function<qint64()> nowMicroseconds)
{
    std::lock_guard<std::mutex> lock(d->m_mutex);
    d->m_testNow = std::move(nowMicroseconds);
}

void PlayRecordThread::clockAdvancedForTesting()
{
    d->wake();
}

bool PlayRecordThread::waitsForTesting(qint64* untilUs) const
{
    std::lock_guard<std::mutex> lock(d->m_mutex);
    if (!d->m_waiting || d->m_waitingOn != d->m_wakeCount)
        return false;
    *untilUs = d->m_waitingUntil == noDeadline ? noDeadline : d->m_clockStartUs + d->m_waitingUntil;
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
    const QString fileName = d->fileName();
    QString stepFile;
    if (readDescription(fileName, &description)) {
        loaded = recordInfoFrom(description);
        loaded.tarvikId = d->m_i32tarvikId;
        const StepFileChoice::Choice choice = StepFileChoice::choose(QFileInfo(fileName).absoluteFilePath(),
                                                                     description);
        if (choice.kind != StepFileChoice::Choice::Named)
            qCDebug(lcRecord).noquote() << "Replay of" << fileName + QLatin1Char(':') << choice.explanation();
        stepFile = choice.path;
    }
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        if (!d->m_recordInfo)
            d->m_recordInfo = std::make_shared<PlayRecordThreadPrivate>();
        *d->m_recordInfo = loaded;
        d->m_stepFile = stepFile;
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
    } endOfRun{d->m_mutex, d->m_phase};

    // The pause and stop state of this run was set by start(); a pause or stop that arrived since
    // is kept.
    qCDebug(lcRecord) << "Play record thread started";
    init();
    const QString fileName = d->fileName();

    std::vector<Step> steps;
    // m_stepFile is written by init() on this thread only.
    if (d->m_stepFile.isEmpty() || !StepFile::readConfined(d->m_stepFile, &steps)) {
        qCDebug(lcRecord) << "Exception when read file.";
        emit sigThreadEnd(fileName);
        d->post(STOP_PLAYRECORDING, d->packageName());
        return;
    }

    d->post(START_WORKING, QString());
    d->m_data.swap(steps);
    d->m_pressed.clear();
    d->prepareTargets();

#ifdef Q_OS_LINUX
    prctl(PR_SET_TIMERSLACK, ReplayThreadDetail::timerSlackNs, 0UL, 0UL, 0UL);
#endif
    // Written just before the clock starts rather than after: whoever times the replay by this
    // line measures its steps against the replay's own clock, not against a start the cost of
    // writing the line later.
    qCDebug(lcRecord) << "Start play recording";
    d->beginLoop();

    d->replay();
    d->endLoop();

    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_countTimer = Clock::time_point();
    }
    // Nothing is pushed from here on: the release went out above, before the end is reported.
    emit sigThreadEnd(fileName);
    d->post(STOP_PLAYRECORDING, d->packageName());
    qCDebug(lcRecord) << "End of play reocrd";
    {
        std::lock_guard<std::mutex> lock(d->m_mutex);
        d->m_threadRunning = false;
    }
    std::vector<Step>().swap(d->m_data);
    d->m_pushTargets.clear();
}
