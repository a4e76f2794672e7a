/*
 * Holds the state common to the run managers, leaving the runs themselves to RunRecords and their
 * view by key to RunTable.
 */
#include "runmanager.h"

#include "runrecords.h"
#include "runtable.h"

RunManager::RunManager(const QString& kind, void (*interrupt)(QThread*), QObject* parent)
    : QObject(parent)
    , m_records(new RunRecords(interrupt, this))
    , m_runs(new RunTable(kind, m_records))
{
}

RunManager::~RunManager()
{
    // Runs before QObject's destructor deletes the children, m_records among them.
    m_records->release();
}

bool RunManager::isRunning() const
{
    return m_bIsRunning;
}

bool RunManager::isPaused() const
{
    return m_bIsPaused;
}

QString RunManager::currentPackage() const
{
    return m_currentPackageName;
}

RunTable* RunManager::runs() const
{
    return m_runs;
}

void RunManager::endAllRuns()
{
    m_records->endAllRuns();
}

void RunManager::settleEnd(const QString& key)
{
    // Must come first: the flags below are worked out from the runs that remain.
    m_records->end(key);
    m_bIsRunning = m_records->anyRunning();
    m_bIsPaused = m_bIsRunning && m_runs->anyPaused();
}
