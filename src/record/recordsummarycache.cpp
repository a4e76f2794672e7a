#include "record/recordsummarycache.h"

// instance() is defined with the rest of the process-wide state (record/processstate.cpp).

bool RecordSummaryCache::isSettled(const FileIdentity& identity, qint64 listedAtNs) const
{
    const qint64 settledBefore = listedAtNs - m_settleNs;
    return identity.changedNs < settledBefore && identity.modifiedNs < settledBefore;
}

RecordSummaryCache::Counts RecordSummaryCache::lastScan() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastScan;
}

int RecordSummaryCache::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

void RecordSummaryCache::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
    m_namers.clear();
}

QStringList RecordSummaryCache::namersOf(const QString& stepFile) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_namers.value(stepFile).values();
}

bool RecordSummaryCache::identityOf(const QString& name, FileIdentity* identity) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_entries.constFind(name);
    if (found == m_entries.constEnd())
        return false;
    *identity = found->identity;
    return true;
}

void RecordSummaryCache::eraseLocked(const QString& name)
{
    const auto found = m_entries.find(name);
    if (found == m_entries.end())
        return;
    const QString stepFile = found->summary.stepFilePath;
    auto namers = m_namers.find(stepFile);
    if (namers != m_namers.end()) {
        namers->remove(name);
        if (namers->isEmpty())
            m_namers.erase(namers);
    }
    m_entries.erase(found);
}

RecordSummaryCache::Scan::Scan(RecordSummaryCache& cache, qint64 listedAtNs)
    : m_lock(cache.m_mutex)
    , m_cache(cache)
    , m_listedAtNs(listedAtNs)
{
    // Never 0, the mark of an entry no scan has seen yet.
    m_cache.m_scans = m_cache.m_scans + 1 ? m_cache.m_scans + 1 : 1;
}

RecordSummaryCache::Scan::~Scan()
{
    // Every entry left was seen by this scan unless some description went.
    if (m_kept != m_cache.m_entries.size()) {
        QStringList gone;
        for (auto it = m_cache.m_entries.cbegin(); it != m_cache.m_entries.cend(); ++it) {
            if (it->seenByScan != m_cache.m_scans)
                gone << it.key();
        }
        for (const QString& name : gone)
            m_cache.eraseLocked(name);
    }
    m_cache.m_lastScan = m_counts;
}

const RecordSummaryCache::Entry* RecordSummaryCache::Scan::reuse(const QString& name, const FileIdentity& identity)
{
    const auto found = m_cache.m_entries.find(name);
    if (found == m_cache.m_entries.end() || found->identity != identity)
        return nullptr;
    found->seenByScan = m_cache.m_scans;
    ++m_kept;
    ++m_counts.reused;
    return &found.value();
}

void RecordSummaryCache::Scan::store(const QString& name, const FileIdentity& identity, const Entry& entry)
{
    if (!m_cache.isSettled(identity, m_listedAtNs)) {
        forget(name);
        return;
    }
    m_cache.eraseLocked(name);
    Entry& kept = m_cache.m_entries[name];
    kept = entry;
    m_cache.m_namers[entry.summary.stepFilePath].insert(name);
    kept.identity = identity;
    kept.seenByScan = m_cache.m_scans;
    ++m_kept;
}

void RecordSummaryCache::Scan::forget(const QString& name)
{
    m_cache.eraseLocked(name);
}
