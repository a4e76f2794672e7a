// Recordings per Android package: one capture thread and one record bar per running package,
// wired to each other, to the record list and to this manager, and forgotten when the capture ends.
#ifndef TARVIK_RECORDMANAGER_H
#define TARVIK_RECORDMANAGER_H

#include "runmanager.h"

#include <QtCore/QObject>
#include <QtCore/QString>

class RecordBar;
class RecordThread;
class RecordView;

// isRunning, isPaused, currentPackage, runs and endAllRuns are the shared ones of RunManager.
class RecordManager : public RunManager
{
    Q_OBJECT
public:
    explicit RecordManager(QObject* parent);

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

    void setCurrentPackage(const QString& packageName);

public slots:
    void threadFinished(const QString& packageName);
    void workPaused(bool enabled);

private:
    RecordView* m_recordView = nullptr;
};

#endif // TARVIK_RECORDMANAGER_H
