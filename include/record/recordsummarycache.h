// What the last scan of the record directory read of each description, so that the next scan
// opens and parses only the descriptions that changed: the list is scanned on every app switch,
// and with thousands of records reading them all again is most of its cost.
//
// An entry is used only while the description's stat (device, inode, size, modification and
// change time to the nanosecond) is the one it had when it was read; a write, a replacement or a
// rename onto the name changes the change time at least. A file system dates changes by a clock
// that ticks in steps (a few milliseconds here, two seconds on FAT), so a description written in
// the same step as it was read could look unchanged afterwards: one changed shorter ago than the
// settle time is read again by every scan until it is older. Descriptions that cannot be read or
// are of no use are never kept, so they are read, and logged, as every scan did before.
#ifndef TARVIK_RECORDSUMMARYCACHE_H
#define TARVIK_RECORDSUMMARYCACHE_H

#include "record/recorddirectorylisting.h"
#include "record/recordstore.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QString>

#include <atomic>
#include <mutex>

class RecordSummaryCache
{
public:
    struct Entry {
        FileIdentity identity;
        RecordStore::RecordSummary summary;
        // What the step file path is in the record directory, worked out once: whether it is a
        // step file path of it at all, and its name there (empty when that cannot be told).
        bool stepFileInDirectory = false;
        QByteArray stepFileEntryName;
        quint32 seenByScan = 0;
    };

    struct Counts {
        int reused = 0;
        int read = 0;
    };

    static RecordSummaryCache& instance();

    // One scan's use of the cache, by description file name. It holds the cache for as long as it
    // lives, so a scan on another thread waits for this one; at its end the entries of
    // descriptions it did not list are dropped.
    class Scan
    {
    public:
        Scan(RecordSummaryCache& cache, qint64 listedAtNs);
        ~Scan();
        Scan(const Scan&) = delete;
        Scan& operator=(const Scan&) = delete;

        // The entry read from a file of this identity, or null.
        const Entry* reuse(const QString& name, const FileIdentity& identity);
        // Keeps what was read now of a description of this identity, when it has settled;
        // forgets any earlier entry otherwise.
        void store(const QString& name, const FileIdentity& identity, const Entry& entry);
        // The description was listed but could not be used.
        void forget(const QString& name);
        void countRead() { ++m_counts.read; }

    private:
        std::lock_guard<std::mutex> m_lock;
        RecordSummaryCache& m_cache;
        const qint64 m_listedAtNs;
        int m_kept = 0;
        Counts m_counts;
    };

    // True when a description of this identity, listed at listedAtNs (CLOCK_REALTIME), last
    // changed long enough before that any later change shows in its stat.
    bool isSettled(const FileIdentity& identity, qint64 listedAtNs) const;

    // Names of the kept descriptions whose "fileName" is stepFile: who names what, without
    // reading a description.
    QStringList namersOf(const QString& stepFile) const;
    // Where a description of that name, kept here, was when it was read.
    bool identityOf(const QString& name, FileIdentity* identity) const;

    // How many descriptions the last scan took from here and how many it read.
    Counts lastScan() const;
    int size() const;
    void clear();

    static constexpr qint64 defaultSettleNs = 3000000000;
    // Tests shorten it to see entries reused at once.
    void setSettleTime(qint64 ns) { m_settleNs = ns; }
    qint64 settleTime() const { return m_settleNs; }

private:
    RecordSummaryCache() = default;

    mutable std::mutex m_mutex;
    void eraseLocked(const QString& name);

    QHash<QString, Entry> m_entries;
    // Step file path -> names of the entries that tie it.
    QHash<QString, QSet<QString>> m_namers;
    quint32 m_scans = 0;
    Counts m_lastScan;
    std::atomic<qint64> m_settleNs{defaultSettleNs};
};

#endif // TARVIK_RECORDSUMMARYCACHE_H
