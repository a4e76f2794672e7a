/*
 * Joins the instance canvases, the side controls and the plugin in one window. Input from the
 * first canvas goes to feedInput, which passes it to the plugin while a recording runs; events
 * pushed through m_channel go to showReplayed, which shares them out to the canvases by instance.
 * m_appIndex says which app is in front, and m_activity with m_recordingPackage says what the
 * window itself has started. Both choosers can also be set from code, and their signals are
 * blocked then so that their handlers don't run a second time.
 */
#include "mainwindow.h"

#include "TarvikRecordPlugin_global.h"
#include "barplacement.h"
#include "hostprompts.h"
#include "hosttheme.h"
#include "instancecanvas.h"
#include "runstatusline.h"
#include "interface.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QShortcut>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QVBoxLayout>

MainWindow::MainWindow(TarvikPluginInterface* plugin, HostPrompts* prompts, QWidget* parent, int instanceCount)
    : QMainWindow(parent)
    , m_client(plugin)
    , m_prompts(prompts)
    , m_apps(sampleApps())
{
    m_channel = new PushChannel(this);
    // The order counts: buildUi connects to the channel, and attachPlugin sets the choosers and
    // canvases that buildUi makes. A count of 0 becomes 1 here, and one above the limit becomes
    // the limit.
    buildUi(qBound(1, instanceCount, int(PushChannel::maxInstances)));
    attachPlugin();
}

MainWindow::~MainWindow()
{
    releasePanels();
}

QSize MainWindow::screenSizeOf(int index)
{
    // The first entry has to stay InstanceCanvas::instanceSize(), because startRecording and
    // attachPlugin give the plugin that size for the first canvas.
    static const QSize sizes[PushChannel::maxInstances] = {InstanceCanvas::instanceSize(),
                                                           QSize(1080, 1920),
                                                           QSize(540, 960),
                                                           QSize(1440, 2560),
                                                           QSize(480, 854),
                                                           QSize(900, 1600),
                                                           QSize(600, 1024),
                                                           QSize(1200, 1920)};
    // An index out of range gets the first or the last size.
    return sizes[qBound(0, index, int(PushChannel::maxInstances) - 1)];
}

