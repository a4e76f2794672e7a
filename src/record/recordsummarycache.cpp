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
}

RecordSummaryCache::Scan::Scan(RecordSummaryCache& cache, qint64 listedAtNs)
    : m_lock(cache.m_mutex), m_cache(cache), m_listedAtNs(listedAtNs)
{
    // Never 0, the mark of an entry no scan has seen yet.
    m_cache.m_scans = m_cache.m_scans + 1 ? m_cache.m_scans + 1 : 1;
}

RecordSummaryCache::Scan::~Scan()
{
    // Every entry left was seen by this scan unless some description went.
    if (m_kept != m_cache.m_entries.size()) {
        for (auto it = m_cache.m_entries.begin(); it != m_cache.m_entries.end();) {
            if (it->seenByScan != m_cache.m_scans)
                it = m_cache.m_entries.erase(it);
            else
                ++it;
        }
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
    Entry& kept = m_cache.m_entries[name];
    kept = entry;
    kept.identity = identity;
    kept.seenByScan = m_cache.m_scans;
    ++m_kept;
}

void RecordSummaryCache::Scan::forget(const QString& name)
{
    m_cache.m_entries.remove(name);
}
