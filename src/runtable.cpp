/*
 * Lets runs be paused, resumed, stopped and described by key, with their state held in the
 * ShownRun of the shared RunRecords entry rather than here. Commands go out to the run's bar, and
 * the state changes when the bar's signals come back through followPause and followStop, so a
 * click and a command take the same path. A stopping run drops out of describe() and of the
 * commands at once, but its ShownRun stays until RunRecords ends or releases the record.
 */
#include "runtable.h"

#include "runrecords.h"
#include "ui/recordbar.h"

#include <QtCore/QVariantMap>

RunTable::RunTable(const QString& kind, RunRecords* records)
    : QObject(records)
    , m_kind(kind)
    , m_records(records)
{
}

void RunTable::add(const QString& key, const QString& packageName, RecordBar* bar, int rounds)
{
    ShownRun run;
    run.packageName = packageName;
    run.bar = bar;
    run.rounds = rounds;
    // A recording has no rounds; a replay starts in its first.
    run.round = m_kind == QLatin1String("replay") ? 1 : 0;
    run.clock.start();
    m_records->all()[key].shown = run;
    // Without a bar the run is still listed and described, but live() finds nothing to act on, so
    // pause, resume and stop answer false.
    if (!bar)
        return;
    // Direct: the bookkeeping follows a click (or a command) before anything else looks at it. A
    // bar serves one run: the managers make a new one for the next run of the key.
    connect(bar, &RecordBar::sigPauseRecord, this, [this, key](bool paused) { followPause(key, paused); });
    connect(bar, &RecordBar::sigStopRecord, this, [this, key]() { followStop(key); });
}

void RunTable::markStopping(const QString& key)
{
    followStop(key);
}

// The pointer leads into the record itself, so it is valid until the run's end resets or erases
// that record; look it up again after any call that may end a run.
ShownRun* RunTable::shown(const QString& key)
{
    RunRecord* record = m_records->find(key);
    return record && record->shown ? &*record->shown : nullptr;
}

void RunTable::setRound(const QString& key, int round)
{
    if (ShownRun* run = shown(key))
        run->round = round;
}

void RunTable::setInstances(const QString& key, const QList<int>& instances)
{
    ShownRun* run = shown(key);
    if (!run)
        return;
    run->instances.clear();
    for (int id : instances)
        run->instances << id;
}

bool RunTable::contains(const QString& key) const
{
    auto it = m_records->all().constFind(key);
    return it != m_records->all().cend() && it->shown && !it->shown->stopping;
}

bool RunTable::anyPaused() const
{
    for (const RunRecord& record : m_records->all()) {
        if (record.shown && record.shown->paused)
            return true;
    }
    return false;
}

ShownRun* RunTable::live(const QString& key)
{
    ShownRun* run = shown(key);
    if (!run || run->stopping || !run->bar)
        return nullptr;
    return run;
}

bool RunTable::pause(const QString& key)
{
    ShownRun* run = live(key);
    // The paused flag is not written here: followPause sets it when the bar emits sigPauseRecord.
    return run && !run->paused && run->bar->triggerPause(true);
}

bool RunTable::resume(const QString& key)
{
    ShownRun* run = live(key);
    return run && run->paused && run->bar->triggerPause(false);
}

bool RunTable::stop(const QString& key)
{
    ShownRun* run = live(key);
    if (!run)
        return false;
    run->bar->triggerStop();
    return true;
}

int RunTable::stopAll()
{
    int stopped = 0;
    // By key, not by iterator: a stop may reach back into this table.
    for (const QString& key : m_records->all().keys()) {
        if (stop(key))
            ++stopped;
    }
    return stopped;
}

QVariantList RunTable::describe() const
{
    QVariantList list;
    const QMap<QString, RunRecord>& records = m_records->all();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (!it->shown || it->shown->stopping)
            continue;
        const ShownRun& run = *it->shown;
        // A pause still going on is not in run.pausedMs yet, so its length so far is added. With
        // 2000 ms of earlier pauses and a pause begun at 9000, a clock at 10000 gives 3000 paused
        // and 7000 elapsed; at 12000 it gives 5000 and again 7000.
        const qint64 pausedMs = run.pausedMs + (run.paused ? run.clock.elapsed() - run.pauseStartMs : 0);
        QVariantMap map;
        map.insert(QStringLiteral("kind"), m_kind);
        map.insert(QStringLiteral("key"), it.key());
        map.insert(QStringLiteral("package"), run.packageName);
        map.insert(QStringLiteral("paused"), run.paused);
        map.insert(QStringLiteral("round"), run.round);
        map.insert(QStringLiteral("rounds"), run.rounds);
        map.insert(QStringLiteral("elapsedMs"), run.clock.elapsed() - pausedMs);
        if (m_kind == QLatin1String("replay"))
            map.insert(QStringLiteral("instances"), run.instances);
        list << map;
    }
    return list;
}

void RunTable::followPause(const QString& key, bool paused)
{
    ShownRun* run = shown(key);
    // A repeated value must be ignored: a second true would move pauseStartMs forward and count
    // paused time as run time, a second false would add the same pause again.
    if (!run || run->stopping || run->paused == paused)
        return;
    run->paused = paused;
    if (paused)
        run->pauseStartMs = run->clock.elapsed();
    else
        run->pausedMs += run->clock.elapsed() - run->pauseStartMs;
}

void RunTable::followStop(const QString& key)
{
    if (ShownRun* run = shown(key))
        run->stopping = true;
}
