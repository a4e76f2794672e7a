// Replay thread: loads a record file pair and pushes its steps through the host's callback.
#ifndef TARVIK_PLAYRECORDTHREAD_H
#define TARVIK_PLAYRECORDTHREAD_H

#include "record/playrecordthreadprivate.h"

#include <QtCore/QString>
#include <QtCore/QThread>

#include <memory>

class QWidget;

typedef void* (*PushEventCallback)(int type, int code, int value, int eventType);

class PlayRecordThread : public QThread
{
    Q_OBJECT
public:
    PlayRecordThread();
    ~PlayRecordThread() override;

    void setFileName(const QString& fileName);
    void setTarvikId(int tarvikId);
    void setMainUI(QWidget* mainUI);
    void registerCallback(PushEventCallback callback);

    void pushEvent(int type, int code, int value, int eventType);
    void pausePlay(bool pause);
    void stopPlay();

    // Hides QThread::requestInterruption (not virtual) so that a sleeping replay wakes at once.
    void requestInterruption();

    // Loads the description into the record information; run() calls it first.
    void init();

    // A copy of the record information as last loaded (null before the first load).
    std::shared_ptr<const PlayRecordThreadPrivate> recordInfo() const;

signals:
    void roundComplete(int round);
    void repeatTime(int repeatTime);
    void sigThreadEnd(const QString& fileName);

public slots:
    void slotPausePaly(bool pause);
    void slotStopPlay();

protected:
    void run() override;

private:
    class Private;
    const std::unique_ptr<Private> d;
};

#endif // TARVIK_PLAYRECORDTHREAD_H
