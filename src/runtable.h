// The runs of one run manager by key, as a host sees them without the bars: pause, resume and
// stop a run by its key (through its bar, so that bar, thread and events behave as for a click),
// stop them all, and describe each (paused, round, time run). GUI thread only.
#ifndef TARVIK_RUNTABLE_H
#define TARVIK_RUNTABLE_H

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

class RecordBar;
class RunRecords;
struct ShownRun;

class RunTable : public QObject
{
public:
    // The "kind" a run is described with: "record" or "replay". The runs are those of records,
    // the table's parent.
    RunTable(const QString& kind, RunRecords* records);

    // A run begins; its bar's pause, resume and stop clicks are followed from now on. rounds is
    // 0 for a run without a number of rounds (a recording, a replay until stopped by hand).
    void add(const QString& key, const QString& packageName, RecordBar* bar, int rounds);
    // The run was asked to end another way than through its bar.
    void markStopping(const QString& key);
    void setRound(const QString& key, int round);
    // The instances a replay pushes into, as its description lists them.
    void setInstances(const QString& key, const QList<int>& instances);

    // True when a run of that key is going on (started, not asked to stop).
    bool contains(const QString& key) const;
    // True when a run not yet ended is paused (also one asked to stop while paused).
    bool anyPaused() const;
    // True when the run was found and acted on: pausing a paused run, resuming one that is not
    // paused, or anything on a run that is ending or unknown changes nothing and answers false.
    bool pause(const QString& key);
    bool resume(const QString& key);
    bool stop(const QString& key);
    // The number of runs stopped.
    int stopAll();

    // One map per run going on: "kind", "key", "package", "paused", "round", "rounds", "elapsedMs";
    // a replay's also "instances", the list of instance ids it pushes into.
    QVariantList describe() const;

private:
    ShownRun* shown(const QString& key);
    ShownRun* live(const QString& key);
    void followPause(const QString& key, bool paused);
    void followStop(const QString& key);

    const QString m_kind;
    RunRecords* const m_records;
};

#endif // TARVIK_RUNTABLE_H
