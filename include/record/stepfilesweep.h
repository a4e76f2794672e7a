// Step files whose description went from disk outside the host. A description that goes may
// only have moved (renamed in a file manager, twice in a row even), and finding out who else
// names the step file would mean reading every description each time one goes: thousands renamed
// at once would freeze the list. So such a step file is only put in doubt here, at no cost, and
// the scans of the record directory decide: named again by any description, it stays; unnamed at
// two scans of a directory that has been quiet since the doubt for a settle time, it goes.
#ifndef TARVIK_STEPFILESWEEP_H
#define TARVIK_STEPFILESWEEP_H

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <mutex>

class StepFileSweep
{
public:
    static StepFileSweep& instance();

    // stepFile (a step file path of the record directory) lost the description that named it.
    void doubt(const QString& stepFile);
    bool hasDoubts() const;
    QStringList doubted() const;

    // One scan's look, listed at listedAtNs (CLOCK_REALTIME) from a directory last changed at
    // directoryChangedNs (0: it changed while listed): isNamed tells whether a description of the
    // scan names a step file path, isListed whether it is there. A look counts only while the
    // directory has been quiet for the settle time: a listing taken while descriptions move may
    // miss one that moves. Returns the step files removed.
    QStringList look(qint64 listedAtNs, qint64 directoryChangedNs, const std::function<bool(const QString&)>& isNamed,
                     const std::function<bool(const QString&)>& isListed);

    void clear();

    static constexpr qint64 defaultSettleNs = 3000000000;
    // Tests shorten it so that a step file in doubt goes within a test's wait.
    void setSettleTime(qint64 ns) { m_settleNs = ns; }
    qint64 settleTime() const { return m_settleNs; }

private:
    StepFileSweep() = default;

    struct Doubt {
        qint64 sinceNs = 0;
        int unnamedLooks = 0;
    };

    mutable std::mutex m_mutex;
    QHash<QString, Doubt> m_doubts;
    std::atomic<qint64> m_settleNs{defaultSettleNs};
};

#endif // TARVIK_STEPFILESWEEP_H
