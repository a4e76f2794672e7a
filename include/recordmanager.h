// Recordings per Android package: one capture thread and one record bar per running package,
// wired to each other, to the record list and to this manager, and forgotten when the capture ends.
#ifndef TARVIK_RECORDMANAGER_H
#define TARVIK_RECORDMANAGER_H

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <atomic>
#include <memory>

class RecordBar;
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
    RecordBar* getRecordBar(const QString& packageName);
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
    void threadFinished(const QString& packageName);
    void workPaused(bool enabled);

private slots:
    void forgetFinishedThread();

private:
    RecordView* m_recordView = nullptr;
    QMap<QString, bool> m_packageRunningMap;
    QMap<QString, RecordThread*> m_threadMap;
    QMap<QString, RecordBar*> m_barMap;
    QString m_currentPackageName;
    bool m_bIsRunning = false;
    bool m_bIsPaused = false;
    // Captures that reported their end but whose threads may still be writing: kept until
    // QThread::finished, so that nobody destroys the plugin under a record being written.
    QList<QPointer<RecordThread>> m_endingThreads;
    // Per package whose capture runs with the listed bar: set by the capture thread the moment it
    // reports its end, so the GUI thread knows that bar is going before it handles that end.
    QMap<QString, std::shared_ptr<std::atomic<bool>>> m_captureEnded;
    RunTable* m_runs = nullptr;
};

#endif // TARVIK_RECORDMANAGER_H
