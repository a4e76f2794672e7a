// Replay thread: loads a record file pair and pushes its steps through the host's callback.
#ifndef TARVIK_PLAYRECORDTHREAD_H
#define TARVIK_PLAYRECORDTHREAD_H

#include "record/playrecordthreadprivate.h"
#include "record/replaytarget.h"

#include <QtCore/QString>
#include <QtCore/QThread>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

typedef void* (*PushEventCallback)(int type, int code, int value, int eventType);

class PlayRecordThread : public QThread
{
    Q_OBJECT
public:
    PlayRecordThread();
    ~PlayRecordThread() override;

    void setFileName(const QString& fileName);
    void setTarvikId(int tarvikId);
    void setMainUI(QWidget* mainUI);
    void registerCallback(PushEventCallback callback);
    // The instances the next run pushes into, in this order, instead of the one callback: each
    // step reaches every target before the next step reaches any, its positions moved to the
    // target's size, and the end releases what each target holds. Set before start().
    void setTargets(const std::vector<ReplayTarget>& targets);

    // Hides QThread::start (not virtual): the pause and stop state of a run is set up here, on the
    // owner's thread, before the replay thread exists, so a pause or stop that arrives while the
    // record loads is kept (the pause takes effect when the loop starts) instead of being cleared
    // by the run. Does nothing while a replay runs. The replay thread never runs an event loop, so
    // it gets a dispatcher that does nothing instead of the one Qt would make as it starts.
    void start(Priority priority = InheritPriority);

    void pushEvent(int type, int code, int value, int eventType);
    void pausePlay(bool pause);
    void stopPlay();

    // Hides QThread::requestInterruption (not virtual) so that a sleeping replay wakes at once.
    void requestInterruption();

    // Loads the description into the record information; run() calls it first.
    void init();

    // A copy of the record information as last loaded (null before the first load).
    std::shared_ptr<const PlayRecordThreadPrivate> recordInfo() const;

    // Test seam, for tests only: replaces the replay clock by nowMicroseconds, which is called
    // from the owner's thread and the replay thread alike and must be thread-safe. With it set the
    // replay never waits on the real clock: it waits until clockAdvancedForTesting(), a pause,
    // resume, stop or interruption wakes it. waitsForTesting() is true while the replay waits
    // having seen every such change; untilUs then holds the clock reading (µs) it waits for (the
    // largest qint64 when only a resume, stop or interruption can end the wait). Set the clock
    // before start(); an empty function restores the real clock. On the real clock untilUs counts
    // from the replay clock's start.
    void setClockForTesting(std::function<qint64()> nowMicroseconds);
    void clockAdvancedForTesting();
    bool waitsForTesting(qint64* untilUs) const;

signals:
    // Round reports are coalesced: emitted on the owner's thread with the latest round begun, so
    // a busy owner sees the round the replay is in, not a queue of every round since.
    void roundComplete(int round);
    void repeatTime(int repeatTime);
    void sigThreadEnd(const QString& fileName);

public slots:
    void slotPausePaly(bool pause);
    void slotStopPlay();

protected:
    void run() override;

private:
    class Private;
    const std::unique_ptr<Private> d;
};

#endif // TARVIK_PLAYRECORDTHREAD_H
