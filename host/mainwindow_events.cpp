// How the host answers the plugin: requests are confirmed and answered with a command, notices
// end up in the status bar or, for faults, in a message.
#include "mainwindow.h"

#include "TarvikRecordPlugin_global.h"
#include "barplacement.h"
#include "hostprompts.h"
#include "instancecanvas.h"
#include "runstatusline.h"
#include "interface.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QStatusBar>

// Tests the number first and the class second: a foreign event whose type falls into the plugin's
// range fails the cast and goes on to QMainWindow like the rest.
bool MainWindow::event(QEvent* event)
{
    const int type = int(event->type());
    if (type >= APPLY_RECORD_SETTING && type <= RECORD_IN_USE) {
        if (const auto* pluginEvent = dynamic_cast<const TarvikPluginEvent*>(event)) {
            handlePluginEvent(*pluginEvent);
            return true;
        }
    }
    return QMainWindow::event(event);
}

// Picks one answer per event code. The answers run inside event(), so a prompt that waits for the
// user holds up the refresh and the signal at the end.
void MainWindow::handlePluginEvent(const TarvikPluginEvent& event)
{
    switch (int(event.type())) {
    case DELETE_RECORDFILE:
        answerDeleteRequest(event);
        break;
    case RECORD_IN_USE:
        // The list kept the name of the record being replayed.
        informRecordInUse();
        break;
    case CHECK_RESOLUTION_REQUEST:
        answerResolutionCheck(event);
        break;
    case OPEN_CONFIG_WINDOW:
        answerSettingsRequest(event);
        break;
    case START_WORKING:
    case STOP_RECORDING:
    case STOP_PLAYRECORDING:
    case PAUSE_PLAYRECORD:
        reportRunEvent(event);
        break;
    case EMPTY_RECORD:
    case DUPLICATED_RECORDNAME:
    case WRONG_RECORD_FORMAT:
    case JSON_PARSE_ERROR:
        reportFault(event);
        break;
    default:
        // THEME_CHANGED that no plugin widget took, and the codes the plugin never sends.
        break;
    }
    // Comes after the switch, so that the line is refreshed with the outcome of the answer, for
    // instance a replay just started or refused.
    m_runStatus->refresh();
    // Emitted last and for unanswered codes too, so listeners find activity() already updated.
    Q_EMIT pluginEventHandled(int(event.type()), event.text(), event.getPackageName(), event.messageType());
}

// The event's text is the record's description path. A record under replay is refused before the
// user is asked, and a declined question sends nothing to the plugin.
void MainWindow::answerDeleteRequest(const TarvikPluginEvent& event)
{
    const QString path = event.text();
    // Both halves are needed: m_replayPath keeps its value after a replay ends, so the path alone
    // would block deleting the record last played.
    if (m_activity == Activity::Replaying && path == m_replayPath) {
        informRecordInUse();
        return;
    }
    if (!m_prompts->confirmDelete(this, path))
        return;
    m_client.deleteRecord(path);
    showStatus(tr("Deleted %1").arg(QFileInfo(path).completeBaseName()));
}

// Shared by the host's own check in answerDeleteRequest() and the plugin's RECORD_IN_USE. It only
// tells the user and changes no state.
void MainWindow::informRecordInUse()
{
    m_prompts->inform(this, tr("Record in use"), tr("This record is being replayed. Stop the replay first."));
}

// Decides whether a requested replay starts. The order matters: a run in progress refuses both
// kinds of replay, and the choice of all instances comes before the size question, which concerns
// the single screen only.
void MainWindow::answerResolutionCheck(const TarvikPluginEvent& event)
{
    const QString path = event.text();
    // The window's own state and the plugin's answer are both asked, as either may know of a run
    // that the other does not show.
    if (m_activity != Activity::Idle || m_client.runningType() != TYPE_NONE) {
        m_prompts->inform(this, tr("Run in progress"), tr("A recording or replay is running already."));
        return;
    }
    if (playsOnAllInstances()) {
        // Every instance gets the record at its own size: the plugin moves the positions.
        startReplayOnAll(path);
        return;
    }
    const QSize recorded(event.getWindowWidth(), event.getWindowHeight());
    const QSize screen = InstanceCanvas::instanceSize();
    // The sizes must match exactly to skip the question: 720x1280 recorded against a 1080x1920
    // screen asks, and so does 1280x720 against 720x1280. Declining leaves the activity Idle,
    // since nothing has been set yet.
    if (recorded != screen && !m_prompts->confirmResolution(this, recorded, screen)) {
        showStatus(tr("Replay cancelled"));
        return;
    }
    startReplay(path);
}

