// Replays per record: one replay thread and one record bar per description path, with the push
// callback the host registered for that path.
#ifndef TARVIK_PLAYRECORDMANAGER_H
#define TARVIK_PLAYRECORDMANAGER_H

#include "interface.h"
#include "runmanager.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

class PlayRecordThread;
class RecordBar;
class RecordView;

// isRunning, isPaused, currentPackage, runs and endAllRuns are the shared ones of RunManager.
class PlayRecordManager : public RunManager
{
    Q_OBJECT
public:
    explicit PlayRecordManager(QObject* parent);
    ~PlayRecordManager() override;

    // False when the replay is refused (it runs already, no record list, no description).
    bool playRecord(const QString& fileName);
    void registerCallback(PushEventCallback callback, const QString& fileName);
    // The callback of one instance, kept for the next replay of fileName that targets it.
    void registerInstanceCallback(PushEventCallback callback, const QString& fileName, int tarvikId);
    // One replay of fileName into every listed instance ({"id", "width", "height"} maps) in
    // lockstep, each at its size. False when refused as a whole or when it cannot run.
    bool playRecordOn(const QString& fileName, const QVariantList& targets);
    void stopPlayRecord();
    void applyRecordSettings(const QString& fileName);
    QJsonObject getRecordInfo(const QString& fileName);
    void pushEvent(const QString& fileName, int type, int code, int value, int eventType);

    PlayRecordThread* getThread(const QString& fileName);
    // The bar the record's replay shows. Once that replay has ended, its bar goes with its thread:
    // a host asking before the end is handled gets a new bar, the one the next replay shows.
    RecordBar* getBarWidget(const QString& fileName);

    void setViewWidget(RecordView* widget);
    RecordView* getViewWidget(const QString& fileName) const;

    void setPackageName(const QString& packageName);
    // The instance the host has in front; a replay's events report it.
    void setTarvikId(int tarvikId);

    // True from the record's PLAY_RECORD until its replay's end is handled; the record list asks
    // it before a rename.
    bool isReplaying(const QString& fileName) const;

    void setMaximumSize(const QSize& size);
    QSize getMaximumSize() const;
    void setMinimumSize(const QSize& size);
    QSize getMinimumSize() const;

public slots:
    void slotThreadEnd(const QString& fileName);
    void slotWorkPaused(bool enabled);

private:
    // Tells the host that a replay of fileName cannot run (STOP_PLAYRECORDING).
    void refusePlay(const QString& fileName);
    void refusePlay(const QString& fileName, int tarvikId);
    // Starts the replay thread and bar of fileName; giveTargets hands the thread what it pushes
    // into, instances are the ids it reports.
    bool startRun(const QString& fileName, const std::function<void(PlayRecordThread*)>& giveTargets,
                  const QList<int>& instances);

    RecordView* m_viewWidget = nullptr;
    QMap<QString, RecordView*> m_playRecordViewMap;
    QString m_curFileName;
    QSize m_maximumSize;
    QSize m_minimumSize;
    int m_tarvikId = 0;
};

#endif // TARVIK_PLAYRECORDMANAGER_H