void MainWindow::buildUi(int instanceCount)
{
    setWindowTitle(tr("Tarvik reference host"));
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);

    // Side by side, each as wide as its screen asks, all as tall as the window.
    auto* instances = new QHBoxLayout;
    int totalWidth = 0;
    for (int i = 0; i < instanceCount; ++i)
        totalWidth += screenSizeOf(i).width();
    for (int i = 0; i < instanceCount; ++i) {
        auto* canvas = new InstanceCanvas(central);
        canvas->setObjectName(QStringLiteral("instanceCanvas%1").arg(i));
        canvas->setScreenSize(screenSizeOf(i));
        // Stretch factors share the width in proportion to the screens: with widths 720 and 1080
        // the total is 1800, so they get 30 * 720 / 1800 = 12 and 18. Multiplying first keeps the
        // integer division from giving 0.
        instances->addWidget(canvas, instanceCount == 1 ? 1 : 30 * screenSizeOf(i).width() / totalWidth);
        m_canvases << canvas;
    }
    m_canvas = m_canvases.first();
    // The side column has stretch 2, so one canvas gets three fifths of the width and four
    // canvases get seven ninths.
    layout->addLayout(instances, instanceCount == 1 ? 3 : 3 + instanceCount);

    auto* side = new QVBoxLayout;
    auto* appRow = new QHBoxLayout;
    appRow->addWidget(new QLabel(tr("App"), central));
    m_appChooser = new QComboBox(central);
    for (const SampleApp& app : m_apps)
        m_appChooser->addItem(
            QStringLiteral("%1 (%2, instance %3)").arg(app.appName, app.packageName).arg(app.tarvikId));
    appRow->addWidget(m_appChooser, 1);
    side->addLayout(appRow);

    auto* buttons = new QHBoxLayout;
    m_recordButton = new QPushButton(tr("Record"), central);
    m_stopButton = new QPushButton(tr("Stop"), central);
    m_importButton = new QPushButton(tr("Import…"), central);
    buttons->addWidget(m_recordButton);
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_importButton);
    side->addLayout(buttons);
    m_playAllButton = new QPushButton(tr("Play on all instances"), central);
    m_playAllButton->setObjectName(QStringLiteral("playAllInstances"));
    m_playAllButton->setCheckable(true);
    m_playAllButton->setToolTip(tr("While on, a record's play icon replays it on every instance at once, "
                                   "each at its own screen size"));
    m_playAllButton->setVisible(instanceCount > 1);
    side->addWidget(m_playAllButton);

    auto* themeRow = new QHBoxLayout;
    themeRow->addWidget(new QLabel(tr("Theme"), central));
    m_themeChooser = new QComboBox(central);
    m_themeChooser->addItem(tr("Black"), int(THEME_BLACK));
    m_themeChooser->addItem(tr("White"), int(THEME_WHITE));
    // A starting value only: attachPlugin sets the theme that is in force. The signal is not
    // connected yet, so nothing is posted.
    m_themeChooser->setCurrentIndex(1);
    themeRow->addWidget(m_themeChooser, 1);
    side->addLayout(themeRow);

    m_recordList = m_client.recordList();
    if (!m_recordList) {
        auto* missing = new QLabel(tr("The plugin offers no record list."), central);
        missing->setAlignment(Qt::AlignCenter);
        missing->setWordWrap(true);
        side->addWidget(missing, 1);
    } else {
        side->addWidget(m_recordList, 1);
    }
    layout->addLayout(side, 2);
    setCentralWidget(central);

    m_bars = new BarPlacement(m_canvas, this);
    statusBar()->showMessage(tr("Ready"));
    m_runStatus = new RunStatusLine(m_client, this);
    statusBar()->addPermanentWidget(m_runStatus);
    // Application-wide: the bars are windows of their own and may be the active one.
    auto* pauseKey = new QShortcut(QKeySequence(Qt::Key_F9), this);
    pauseKey->setContext(Qt::ApplicationShortcut);
    connect(pauseKey, &QShortcut::activated, this, &MainWindow::togglePauseOfAllRuns);
    auto* stopKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    stopKey->setContext(Qt::ApplicationShortcut);
    connect(stopKey, &QShortcut::activated, this, &MainWindow::stopAllRuns);

    // Connected after the choosers are filled, because the first item added to a combo box changes
    // its index and would call the handler too early.
    connect(m_appChooser, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::selectApp);
    connect(m_recordButton, &QPushButton::clicked, this, &MainWindow::startRecording);
    connect(m_stopButton, &QPushButton::clicked, this, &MainWindow::stopRunning);
    connect(m_importButton, &QPushButton::clicked, this, &MainWindow::importRecord);
    connect(m_themeChooser, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { setTheme(m_themeChooser->itemData(index).toInt()); });
    // Only the first canvas is connected, so input on the others is drawn there but not recorded.
    connect(m_canvas, &InstanceCanvas::inputEvents, this, &MainWindow::feedInput);
    connect(m_channel, &PushChannel::pushed, this, &MainWindow::showReplayed);
    // Three instances, for example, open at 620 + 780 = 1400 pixels wide.
    resize(instanceCount == 1 ? 1120 : 620 + 260 * instanceCount, 860);
}

void MainWindow::attachPlugin()
{
    // Any code but THEME_WHITE counts as black, so findData below finds an entry.
    m_theme = getThemeId() == THEME_WHITE ? THEME_WHITE : THEME_BLACK;
    // Without the block setTheme would run, mark the theme as chosen by the user and post it.
    m_themeChooser->blockSignals(true);
    m_themeChooser->setCurrentIndex(m_themeChooser->findData(m_theme));
    m_themeChooser->blockSignals(false);
    for (InstanceCanvas* canvas : qAsConst(m_canvases))
        canvas->setDark(m_theme == THEME_BLACK);
    HostTheme::apply(this, m_theme);
    // Without a usable plugin no app is put in front, and currentApp() returns an empty one.
    if (!m_client.isValid())
        return;
    m_client.setMainWindow(this);
    m_client.setWindowSize(InstanceCanvas::instanceSize(), InstanceCanvas::instanceSize() / 2);
    // selectApp ignores the index that is already current, so it is reset for the first app to go
    // through.
    m_appIndex = -1;
    selectApp(0);
}

