#include "runtable.h"

#include "ui/recordbar.h"

#include <QtCore/QVariantMap>

RunTable::RunTable(const QString& kind, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
{
}

void RunTable::add(const QString& key, const QString& packageName, RecordBar* bar, int rounds)
{
    Run run;
    run.packageName = packageName;
    run.bar = bar;
    run.rounds = rounds;
    // A recording has no rounds; a replay starts in its first.
    run.round = m_kind == QLatin1String("replay") ? 1 : 0;
    run.clock.start();
    m_runs.insert(key, run);
    if (!bar)
        return;
    // Direct: the bookkeeping follows a click (or a command) before anything else looks at it. A
    // bar serves one run: the managers make a new one for the next run of the key.
    connect(bar, &RecordBar::sigPauseRecord, this, [this, key](bool paused) { followPause(key, paused); });
    connect(bar, &RecordBar::sigStopRecord, this, [this, key]() { followStop(key); });
}

void RunTable::remove(const QString& key)
{
    m_runs.remove(key);
}

void RunTable::markStopping(const QString& key)
{
    followStop(key);
}

void RunTable::setRound(const QString& key, int round)
{
    auto it = m_runs.find(key);
    if (it != m_runs.end())
        it->round = round;
}

void RunTable::setInstances(const QString& key, const QList<int>& instances)
{
    auto it = m_runs.find(key);
    if (it == m_runs.end())
        return;
    it->instances.clear();
    for (int id : instances)
        it->instances << id;
}

bool RunTable::contains(const QString& key) const
{
    auto it = m_runs.constFind(key);
    return it != m_runs.cend() && !it->stopping;
}

bool RunTable::anyPaused() const
{
    for (const Run& run : m_runs) {
        if (run.paused)
            return true;
    }
    return false;
}

RunTable::Run* RunTable::live(const QString& key)
{
    auto it = m_runs.find(key);
    if (it == m_runs.end() || it->stopping || !it->bar)
        return nullptr;
    return &it.value();
}

bool RunTable::pause(const QString& key)
{
    Run* run = live(key);
    return run && !run->paused && run->bar->triggerPause(true);
}

bool RunTable::resume(const QString& key)
{
    Run* run = live(key);
    return run && run->paused && run->bar->triggerPause(false);
}

bool RunTable::stop(const QString& key)
{
    Run* run = live(key);
    if (!run)
        return false;
    run->bar->triggerStop();
    return true;
}

int RunTable::stopAll()
{
    int stopped = 0;
    // By key, not by iterator: a stop may reach back into this table.
    for (const QString& key : m_runs.keys()) {
        if (stop(key))
            ++stopped;
    }
    return stopped;
}

QVariantList RunTable::describe() const
{
    QVariantList list;
    for (auto it = m_runs.cbegin(); it != m_runs.cend(); ++it) {
        const Run& run = it.value();
        if (run.stopping)
            continue;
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
    auto it = m_runs.find(key);
    if (it == m_runs.end() || it->stopping || it->paused == paused)
        return;
    it->paused = paused;
    if (paused)
        it->pauseStartMs = it->clock.elapsed();
    else
        it->pausedMs += it->clock.elapsed() - it->pauseStartMs;
}

void RunTable::followStop(const QString& key)
{
    auto it = m_runs.find(key);
    if (it != m_runs.end())
        it->stopping = true;
}
