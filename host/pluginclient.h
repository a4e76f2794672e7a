// The plugin's commands as a host uses them: each one a typed call around operate(), with the
// argument lists the plugin expects. Holds no state besides the interface pointer.
#ifndef TARVIK_HOST_PLUGINCLIENT_H
#define TARVIK_HOST_PLUGINCLIENT_H

#include "inputevent.h"

#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVector>

class QWidget;
class TarvikPluginInterface;

// One run as GET_RUNS describes it.
struct RunStatus {
    QString kind; // "record" or "replay"
    QString key;  // the package of a recording, the description path of a replay
    QString packageName;
    bool paused = false;
    int round = 0;
    int rounds = 0; // 0: no number of rounds
    qint64 elapsedMs = 0;
};

class PluginClient
{
public:
    explicit PluginClient(TarvikPluginInterface* plugin = nullptr)
        : m_plugin(plugin)
    {
    }

    TarvikPluginInterface* plugin() const { return m_plugin; }
    bool isValid() const { return m_plugin != nullptr; }

    QWidget* recordList() const;
    void setMainWindow(QWidget* window) const;
    void setAppPackage(const QString& packageName, int tarvikId, int cloneId) const;
    void setWindowSize(const QSize& maximum, const QSize& minimum) const;

    // False when the plugin refused to start the run. A plugin that gives no answer (one older than
    // these answers) counts as having started it.
    bool record(const QString& packageName, int tarvikId, const QSize& screen, const QString& appName) const;
    void watch(const QString& packageName, const InputEvent& event) const;
    void stopRunning() const;
    void importRecord() const;
    void deleteRecord(const QString& descriptionPath) const;
    void applySettings(const QString& descriptionPath) const;
    void registerPushCallback(void* callback, const QString& descriptionPath) const;
    bool playRecord(const QString& descriptionPath) const;

    // One instance a replay pushes into, and its screen size.
    struct Instance {
        int id = 0;
        void* callback = nullptr;
        QSize screen;
    };
    // One replay into every instance at once, each at its size; false when the plugin refused it
    // (a plugin without the command refuses it too).
    bool playRecordOn(const QString& descriptionPath, const QVector<Instance>& instances) const;

    // Runs by key, without their bars: true when the plugin acted on the run.
    bool pauseRun(const QString& key) const;
    bool resumeRun(const QString& key) const;
    bool stopRun(const QString& key) const;
    // The number of runs stopped.
    int stopAllRuns() const;
    // Every run going on; empty for a plugin without the command.
    QVector<RunStatus> runs() const;

    enum BarMode {
        PlayBar = 0,
        RecordBar = 1
    };
    // The floating bar of a run: keyed by description path (play) or package (record).
    QWidget* bar(BarMode mode, const QString& key) const;

    // A RUNNING_TYPE code; TYPE_NONE when the plugin does not answer.
    int runningType() const;
    // True when a run is going on while another package than packageName is declared.
    bool runsForAnotherPackage(const QString& packageName) const;

private:
    TarvikPluginInterface* m_plugin;
};

#endif // TARVIK_HOST_PLUGINCLIENT_H
