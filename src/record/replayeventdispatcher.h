// The event dispatcher of the replay thread, which never runs an event loop: it only pushes steps,
// and everything it tells its owner goes to the owner's thread. Qt would otherwise make a full
// dispatcher for each run as the thread starts (an eventfd, its notifier lists), on the way from
// the start command to the replay clock, only to delete it unused when the run ends. Private to the
// replay thread's sources.
#ifndef TARVIK_REPLAYEVENTDISPATCHER_H
#define TARVIK_REPLAYEVENTDISPATCHER_H

#include <QtCore/QAbstractEventDispatcher>

class ReplayEventDispatcher : public QAbstractEventDispatcher
{
public:
    // As with the full dispatcher in a thread that never enters its loop: nothing to process,
    // timers and notifiers of the thread's objects never fire, a wake-up has no one to wake.
    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    bool hasPendingEvents() override { return false; }
    void registerSocketNotifier(QSocketNotifier*) override { }
    void unregisterSocketNotifier(QSocketNotifier*) override { }
    void registerTimer(int, int, Qt::TimerType, QObject*) override { }
    bool unregisterTimer(int) override { return false; }
    bool unregisterTimers(QObject*) override { return false; }
    QList<TimerInfo> registeredTimers(QObject*) const override { return {}; }
    int remainingTime(int) override { return -1; }
    void wakeUp() override { }
    void interrupt() override { }
    void flush() override { }
};

#endif // TARVIK_REPLAYEVENTDISPATCHER_H
