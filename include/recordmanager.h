// Recordings per Android package: one capture thread and one record bar per running package,
// wired to each other, to the record list and to this manager, and forgotten when the capture ends.
#ifndef TARVIK_RECORDMANAGER_H
#define TARVIK_RECORDMANAGER_H

#include <QtCore/QObject>
#include <QtCore/QString>

class RecordBar;
class RunRecords;
class RunTable;
class RecordThread;
class RecordView;

class RecordManager : public QObject
{
    Q_OBJECT
public:
    explicit RecordManager(QObject* parent);
    ~RecordManager() override;

    // False when the recording is refused (one runs for the package already, no record list).
    bool record(const QString& packageName, int tarvikId, int width, int height, const QString& appName);
    void pollingEvent(const QString& packageName, int type, int code, int value, int eventType);
    void stopRecord();
    void import();
    void deleteRecord(const QString& fileName);

    void setRecordView(RecordView* view);
    // The bar the package's recording shows. Once that capture has ended, its bar goes with its
    // thread: a host asking before the end is handled gets a new bar, the one the next one shows.
    RecordBar* getRecordBar(const QString& pacakgeName);
    RecordThread* getThread(const QString& packageName);

    QString currentPackage() const;
    void setCurrentPackage(const QString& packageName);
    // True while any package records; paused while one that records is paused from its bar.
    bool isRunning() const;
    bool isPaused() const;
    // The recordings going on, by package.
    RunTable* runs() const;

    // Ends every capture this manager started and waits until their threads have finished: files
    // written, events handed on. The bookkeeping then follows through the queued signals.
    void endAllRuns();

public slots:
    void threadFinished(const QString& pacakgeName);
    void workPaused(bool enabled);

private:
    RecordView* m_recordView = nullptr;
    QString m_currentPackageName;
    bool m_bIsRunning = false;
    bool m_bIsPaused = false;
    // Per package, its capture thread, its bar and whether it records, in one record.
    RunRecords* m_records = nullptr;
    RunTable* m_runs = nullptr;
};

#endif // TARVIK_RECORDMANAGER_H