// Activity and path are set before the plugin is told to play, so an event answered from then on
// already finds the replay. A refusal has to take the activity back, or answerResolutionCheck()
// would turn down the next replay.
void MainWindow::startReplay(const QString& descriptionPath)
{
    m_canvas->clearTrails();
    setActivity(Activity::Replaying);
    m_replayPath = descriptionPath;
    // The callback lives with the run's thread, so every replay registers it anew.
    m_client.registerPushCallback(PushChannel::callbackAddress(), descriptionPath);
    m_bars->add(m_client.bar(PluginClient::PlayBar, descriptionPath));
    if (!m_client.playRecord(descriptionPath)) {
        // The plugin still reports the end of a replay it could not load; nothing else follows.
        setActivity(Activity::Idle);
        showStatus(tr("The plugin refused to replay %1").arg(QFileInfo(descriptionPath).completeBaseName()));
        return;
    }
    postTheme();
    showStatus(tr("Starting the replay of %1…").arg(QFileInfo(descriptionPath).completeBaseName()));
    Q_EMIT replayRequested(descriptionPath);
}

// Follows the steps of startReplay() for every canvas, but registers no callback here:
// playRecordOn() does that for each instance before it starts the run.
void MainWindow::startReplayOnAll(const QString& descriptionPath)
{
    for (InstanceCanvas* canvas : qAsConst(m_canvases))
        canvas->clearTrails();
    setActivity(Activity::Replaying);
    m_replayPath = descriptionPath;
    QVector<PluginClient::Instance> instances;
    // The position picks the callback and the id names the instance to the plugin. The second
    // canvas gets callback 1, so its events come back marked with instance 1 whatever its id is.
    for (int i = 0; i < m_canvases.size(); ++i)
        instances << PluginClient::Instance{m_canvases.at(i)->instanceId(), PushChannel::instanceCallbackAddress(i),
                                            m_canvases.at(i)->screenSize()};
    m_bars->add(m_client.bar(PluginClient::PlayBar, descriptionPath));
    const QString name = QFileInfo(descriptionPath).completeBaseName();
    if (!m_client.playRecordOn(descriptionPath, instances)) {
        setActivity(Activity::Idle);
        showStatus(tr("The plugin refused to replay %1 on all instances").arg(name));
        return;
    }
    postTheme();
    showStatus(tr("Starting the replay of %1 on %n instance(s)…", nullptr, instances.size()).arg(name));
    Q_EMIT replayOnAllRequested(descriptionPath);
}

// Shows the panel the plugin sent along and applies the settings only when the prompt returns
// true; otherwise the plugin gets no command.
void MainWindow::answerSettingsRequest(const TarvikPluginEvent& event)
{
    QWidget* panel = event.widget();
    if (!panel) {
        showStatus(tr("The plugin sent no settings panel"));
        return;
    }
    // The same panel can come with several requests, and it is listed once. Entries whose widget
    // was deleted have become null and cannot match, because panel is not null here.
    bool known = false;
    for (const QPointer<QWidget>& p : m_panels)
        known = known || p == panel;
    if (!known)
        m_panels << panel;
    postTheme();
    if (m_prompts->editSettings(this, panel, event.text())) {
        m_client.applySettings(event.text());
        showStatus(tr("Replay settings of %1 applied").arg(QFileInfo(event.text()).completeBaseName()));
    }
}

void MainWindow::reportRunEvent(const TarvikPluginEvent& event)
{
    switch (int(event.type())) {
    case START_WORKING:
        // START_WORKING is handled alike for both kinds of run, so the window's own activity tells
        // which text fits.
        showStatus(m_activity == Activity::Replaying ? tr("Replaying") : tr("Recording %1").arg(currentApp().appName));
        break;
    case STOP_RECORDING:
        // Only the matching activity is ended: a STOP_RECORDING that arrives during a replay
        // leaves the window Replaying. The case below guards a recording in the same way.
        if (m_activity == Activity::Recording)
            setActivity(Activity::Idle);
        showStatus(tr("Record of %1 saved").arg(event.getPackageName()));
        break;
    case STOP_PLAYRECORDING:
        if (m_activity == Activity::Replaying)
            setActivity(Activity::Idle);
        showStatus(tr("Replay finished"));
        break;
    case PAUSE_PLAYRECORD:
        // Pause and resume share one code; message type 1 is a pause and any other value reads as
        // resumed.
        showStatus(event.messageType() == 1 ? tr("Replay paused") : tr("Replay resumed"));
        break;
    default:
        break;
    }
}

// Each case fills in title and text, and the common end shows them in the status bar and as a
// message. An unlisted code returns before that, so no empty message appears.
void MainWindow::reportFault(const TarvikPluginEvent& event)
{
    QString title;
    QString text;
    switch (int(event.type())) {
    case EMPTY_RECORD:
        // The recording is over although no record came of it. Going Idle here spares the window
        // from depending on a STOP_RECORDING to allow the next run.
        if (m_activity == Activity::Recording)
            setActivity(Activity::Idle);
        title = tr("Nothing recorded");
        text = tr("The recording of %1 holds no input and was not saved.").arg(event.getPackageName());
        break;
    case DUPLICATED_RECORDNAME:
        title = tr("Name taken");
        text = tr("A record with this name exists already. The old name was kept.");
        break;
    case WRONG_RECORD_FORMAT:
        title = tr("Import failed");
        text = tr("The chosen record has no step file (.record) beside it.");
        break;
    case JSON_PARSE_ERROR:
        title = tr("Import failed");
        text = tr("The chosen record description is no valid record.");
        break;
    default:
        return;
    }
    showStatus(text);
    m_prompts->inform(this, title, text);
}
