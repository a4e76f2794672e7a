// What a run manager keeps per run key, in one record: the thread and the bar the key's run uses
// (made on first use, so that a host can fetch the bar before the run starts), whether the run is
// going on, its end as the thread reports it, the callbacks registered for the key's next replay
// and what a host sees of the run. An end updates that one record. Also the threads that
// reported their end but have not finished yet, and the teardown of them all. GUI thread only.
#ifndef TARVIK_RUNRECORDS_H
#define TARVIK_RUNRECORDS_H

#include "interface.h"
#include "record/precondition.h"
#include "ui/recordbar.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtCore/QVariant>

#include <atomic>
#include <memory>
#include <optional>

class RecordBar;
class RecordView;

// A run as the host sees it through the run commands (paused, round, time run).
struct ShownRun {
    QString packageName;
    QPointer<RecordBar> bar;
    bool paused = false;
    // Asked to end; no longer listed, not yet ended.
    bool stopping = false;
    int round = 0;
    int rounds = 0;
    QVariantList instances;
    QElapsedTimer clock;
    qint64 pausedMs = 0;
    qint64 pauseStartMs = 0;
};

// How a run's thread and bar reach each other and their manager: the thread's end to the manager,
// the bar's pause to the thread and the manager, the bar's stop to the thread.
template <typename Thread, typename Manager> struct RunWiring {
    Manager* manager;
    void (Manager::*threadEnd)(const QString&);
    void (Manager::*workPaused)(bool);
    void (Thread::*pause)(bool);
    void (Thread::*stop)();
};

struct RunRecord {
    QThread* thread = nullptr;
    RecordBar* bar = nullptr;
    // From the start until the end is handled; the key is free for a new run after it.
    bool running = false;
    // Set by the run's thread the moment it reports its end, so that the GUI thread knows the
    // listed bar is going (with the thread) before it handles that end. Null while no run with
    // the listed bar is going on.
    std::shared_ptr<std::atomic<bool>> ended;
    // Registrations for the key's next replay: one callback, and one per instance id.
    PushEventCallback callback = nullptr;
    QMap<int, PushEventCallback> instanceCallbacks;
    // From the moment the run is shown to the host until its end.
    std::optional<ShownRun> shown;
};

class RunRecords : public QObject
{
public:
    // interrupt asks a thread of this kind to end (each hides QThread::requestInterruption with
    // one that wakes it at once).
    RunRecords(void (*interrupt)(QThread*), QObject* parent);

    // The key's thread, made on first use; it serves one run and is let go at that run's end.
    template <typename Thread> Thread* thread(const QString& key);
    // The key's thread if it has one, or null.
    template <typename Thread> Thread* listedThread(const QString& key) const;
    // The key's bar, made on first use. The bar of a run that has ended goes with its thread:
    // asked before that end is handled, this makes the one the next run shows.
    RecordBar* bar(const QString& key);

    // The key's run starts with its thread and bar, wired as given (queued, once each): both go
    // once the thread has finished, the bar follows the list's theme, and the key stays taken
    // until end(key).
    template <typename Thread, typename Manager>
    void begin(const QString& key, RecordView* view, const RunWiring<Thread, Manager>& wiring);
    // The key's thread reported its end: the key is free again, the thread stays ours until it
    // has finished, and only the bar that run showed is let go.
    void end(const QString& key);

    bool isRunning(const QString& key) const;
    bool anyRunning() const;
    // The first key (in key order) whose run is going on, or an empty key.
    QString firstRunning() const;

    RunRecord* find(const QString& key);
    const QMap<QString, RunRecord>& all() const;
    QMap<QString, RunRecord>& all();

    // Ends every run and waits until their threads have finished; all are asked first, so that
    // they write side by side.
    void endAllRuns();
    // For the manager's end: ends every run, deletes the finished threads (instead of leaving them
    // to a deleteLater that no event loop may run any more; that also drops the events still
    // posted to them) and lets the listed bars go.
    void release();

private:
    // The threads of the runs going on and of those that ended but have not finished.
    QList<QThread*> liveThreads() const;
    // The listed bar and the thread of the key's run: what both kinds of run wire alike.
    std::shared_ptr<std::atomic<bool>> wire(const QString& key, RecordView* view);

    void (*const m_interrupt)(QThread*);
    QMap<QString, RunRecord> m_records;
    // Runs that reported their end but whose threads may still be writing or pushing: kept until
    // QThread::finished, so that nobody destroys the plugin under them.
    QList<QPointer<QThread>> m_endingThreads;
};

template <typename Thread> Thread* RunRecords::thread(const QString& key)
{
    RunRecord& record = m_records[key];
    if (!record.thread)
        record.thread = new Thread;
    auto* entity = static_cast<Thread*>(record.thread);
    TARVIK_REFUSE_UNLESS(nullptr != entity, "nullptr != entity", nullptr);
    return entity;
}

template <typename Thread> Thread* RunRecords::listedThread(const QString& key) const
{
    auto it = m_records.constFind(key);
    return it == m_records.cend() ? nullptr : static_cast<Thread*>(it->thread);
}

template <typename Thread, typename Manager>
void RunRecords::begin(const QString& key, RecordView* view, const RunWiring<Thread, Manager>& wiring)
{
    const auto uniqueQueued = Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection);
    auto* thread = listedThread<Thread>(key);
    RecordBar* runBar = m_records[key].bar;
    connect(thread, &Thread::sigThreadEnd, wiring.manager, wiring.threadEnd, uniqueQueued);
    connect(runBar, &RecordBar::sigPauseRecord, thread, wiring.pause, uniqueQueued);
    connect(runBar, &RecordBar::sigPauseRecord, wiring.manager, wiring.workPaused, uniqueQueued);
    connect(runBar, &RecordBar::sigStopRecord, thread, wiring.stop, uniqueQueued);
    const std::shared_ptr<std::atomic<bool>> ended = wire(key, view);
    // Direct, in the run's thread: it is set before any of the end's queued calls can run.
    connect(
        thread, &Thread::sigThreadEnd, thread, [ended]() { ended->store(true); }, Qt::DirectConnection);
}

#endif // TARVIK_RUNRECORDS_H
