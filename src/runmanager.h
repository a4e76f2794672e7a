// What the recording and the replay manager share: the runs by key in one record each, whether
// any runs and is paused, the package the host declared, and the end of all runs with the
// manager. GUI thread only.
#ifndef TARVIK_RUNMANAGER_H
#define TARVIK_RUNMANAGER_H

#include <QtCore/QObject>
#include <QtCore/QString>

class QThread;
class RunRecords;
class RunTable;

class RunManager : public QObject
{
public:
    // True while any run of this manager goes on; paused while one that runs is paused from its bar.
    bool isRunning() const;
    bool isPaused() const;
    QString currentPackage() const;
    // The runs going on, by key.
    RunTable* runs() const;

    // Ends every run this manager started and waits until their threads have finished. The
    // bookkeeping then follows through the queued signals.
    void endAllRuns();

protected:
    // kind is how a host sees the runs ("record", "replay"); interrupt asks a thread of the
    // manager's kind to end.
    RunManager(const QString& kind, void (*interrupt)(QThread*), QObject* parent);
    // Ends every run and waits for the threads: nobody destroys the plugin under a record being
    // written or a replay pushing into an instance.
    ~RunManager() override;

    // The run of key has reported its end: the key is free again, and whether anything runs or
    // is paused follows the runs still going on.
    void settleEnd(const QString& key);

    QString m_currentPackageName;
    bool m_bIsRunning = false;
    bool m_bIsPaused = false;
    RunRecords* const m_records;
    RunTable* const m_runs;
};

#endif // TARVIK_RUNMANAGER_H
