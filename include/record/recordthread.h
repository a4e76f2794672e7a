// Capture thread: stamps the host's input events and writes them as a record file pair.
#ifndef TARVIK_RECORDTHREAD_H
#define TARVIK_RECORDTHREAD_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QThread>

#include <cstdint>

class QWidget;

class RecordThread : public QThread
{
    Q_OBJECT
public:
    // One step as stored in a step file: 16 bytes, little-endian, no padding.
    struct _STEP_INPUT_EVENT {
        uint16_t type;
        uint16_t code;
        uint32_t value;
        uint32_t stepId;
        uint32_t eventType;
    };

    RecordThread();
    ~RecordThread() override;

    void setFilePath(const QString& directory);
    void setPackageName(const QString& packageName);
    void setAppName(const QString& appName);
    void setTarvikId(int tarvikId);
    void setResolution(int width, int height);
    void setMainUI(QWidget* mainUI);

    void pollingEvent(int type, int code, int value, int eventType);
    void pauseRecord(bool pause);
    void stopRecord();

    // Hides QThread::requestInterruption (not virtual) so that a waiting capture wakes at once.
    void requestInterruption();

    static QString findBestMatchName(const QString& name, const QString& suffix);

    // Step file path of the next (or current) capture.
    QString recordingPath() const;

signals:
    void sigFileWritten(const QString& fileName);
    void sigThreadEnd(const QString& packageName);

public slots:
    void slotPauseRecord(bool pause);
    void slotStopRecord();

protected:
    void run() override;

private:
    class Private;
    Private* const d;
};

static_assert(sizeof(RecordThread::_STEP_INPUT_EVENT) == 16, "a step is 16 bytes on disk");

#endif // TARVIK_RECORDTHREAD_H
