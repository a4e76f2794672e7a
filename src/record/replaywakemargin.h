// How early the replay thread asks to be woken before a step is due, so that the wake-up's own
// delay is mostly over when the step's time comes and a short spin covers the rest. Private to the
// replay thread's sources.
#ifndef TARVIK_REPLAYWAKEMARGIN_H
#define TARVIK_REPLAYWAKEMARGIN_H

#include <QtCore/QtGlobal>

class ReplayWakeMargin
{
public:
    // The spin never runs longer than this: a waiting replay must not burn a core.
    static constexpr qint64 longestSpinNs = 50000;

    // Follows the delay that three wake-ups in four stay within: up by three steps after a
    // wake-up later than the margin, down by one after one within it, so the margin settles
    // where that happens three times as often. Every step a wake-up is early by less than the
    // margin is a step it need not be late by; the spin that waits out the rest costs what the
    // wake-up was early, which for most wake-ups is a few µs, a fraction of what the wake-ups
    // themselves cost. (Aiming at the median spins half as often but leaves the slower half of
    // the wake-ups as late as they come.)
    void observe(qint64 delayNs)
    {
        m_marginNs += delayNs > m_marginNs ? lateStepNs : -earlyStepNs;
        m_marginNs = qBound(qint64(0), m_marginNs, longestSpinNs);
    }

    qint64 marginNs() const { return m_marginNs; }

private:
    static constexpr qint64 earlyStepNs = 500;
    static constexpr qint64 lateStepNs = 3 * earlyStepNs;
    // Where wake-ups on an idle machine end up; the estimate moves from here within a few dozen
    // steps.
    qint64 m_marginNs = 10000;
};

#endif // TARVIK_REPLAYWAKEMARGIN_H