SampleApp MainWindow::currentApp() const
{
    return m_apps.value(m_appIndex);
}

void MainWindow::selectApp(int index)
{
    if (index < 0 || index >= m_apps.size() || index == m_appIndex)
        return;
    const SampleApp app = m_apps.at(index);
    // One run at a time: the app in front cannot change under a recording or replay of another.
    if (m_appIndex >= 0 && m_client.runsForAnotherPackage(app.packageName)) {
        m_appChooser->blockSignals(true);
        m_appChooser->setCurrentIndex(m_appIndex);
        m_appChooser->blockSignals(false);
        m_prompts->inform(
            this, tr("Run in progress"),
            tr("A recording or replay of %1 is running. Stop it before switching apps.").arg(currentApp().appName));
        return;
    }
    m_appIndex = index;
    if (m_appChooser->currentIndex() != index) {
        m_appChooser->blockSignals(true);
        m_appChooser->setCurrentIndex(index);
        m_appChooser->blockSignals(false);
    }
    for (InstanceCanvas* canvas : qAsConst(m_canvases))
        canvas->setAppLabel(app.appName);
    // Reads currentApp(), so it has to follow the change of m_appIndex.
    updateInstanceIds();
    m_client.setAppPackage(app.packageName, app.tarvikId, 0);
    showStatus(tr("%1 is in front").arg(app.appName));
}

void MainWindow::startRecording()
{
    // Both are asked: the plugin may be running something this window did not start, and the
    // window's own state changes before the plugin has reported a run.
    if (m_client.runningType() != TYPE_NONE || m_activity != Activity::Idle) {
        m_prompts->inform(this, tr("Run in progress"), tr("A recording or replay is running already."));
        return;
    }
    const SampleApp app = currentApp();
    m_canvas->clearTrails();
    m_canvas->startListening();
    // setActivity keeps this name only for Recording, so a refused recording clears it again on
    // the way back to Idle.
    m_recordingPackage = app.packageName;
    setActivity(Activity::Recording);
    if (!m_client.record(app.packageName, app.tarvikId, InstanceCanvas::instanceSize(), app.appName)) {
        setActivity(Activity::Idle);
        showStatus(tr("The plugin refused to record %1").arg(app.appName));
        return;
    }
    m_bars->add(m_client.bar(PluginClient::RecordBar, app.packageName));
    postTheme();
    showStatus(tr("Starting the recording of %1…").arg(app.appName));
}

void MainWindow::stopRunning()
{
    m_client.stopRunning();
}

void MainWindow::togglePauseOfAllRuns()
{
    // One key for both: while anything runs unpaused it pauses, otherwise it resumes everything.
    const QVector<RunStatus> runs = m_client.runs();
    // With one run paused and one not, the first press pauses the second run and the next press
    // resumes both. Without runs both loops do nothing and the status text stays.
    bool anyUnpaused = false;
    for (const RunStatus& run : runs)
        anyUnpaused = anyUnpaused || !run.paused;
    int changed = 0;
    for (const RunStatus& run : runs) {
        if (anyUnpaused && !run.paused)
            changed += m_client.pauseRun(run.key) ? 1 : 0;
        else if (!anyUnpaused && run.paused)
            changed += m_client.resumeRun(run.key) ? 1 : 0;
    }
    // Counts only the runs for which the plugin accepted the change.
    if (changed > 0)
        showStatus(anyUnpaused ? tr("Paused %n run(s)", nullptr, changed) : tr("Resumed %n run(s)", nullptr, changed));
    m_runStatus->refresh();
}

void MainWindow::stopAllRuns()
{
    const int stopped = m_client.stopAllRuns();
    showStatus(tr("Stopped %n run(s)", nullptr, stopped));
    m_runStatus->refresh();
}

void MainWindow::importRecord()
{
    m_client.importRecord();
}

void MainWindow::setTheme(int themeCode)
{
    m_theme = themeCode;
    // From here on postTheme really posts; until a theme is chosen it returns at once.
    m_themeChosen = true;
    for (InstanceCanvas* canvas : qAsConst(m_canvases))
        canvas->setDark(themeCode == THEME_BLACK);
    HostTheme::apply(this, themeCode);
    const int index = m_themeChooser->findData(themeCode);
    // Needed when the theme is set from code. A code the chooser doesn't list gives -1 and leaves
    // it as it is.
    if (index >= 0 && index != m_themeChooser->currentIndex()) {
        m_themeChooser->blockSignals(true);
        m_themeChooser->setCurrentIndex(index);
        m_themeChooser->blockSignals(false);
    }
    postTheme();
}

