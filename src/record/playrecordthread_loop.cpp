// The replay loop: when each step goes out, when rounds begin and end, and what the end releases.
#include "playrecordthread_p.h"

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
// time, both in microseconds; steps go out in order, so one that is not due holds back those behind it. A round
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
        const bool roundDue = now >= roundEnd;
        const bool lastRound = !info.manualStop && remainingRounds == 1;

        if (next == stepsPerRound && (lastRound || stepsPerRound == 0)) {
            if (roundDue)
                return;
            sleep(roundEnd, wakeCount);
            continue;
        }
        if (next == stepsPerRound) {
            if (!roundDue) {
                sleep(roundEnd, wakeCount);
                continue;
            }
            next = 0;
            --remainingRounds;
            ++round;
            reportRound(int(round));
        }

        const Step& step = m_data[next];
        const qint64 due = ReplaySchedule::dueTime(step.stepId, round, info) + pauseTime;
        if (due > now) {
            sleep(due, wakeCount);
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
