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

    // Follows the median of the delays seen so far by a fixed step per wake-up: aiming at the
    // median spins on about half the wake-ups and only by what that wake-up was early, which keeps
    // the spin's CPU a fraction of what the wake-ups themselves cost, while the lateness of every
    // step drops by the margin.
    void observe(qint64 delayNs)
    {
        m_marginNs += delayNs > m_marginNs ? stepNs : -stepNs;
        m_marginNs = qBound(qint64(0), m_marginNs, longestSpinNs);
    }

    qint64 marginNs() const { return m_marginNs; }

private:
    static constexpr qint64 stepNs = 500;
    // Where wake-ups on an idle machine end up; the estimate moves from here within a few dozen
    // steps.
    qint64 m_marginNs = 10000;
};

#endif // TARVIK_REPLAYWAKEMARGIN_H