void MainWindow::postTheme()
{
    // Widgets the plugin makes later read the theme from the host's setting file, which this host
    // leaves alone; after a switch they are told again whenever a new one appears.
    if (!m_themeChosen)
        return;
    // Made on the heap because postEvent takes ownership; the event queue deletes it after
    // delivery. The message type carries the theme code.
    auto* event = new TarvikPluginEvent(QEvent::Type(THEME_CHANGED));
    event->setMessageType(m_theme);
    QCoreApplication::postEvent(this, event);
}

void MainWindow::feedInput(const InputEvents& events)
{
    // Both conditions have to hold, so input made between the click on Record and the plugin's
    // actual start is left out.
    if (m_activity != Activity::Recording || m_client.runningType() != TYPE_RECORDING)
        return;
    // Taken before the plugin is called, so that the time it spends on the events doesn't count;
    // the whole batch shares this one time.
    const auto at = std::chrono::steady_clock::now();
    for (const InputEvent& e : events)
        m_client.watch(m_recordingPackage, e);
    Q_EMIT inputWatched(events, at);
}

void MainWindow::showReplayed(const QVector<PushedEvent>& events)
{
    // Sorting first gives each canvas one call per batch, with its events still in order. Events
    // for an instance without a canvas are dropped.
    QVector<InputEvents> perInstance(m_canvases.size());
    for (const PushedEvent& e : events) {
        if (e.instance >= 0 && e.instance < perInstance.size())
            perInstance[e.instance] << e.event;
    }
    for (int i = 0; i < m_canvases.size(); ++i) {
        if (!perInstance.at(i).isEmpty())
            m_canvases.at(i)->showReplayed(perInstance.at(i));
    }
}

void MainWindow::updateInstanceIds()
{
    // The first instance runs the app in front; the others are further instances of it, with
    // ids of their own.
    const int first = currentApp().tarvikId;
    // An app with id 5 gives 5, 105 and 205 on three canvases. A single canvas gets -1, which
    // hides the line in its bezel.
    for (int i = 0; i < m_canvases.size(); ++i)
        m_canvases.at(i)->setInstanceId(m_canvases.size() == 1 ? -1 : first + 100 * i);
}

bool MainWindow::playsOnAllInstances() const
{
    return m_canvases.size() > 1 && m_playAllButton->isChecked();
}

void MainWindow::setPlayOnAllInstances(bool all)
{
    // With a single instance the button is hidden and stays off whatever is asked.
    m_playAllButton->setChecked(all && m_canvases.size() > 1);
}

void MainWindow::setActivity(Activity activity)
{
    m_activity = activity;
    m_recordButton->setEnabled(activity == Activity::Idle);
    // The package and the replay path belong to one activity each and are dropped as soon as
    // another begins.
    if (activity != Activity::Recording)
        m_recordingPackage.clear();
    if (activity != Activity::Replaying)
        m_replayPath.clear();
}

void MainWindow::showStatus(const QString& text)
{
    statusBar()->showMessage(text);
}

void MainWindow::releasePanels()
{
    // A QPointer turns null when its widget is destroyed elsewhere, and deleting null does
    // nothing. The list is emptied afterwards, so the destructor may call this again after main
    // has.
    for (const QPointer<QWidget>& panel : m_panels)
        delete panel.data();
    m_panels.clear();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Closing the window ends what runs in it: each run writes its files as a stop does, and no
    // bar is left counting over a window that is gone. The plugin then lets the application quit.
    if (m_client.isValid()) {
        m_client.stopAllRuns();
        // A plugin without the command for all runs stops them by the older one.
        if (m_client.runningType() != TYPE_NONE)
            m_client.stopRunning();
    }
    // Comes last, so the runs are told to stop before the window goes.
    QMainWindow::closeEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The bars are windows of their own and don't move along with this one, so they are placed
    // anew after each move and, below, each resize.
    m_bars->placeAll();
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_bars->placeAll();
}
