// The host's main window: the instance screen, the plugin's record list, the app chooser, the
// record, stop and import buttons and the theme switch. It is the window the plugin posts its
// events to, and it answers each of them (mainwindow_events.cpp).
#ifndef TARVIK_HOST_MAINWINDOW_H
#define TARVIK_HOST_MAINWINDOW_H

#include "inputevent.h"
#include "pluginclient.h"
#include "pushchannel.h"
#include "sampleapps.h"

#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>

#include <chrono>

class BarPlacement;
class HostPrompts;
class InstanceCanvas;
class QComboBox;
class QLabel;
class QPushButton;
class RunStatusLine;
class TarvikPluginEvent;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum class Activity {
        Idle,
        Recording,
        Replaying
    };

    // The plugin must be initialised; prompts answer the questions (not owned).
    // instanceCount canvases side by side, each an instance of its own size and id.
    MainWindow(TarvikPluginInterface* plugin, HostPrompts* prompts, QWidget* parent = nullptr, int instanceCount = 1);
    ~MainWindow() override;

    // The first instance, where records are made; canvases() holds every instance in order.
    InstanceCanvas* canvas() const { return m_canvas; }
    const QVector<InstanceCanvas*>& canvases() const { return m_canvases; }
    // The screen sizes the instances get, in order, for instanceCount up to PushChannel::maxInstances.
    static QSize screenSizeOf(int index);
    // Whether a play click on a record replays it on every instance.
    bool playsOnAllInstances() const;
    void setPlayOnAllInstances(bool all);
    QWidget* recordList() const { return m_recordList; }
    BarPlacement* bars() const { return m_bars; }
    PushChannel* pushChannel() const { return m_channel; }
    Activity activity() const { return m_activity; }
    SampleApp currentApp() const;
    int theme() const { return m_theme; }

    // What the buttons and the chooser do.
    void selectApp(int index);
    void startRecording();
    void stopRunning();
    void importRecord();
    void setTheme(int themeCode);
    // The shortcuts F9 and F10, through the plugin's run commands: they reach the runs while
    // the replay drives the mouse and the bars are out of reach.
    void togglePauseOfAllRuns();
    void stopAllRuns();
    RunStatusLine* runStatus() const { return m_runStatus; }

    // Settings panels the plugin lent us; deleted before the plugin goes.
    void releasePanels();

Q_SIGNALS:
    // After the window has answered a plugin event.
    void pluginEventHandled(int type, const QString& text, const QString& packageName, int messageType);
    // Events handed to the plugin with WATCH_EVENT, with the time they were handed over.
    void inputWatched(const InputEvents& events, std::chrono::steady_clock::time_point at);
    void replayRequested(const QString& descriptionPath);
    void replayOnAllRequested(const QString& descriptionPath);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildUi(int instanceCount);
    void attachPlugin();
    void feedInput(const InputEvents& events);
    void showReplayed(const QVector<PushedEvent>& events);
    void postTheme();
    void setActivity(Activity activity);
    void showStatus(const QString& text);

    // Answers, one per plugin event (mainwindow_events.cpp).
    void handlePluginEvent(const TarvikPluginEvent& event);
    void answerDeleteRequest(const TarvikPluginEvent& event);
    // What a delete or a rename of the record being replayed is told.
    void informRecordInUse();
    void answerResolutionCheck(const TarvikPluginEvent& event);
    void answerSettingsRequest(const TarvikPluginEvent& event);
    void startReplay(const QString& descriptionPath);
    void startReplayOnAll(const QString& descriptionPath);
    void updateInstanceIds();
    void reportRunEvent(const TarvikPluginEvent& event);
    void reportFault(const TarvikPluginEvent& event);

    PluginClient m_client;
    HostPrompts* m_prompts;
    PushChannel* m_channel = nullptr;
    InstanceCanvas* m_canvas = nullptr;
    QVector<InstanceCanvas*> m_canvases;
    QPushButton* m_playAllButton = nullptr;
    QWidget* m_recordList = nullptr;
    BarPlacement* m_bars = nullptr;
    QComboBox* m_appChooser = nullptr;
    QComboBox* m_themeChooser = nullptr;
    QPushButton* m_recordButton = nullptr;
    QPushButton* m_stopButton = nullptr;
    QPushButton* m_importButton = nullptr;
    RunStatusLine* m_runStatus = nullptr;
    QVector<SampleApp> m_apps;
    int m_appIndex = 0;
    Activity m_activity = Activity::Idle;
    QString m_recordingPackage;
    QString m_replayPath;
    int m_theme = 1; // THEME_WHITE, the host's default
    bool m_themeChosen = false;
    QVector<QPointer<QWidget>> m_panels;
};

#endif // TARVIK_HOST_MAINWINDOW_H
