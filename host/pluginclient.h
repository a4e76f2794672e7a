// The plugin's commands as a host uses them: each one a typed call around operate(), with the
// argument lists the plugin expects. Holds no state besides the interface pointer.
#ifndef TARVIK_HOST_PLUGINCLIENT_H
#define TARVIK_HOST_PLUGINCLIENT_H

#include "inputevent.h"

#include <QtCore/QSize>
#include <QtCore/QString>

class QWidget;
class TarvikPluginInterface;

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

    void record(const QString& packageName, int tarvikId, const QSize& screen, const QString& appName) const;
    void watch(const QString& packageName, const InputEvent& event) const;
    void stopRunning() const;
    void importRecord() const;
    void deleteRecord(const QString& descriptionPath) const;
    void applySettings(const QString& descriptionPath) const;
    void registerPushCallback(void* callback, const QString& descriptionPath) const;
    void playRecord(const QString& descriptionPath) const;

    enum BarMode { PlayBar = 0, RecordBar = 1 };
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
