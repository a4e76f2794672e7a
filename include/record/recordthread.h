// Capture thread: stamps the host's input events and writes them as a record file pair.
#ifndef TARVIK_RECORDTHREAD_H
#define TARVIK_RECORDTHREAD_H

#include "record/capturesidecar.h"
#include "record/hostwindowchannel.h"
#include "record/recordstep.h"
#include "record/stepfilewriter.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtCore/QtGlobal>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class QWidget;

// One capture per run(). The capture takes events from start() on, stamped from that moment; the
// step file is created when the thread runs (a name taken meanwhile by another capture makes it
// take the next free one), and the steps reach it as the capture goes: appended in whole steps
// at least every writeIntervalMs, or as soon as a few thousand are queued, and synced to disk at
// least once a second. Beside it a locked sidecar keeps what the description needs, so that a
// record list scan after a crash turns the step file into a record. At the end the description
// is written atomically and the sidecar removed. A capture started again without a new
// setFilePath picks a free name in the last directory given and never touches the earlier
// record. Every event that pollingEvent accepted is written unless the disk fills; then the
// capture ends and keeps what reached the file. Events after the stop, or that would be stamped
// past longestStepTime, are refused; a capture reaching that limit ends by itself.
//
// Reports at the end: with steps, sigThreadEnd, STOP_RECORDING, sigFileWritten; without steps or
// when the step file cannot be created, sigThreadEnd then EMPTY_RECORD. When the description
// cannot be written the steps stay for the next scan to recover (STOP_RECORDING, no
// sigFileWritten).
class RecordThread : public QThread
{
    Q_OBJECT
public:
    // One step as stored in a step file (record/recordstep.h).
    using _STEP_INPUT_EVENT = RecordStep;

    RecordThread();
    ~RecordThread() override;

    // Hides QThread::start (not virtual): the capture's clock, pause and stop state are set up
    // here on the owner's thread, so an event fed right after this returns is kept, and a pause
    // or stop that comes before run() begins is not lost.
    void start(Priority priority = InheritPriority);

    // directory must end with "/"; it is created when missing. setAppName comes first. A refused
    // directory (false) also forgets the one given before, so the next capture cannot start in a
    // directory the host did not ask for.
    bool setFilePath(const QString& directory);
    void setPackageName(const QString& packageName);
    void setAppName(const QString& appName);
    void setTarvikId(int tarvikId);
    void setResolution(int width, int height);
    void setMainUI(QWidget* mainUI);

    void pollingEvent(int type, int code, int value, int eventType);
    // A resume without a preceding pause is ignored; a repeated pause restarts the pause interval.
    void pauseRecord(bool pause);
    void stopRecord();

    // Hides QThread::requestInterruption (not virtual) so that a waiting capture wakes at once.
    void requestInterruption();

    static QString findBestMatchName(const QString& name, const QString& suffix);

    // Step file path of the next (or current) capture.
    QString recordingPath() const;

    // Test seam, for tests only: replaces the capture clock by a function returning milliseconds.
    // It is called from the GUI thread and the capture thread alike, so it must be thread-safe
    // (read an atomic). Lets tests stamp at exact times and reach the 32-bit step time limit
    // (about 71 minutes) at once. Set it before start(); an empty function restores the real clock.
    void setClockForTesting(std::function<qint64()> nowMilliseconds);

    // Latest step time a record can hold: the last whole millisecond below 2^32 microseconds.
    static constexpr quint64 longestStepTime = 4294967000ull;
    // At most this long between two writes of queued steps to the step file.
    static constexpr int writeIntervalMs = 200;
    // A queue this long is written at once rather than at the next interval.
    static constexpr size_t writeAtQueued = 4096;

signals:
    void sigFileWritten(const QString& fileName);
    void sigThreadEnd(const QString& packageName);

public slots:
    void slotPauseRecord(bool pause);
    void slotStopRecord();

protected:
    void run() override;

private:
    qint64 clockMicroseconds() const;
    quint64 activeTimeLocked(qint64 now) const;
    void choosePath(const QString& directory);
    void postToMainUI(int eventType, bool withPackage, bool withTarvikId) const;
    void reportEmpty();
    void prepareCaptureLocked();
    bool createStepFile(QString* path);
    void captureLoop(std::unique_lock<std::mutex>& lock);
    void finishCapture(const QString& path, quint64 durationUs);
    bool keepStepFileAt(const QString& path);
    QJsonObject startFacts() const;

    // Guards the step queue, the clock, the running and pause state and the step file path; the
    // capture thread sleeps on m_wakeUp.
    mutable std::mutex m_mutex;
    std::condition_variable m_wakeUp;

    std::vector<_STEP_INPUT_EVENT> m_recordSteps; // stamped, not yet written
    QPair<int, int> m_resolution{0, 0};
    QString m_recordingPath;
    QString m_directory; // last directory given to setFilePath
    bool m_pathChosenForNextCapture = false;
    std::atomic<bool> m_threadRunning{false};
    std::atomic<bool> m_stopRequested{false};
    QString m_startDate;
    StepFileWriter m_stepFile; // capture thread only
    CaptureSidecar m_sidecar;  // capture thread only
    QElapsedTimer m_countTimer;
    std::function<qint64()> m_testClock;
    qint64 m_startTime = 0;
    bool m_pauseRecord = false;
    QString m_pacakgeName;
    QString m_applicationName;
    qint64 m_pauseTime = 0;
    qint64 m_pauseStarTime = 0;
    int m_tarvikId = 0;
    HostWindowChannel m_mainUI;
};

static_assert(sizeof(RecordThread::_STEP_INPUT_EVENT) == 16, "a step is 16 bytes on disk");

#endif // TARVIK_RECORDTHREAD_H
