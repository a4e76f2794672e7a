// A hand-driven clock for a replay thread, in microseconds. Its time stands still until the test
// moves it, and the test moves it only while the replay waits, straight to the moment the replay
// waits for: every push, round and end then happens at an exact reading of this clock, and a
// schedule of seconds runs in milliseconds.
#ifndef TARVIK_REPLAYTESTCLOCK_H
#define TARVIK_REPLAYTESTCLOCK_H

#include "record/playrecordthread.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QVector>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

struct TimedPush {
    int type;
    int code;
    int value;
    int eventType;
    qint64 atUs;
};

// Readings of the clock are microseconds; schedules are easier read in milliseconds.
constexpr qint64 usPerMs = 1000;

class ReplayTestClock
{
public:
    static constexpr qint64 noDeadline = std::numeric_limits<qint64>::max();

    explicit ReplayTestClock(PlayRecordThread& thread, qint64 startUs = 0)
        : m_thread(thread)
        , m_now(startUs)
    {
        s_current = this;
        thread.setClockForTesting([this] { return m_now.load(); });
    }

    ~ReplayTestClock()
    {
        ReplayTestClock* self = this;
        s_current.compare_exchange_strong(self, nullptr);
    }

    qint64 now() const { return m_now; }

    // The push callback for replays on this clock: records each push with the clock's reading.
    static void* callback(int type, int code, int value, int eventType)
    {
        if (ReplayTestClock* clock = s_current) {
            std::lock_guard<std::mutex> lock(clock->m_mutex);
            clock->m_pushes.push_back({type, code, value, eventType, clock->m_now.load()});
        }
        return nullptr;
    }

    QVector<TimedPush> pushes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QVector<TimedPush> copy = m_pushes;
        copy.detach();
        return copy;
    }

    // Waits (at most 10 s of real time) until the replay waits having seen every change, or has
    // ended; then delivers what it posted to the owner's thread (unless told to keep it queued,
    // as a busy owner would), so reports are seen at the clock's present reading. False when the
    // replay did neither in time.
    enum Posted {
        DeliverPosted,
        KeepPosted
    };
    [[nodiscard]] bool settle(qint64* untilUs = nullptr, Posted posted = DeliverPosted)
    {
        qint64 until = noDeadline;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_thread.waitsForTesting(&until)) {
            if (m_thread.isFinished())
                break;
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (posted == DeliverPosted)
            QCoreApplication::sendPostedEvents();
        if (untilUs)
            *untilUs = until;
        return true;
    }

    // Lets the replay run until the clock reads us or the replay ends, moving the clock from one
    // wait of the replay to the moment it waits for. False when the replay stopped answering.
    [[nodiscard]] bool runUntil(qint64 us)
    {
        for (;;) {
            qint64 until = noDeadline;
            if (!settle(&until))
                return false;
            if (m_thread.isFinished())
                return true;
            if (until > us) {
                if (m_now >= us)
                    return true;
                advanceTo(us);
                return settle();
            }
            advanceTo(until);
        }
    }

    // Runs until the replay ends; false when it had not ended when the clock read limitUs.
    [[nodiscard]] bool runToEnd(qint64 limitUs) { return runUntil(limitUs) && m_thread.wait(10000); }

    // Moves the clock and wakes the replay; call it only after settle(), while the replay waits.
    void advanceTo(qint64 us)
    {
        m_now = us;
        m_thread.clockAdvancedForTesting();
    }

private:
    PlayRecordThread& m_thread;
    std::atomic<qint64> m_now;
    mutable std::mutex m_mutex;
    QVector<TimedPush> m_pushes;
    static inline std::atomic<ReplayTestClock*> s_current{nullptr};
};

#endif // TARVIK_REPLAYTESTCLOCK_H
