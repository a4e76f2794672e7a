// The replay thread's state shared between its owner's thread and the replay loop, and the loop's
// own helpers. Private to the replay thread's sources.
#ifndef TARVIK_PLAYRECORDTHREAD_P_H
#define TARVIK_PLAYRECORDTHREAD_P_H

#include "record/playrecordthread.h"

#include "interface.h"
#include "record/hostwindowchannel.h"
#include "record/pressedinput.h"
#include "record/recordstep.h"
#include "replaywakemargin.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QMetaObject>
#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <vector>

namespace ReplayThreadDetail {

using Clock = std::chrono::steady_clock;
using Step = RecordStep;

// Every change the loop waits for wakes it: pause, resume, stop and an interruption requested
// through this class. An interruption requested through a plain QThread pointer cannot notify,
// so a wait ends on its own after this long at the latest; it costs one wake-up a second.
constexpr std::chrono::milliseconds unnotifiedInterruptionBound(1000);

constexpr qint64 noDeadline = std::numeric_limits<qint64>::max();

// The kernel may defer a wake-up by the thread's timer slack to batch timers (50 µs unless the
// thread says otherwise). A few µs still lets it batch, and the final spin covers them.
constexpr unsigned long timerSlackNs = 5000;

// Tells the processor that this is a spin, so a sibling hardware thread gets the core meanwhile.
inline void relaxWhileSpinning()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace ReplayThreadDetail

class PlayRecordThread::Private
{
public:
    using Clock = ReplayThreadDetail::Clock;
    using Step = ReplayThreadDetail::Step;
    static constexpr qint64 noDeadline = ReplayThreadDetail::noDeadline;

    explicit Private(PlayRecordThread* thread)
        : q(thread)
    {
    }

    // Where a run is. Starting covers the time from start() until the loop runs: a pause that
    // arrives then is kept and reported when the loop starts.
    enum class Phase {
        Idle,
        Starting,
        Looping,
        Ending
    };

    PlayRecordThread* const q;

    // Guarded by m_mutex: m_fileName, the contents of m_recordInfo, the clock (m_countTimer,
    // m_clockStartUs, the test clock functions), m_phase, the pause accounting (m_pauseStarTime,
    // m_pauseAccounted, m_pauseReportPending), and every change of m_threadRunning, m_pausePlay,
    // m_pauseTime and m_wakeCount.
    QString m_fileName;
    // The step file the loaded description plays ("fileName", or the one beside it), empty when
    // none may be read.
    QString m_stepFile;
    std::shared_ptr<PlayRecordThreadPrivate> m_recordInfo;
    Clock::time_point m_countTimer;
    std::function<qint64()> m_testNow;
    qint64 m_clockStartUs = 0;
    // The wait the loop is in: the wake count it waits on and its deadline (replay clock µs).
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
    // The instances of a run with targets (guarded by m_mutex), and what the replay thread pushes
    // with during that run: each target with its factors and what it holds down.
    std::vector<ReplayTarget> m_targets;
    struct PushTarget {
        PushEventCallback callback;
        ReplayScaling::Factors factors;
        PressedInput pressed;
    };
    std::vector<PushTarget> m_pushTargets;
    std::atomic<int> m_i32tarvikId{0};
    HostWindowChannel m_hostWindow;
    std::atomic<int> m_latestRound{1};
    std::atomic<bool> m_roundReportPending{false};
    // Replay thread only.
    ReplayWakeMargin m_wakeMargin;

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

    // The replay clock counts microseconds, as record times do: a step of an imported record
    // 100 µs after the one before goes out 100 µs after it. Read by the replay thread, and under
    // m_mutex by the owner's thread.
    qint64 elapsedUs() const
    {
        using namespace std::chrono;
        if (m_testNow)
            return m_testNow() - m_clockStartUs;
        return duration_cast<microseconds>(Clock::now() - m_countTimer).count();
    }

    void startClockLocked()
    {
        m_countTimer = Clock::now();
        m_clockStartUs = m_testNow ? m_testNow() : 0;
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
        if (!m_pushTargets.empty()) {
            // All targets get this step now, a pause or stop arriving meanwhile included: no
            // instance is ever a step ahead of another.
            for (PushTarget& target : m_pushTargets) {
                const int targetValue = target.factors.apply(type, code, value);
                target.callback(type, code, targetValue, eventType);
                target.pressed.track(type, code, targetValue, eventType);
            }
        } else if (PushEventCallback callback = m_callback) {
            callback(type, code, value, eventType);
            m_pressed.track(type, code, value, eventType);
        }
        return true;
    }

    // The run's targets with the factors of the record just loaded.
    void prepareTargets()
    {
        std::vector<ReplayTarget> targets;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            targets = m_targets;
        }
        const int width = int(m_recordInfo->width);
        const int height = int(m_recordInfo->height);
        m_pushTargets.clear();
        m_pushTargets.reserve(targets.size());
        for (const ReplayTarget& t : targets) {
            if (t.callback)
                m_pushTargets.push_back({t.callback, ReplayScaling::factorsFor(width, height, t.width, t.height), {}});
        }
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
        // Each instance in turn gets the frames that lift what it holds; they carry no positions.
        for (PushTarget& target : m_pushTargets) {
            for (const PressedInput::Event& e : target.pressed.releaseEvents())
                target.callback(e.type, e.code, e.value, e.eventType);
            target.pressed.clear();
        }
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

    // Sleeps until the replay clock reads deadlineUs (or forever for noDeadline), or until woken.
    // On the real clock the sleep ends a little early, by what wake-ups have lately been late,
    // and a spin of at most ReplayWakeMargin::longestSpinNs waits out the rest; the spin too ends
    // the moment anything wakes the replay.
    void sleep(qint64 deadlineUs, quint64 wakeCount)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto woken = [this, wakeCount] { return m_wakeCount != wakeCount; };
        if (woken())
            return;
        m_waiting = true;
        m_waitingOn = wakeCount;
        m_waitingUntil = deadlineUs;
        if (m_testNow) {
            m_wakeUp.wait(lock, woken);
            m_waiting = false;
            return;
        }
        const Clock::time_point bound = Clock::now() + ReplayThreadDetail::unnotifiedInterruptionBound;
        if (deadlineUs == noDeadline) {
            m_wakeUp.wait_until(lock, bound, woken);
            m_waiting = false;
            return;
        }
        const Clock::time_point due = m_countTimer + std::chrono::microseconds(deadlineUs);
        const Clock::time_point wakeAt = due - std::chrono::nanoseconds(m_wakeMargin.marginNs());
        if (wakeAt > bound) {
            // The loop looks at the interruption flag and comes back.
            m_wakeUp.wait_until(lock, bound, woken);
            m_waiting = false;
            return;
        }
        if (Clock::now() < wakeAt) {
            if (m_wakeUp.wait_until(lock, wakeAt, woken)) {
                m_waiting = false;
                return;
            }
            m_wakeMargin.observe(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - wakeAt).count());
        }
        m_waiting = false;
        lock.unlock();
        // At most the margin is left, unless the wake-up came that much early.
        const Clock::time_point spinUntil = std::min(
            due, Clock::now() + std::chrono::nanoseconds(ReplayWakeMargin::longestSpinNs));
        while (!woken() && Clock::now() < spinUntil)
            ReplayThreadDetail::relaxWhileSpinning();
    }

    void beginLoop();
    void replay();
    void endLoop();
};

#endif // TARVIK_PLAYRECORDTHREAD_P_H
