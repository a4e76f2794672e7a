/*
 * Drives the plugin through one scripted session in a real window: a gesture is drawn and
 * recorded, the rounds are set, the record is replayed once alone and once on every instance, then
 * deleted. Signals from the window and its push channel fill shared lists: event types in
 * m_events, injected input in m_fed, replayed input in m_pushed and m_instancePushes. The phases
 * click, let waitUntil() run the event loop until lists, widgets or files have changed, and
 * compare the replays with m_fed, so they only work in this order. The first failure is kept in
 * m_failure and decides the exit code.
 */
#include "demosession.h"

#include "TarvikRecordPlugin_global.h"
#include "barplacement.h"
#include "cpuclock.h"
#include "demolog.h"
#include "gesturescript.h"
#include "instancecanvas.h"
#include "interface.h"
#include "mainwindow.h"
#include "pluginconnection.h"
#include "screenshot.h"
#include "settingsdialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// Generous bounds: a shared machine with two cores may be slow, a hung plugin must still end us.
constexpr int eventTimeoutMs = 20000;
constexpr int replayTimeoutMs = 120000;
// Before the first finger and after the last: a person does not start the instant recording does.
constexpr int leadInMs = 250;
constexpr int tailMs = 300;

// Two decimals, so 1.234 becomes "1.23 ms".
QString milliseconds(double value)
{
    return QString::number(value, 'f', 2) + QStringLiteral(" ms");
}
} // namespace

DemoSession::DemoSession(PluginConnection& connection, const QString& outputFolder)
    : m_connection(connection)
    , m_output(QDir(outputFolder).absolutePath())
{
}

DemoSession::~DemoSession() = default;

// Returns 0 when no failure was noted and 1 otherwise. The report is written in both cases.
int DemoSession::run()
{
    QDir().mkpath(m_output);
    // A missing log is only mentioned on the terminal; the session goes on without it.
    if (!DemoLog::open(QDir(m_output).absoluteFilePath(QStringLiteral("demo.log"))))
        std::fprintf(stderr, "Cannot write the session log in %s\n", qPrintable(m_output));
    m_startedMs = QDateTime::currentMSecsSinceEpoch();

    // Each phase needs what the one before left behind, so the chain stops at the first that
    // returns false.
    const bool passed = showWindow() && recordGesture() && setRounds() && replay() && replayOnInstances()
        && deleteRecord();
    // The verdict comes from m_failure instead, because a screenshot that cannot be written notes
    // a failure without ending its phase.
    Q_UNUSED(passed)
    finish();

    const QString text = report();
    std::fputs(qPrintable(text), stdout);
    std::fflush(stdout);
    QFile file(QDir(m_output).absoluteFilePath(QStringLiteral("report.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write(text.toUtf8());
    // Closed only after finish(), so what the plugin logs while it shuts down still lands in the
    // file.
    DemoLog::close();
    return m_failure.isEmpty() ? 0 : 1;
}

bool DemoSession::showWindow()
{
    m_window.reset(new MainWindow(m_connection.plugin(), &m_prompts, nullptr, instanceCount));
    connect(m_window.get(), &MainWindow::pluginEventHandled, this,
            [this](int type, const QString&, const QString&, int) { m_events << type; });
    // All events of one batch share the time at which the window saw them; ReplayCheck gets these
    // times along with the events.
    connect(m_window.get(), &MainWindow::inputWatched, this,
            [this](const InputEvents& events, std::chrono::steady_clock::time_point at) {
                for (const InputEvent& e : events)
                    m_fed << TimedEvent{e, at};
            });
    m_instancePushes.resize(instanceCount);
    connect(m_window->pushChannel(), &PushChannel::pushed, this, [this](const QVector<PushedEvent>& events) {
        for (const PushedEvent& e : events) {
            // The single replay's pushes; the multi-instance phase keeps its own.
            if (!m_window->playsOnAllInstances())
                m_pushed << TimedEvent{e.event, e.at};
            // Pushes whose instance number has no list here are dropped.
            if (e.instance >= 0 && e.instance < m_instancePushes.size())
                m_instancePushes[e.instance] << TimedEvent{e.event, e.at};
        }
    });
    m_window->resize(1400, 860);
    m_window->show();
    // The native window may not exist at first, hence the null check; exposed means the window
    // system really shows it, which the screenshots and clicks need.
    if (!waitUntil([this] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); }, eventTimeoutMs,
                   QStringLiteral("the window to show")))
        return false;
    if (!m_window->recordList())
        return fail(QStringLiteral("the plugin offers no record list (widget(RECORD_VIEW) is null)"));
    step(QStringLiteral("window shown, %1 in front").arg(m_window->currentApp().appName));
    return true;
}

// Plays the scripted frames into the canvas while the plugin records, then waits until the record
// is written and listed. m_record is set only at the end, so the later phases depend on this one
// succeeding.
bool DemoSession::recordGesture()
{
    // Runs from before the start request until the record is written, so the pauses before and
    // after the gesture count in the recording figure.
    CpuClock cpu;
    m_window->startRecording();
    if (!waitUntil([this] { return seen(START_WORKING) > 0; }, eventTimeoutMs,
                   QStringLiteral("the recording to start")))
        return false;
    step(QStringLiteral("recording started"));

    const QVector<GestureFrame> frames = GestureScript::drawnGesture(InstanceCanvas::instanceSize());
    const int snapshotFrame = GestureScript::recordingSnapshotFrame(frames);
    pauseFor(leadInMs);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames.size(); ++i) {
        const GestureFrame& frame = frames.at(i);
        // Waits against the clock of the whole gesture, not from frame to frame, so delays do not
        // add up. A frame due at 40 ms with the clock at 33 waits 7 ms; one that is already late
        // gets a negative pause, which only handles pending events.
        pauseFor(int(frame.atMs - clock.elapsed()));
        // A frame without touch changes stands for a key press or release.
        if (frame.changes.isEmpty())
            m_window->canvas()->injectKey(frame.qtKey, frame.keyDown);
        else
            m_window->canvas()->inject(frame.changes);
        if (i == snapshotFrame) {
            // Let the bar count a second or so first, then photograph.
            snapshot(QStringLiteral("recording"));
        }
    }
    pauseFor(tailMs);
    step(QStringLiteral("gesture drawn: %1 frames, %2 events fed").arg(frames.size()).arg(m_fed.size()));

    m_window->stopRunning();
    // An empty record is an answer too. Waiting for either event reports it at once instead of
    // running into the timeout.
    if (!waitUntil([this] { return seen(STOP_RECORDING) + seen(EMPTY_RECORD) > 0; }, eventTimeoutMs,
                   QStringLiteral("the record to be written")))
        return false;
    m_cpuRecording = cpu.cpuPerWallSecond();
    if (seen(EMPTY_RECORD) > 0)
        return fail(QStringLiteral("the plugin reported an empty record"));
    if (!waitUntil([this] { return entryIcon(QStringLiteral("#play")) != nullptr; }, eventTimeoutMs,
                   QStringLiteral("the new record in the list")))
        return false;
    // entryIcon() returns the first match, which is the new record as long as the list held none
    // before, as in a fresh sandbox.
    const QString playName = entryIcon(QStringLiteral("#play"))->objectName();
    // The icon's object name is the record's path plus the suffix: "/r/a.config#play" loses its
    // last 5 characters and leaves "/r/a.config".
    m_record = playName.left(playName.size() - int(qstrlen("#play")));
    step(QStringLiteral("record saved: %1").arg(QFileInfo(m_record).fileName()));
    return true;
}

bool DemoSession::setRounds()
{
    bool roundsSet = false;
    bool speedShown = false;
    // Called while the settings dialog is up. It works on the live panel and puts its findings
    // into the two flags, which are judged after the wait below.
    m_prompts.onSettings = [this, &roundsSet, &speedShown](SettingsDialog& dialog) {
        // The rounds box is the one that counts up to 999; the others hold the loop interval.
        const QList<QSpinBox*> boxes = dialog.panel() ? dialog.panel()->findChildren<QSpinBox*>() : QList<QSpinBox*>();
        for (QSpinBox* box : boxes) {
            if (box->maximum() == 999) {
                box->setValue(replayRounds);
                roundsSet = true;
            }
        }
        // Lets the new size and value take effect before the visibility check and the picture.
        dialog.adjustSize();
        QCoreApplication::processEvents();
        // The speed choice comes with the panel; the session replays at the recorded speed.
        const auto* speed = dialog.panel() ? dialog.panel()->findChild<QComboBox*>(QStringLiteral("comboBoxSpeed"))
                                           : nullptr;
        speedShown = speed && speed->isVisible() && speed->currentText() == QLatin1String("1x");
        snapshot(QStringLiteral("settings"), &dialog);
        return roundsSet;
    };
    // m_events is never emptied, so a new event shows as a count above the one taken before the
    // click. The replays do the same.
    const int before = seen(OPEN_CONFIG_WINDOW);
    if (!clickEntryIcon(QStringLiteral("#config")))
        return false;
    if (!waitUntil([this, before] { return seen(OPEN_CONFIG_WINDOW) > before; }, eventTimeoutMs,
                   QStringLiteral("the settings panel")))
        return false;
    m_prompts.onSettings = nullptr;
    if (!roundsSet)
        return fail(QStringLiteral("the settings panel has no rounds box"));
    if (!speedShown)
        return fail(QStringLiteral("the settings panel shows no speed choice at 1x"));
    step(QStringLiteral("settings applied: %1 rounds").arg(replayRounds));
    return true;
}

bool DemoSession::replay()
{
    m_window->setTheme(THEME_BLACK);
    step(QStringLiteral("theme switched to black"));
    // Leaves only this replay's pushes for the comparison.
    m_pushed.clear();
    CpuClock cpu;
    const int before = seen(STOP_PLAYRECORDING);
    if (!clickEntryIcon(QStringLiteral("#play")))
        return false;
    bool photographed = false;
    // With 100 recorded events this is 150 pushes, the middle of the second round.
    const int secondRoundHalf = m_fed.size() + m_fed.size() / 2;
    // The condition also takes the picture on the way, as the wait is the only code running here
    // during the replay.
    const bool ended = waitUntil(
        [&] {
            if (!photographed && m_pushed.size() >= secondRoundHalf) {
                photographed = true;
                snapshot(QStringLiteral("replaying"));
            }
            return seen(STOP_PLAYRECORDING) > before;
        },
        replayTimeoutMs, QStringLiteral("the replay to end"));
    // Read before the result is looked at, so a replay that timed out still has its figure in the
    // report.
    m_cpuReplaying = cpu.cpuPerWallSecond();
    if (!ended)
        return false;
    // The replay can end before the wait has seen enough pushes; the picture is then taken late
    // rather than left out.
    if (!photographed)
        snapshot(QStringLiteral("replaying"));
    m_check = ReplayCheck::compare(m_fed, m_pushed, replayRounds);
    step(QStringLiteral("replay ended: %1 events pushed").arg(m_pushed.size()));
    if (!m_check.equal)
        return fail(QStringLiteral("the replay differs from the record: %1").arg(m_check.mismatch));
    return true;
}

// Replays the same record with the window's toggle on and checks each instance's pushes by itself.
// From the click on the toggle, pushes no longer go to m_pushed, so the result of the single
// replay stays intact for the report.
bool DemoSession::replayOnInstances()
{
    QWidget* toggle = m_window->findChild<QWidget*>(QStringLiteral("playAllInstances"));
    if (!toggle || !toggle->isVisible())
        return fail(QStringLiteral("the window offers no \"Play on all instances\""));
    click(toggle);
    // The click only asks for the mode. Without this check a dead toggle would show up much later,
    // as instances that received nothing.
    if (!m_window->playsOnAllInstances())
        return fail(QStringLiteral("\"Play on all instances\" did not switch on"));
    step(QStringLiteral("\"Play on all instances\" switched on"));
    // The single replay filled these lists too, and its events would shift every index compared
    // below.
    for (QVector<TimedEvent>& pushes : m_instancePushes)
        pushes.clear();
    const int before = seen(STOP_PLAYRECORDING);
    if (!clickEntryIcon(QStringLiteral("#play")))
        return false;
    if (!waitUntil([&] { return seen(STOP_PLAYRECORDING) > before; }, replayTimeoutMs,
                   QStringLiteral("the replay on every instance to end")))
        return false;
    // The last pushes may still be on their way to this thread.
    const int expected = m_fed.size() * replayRounds;
    // A timeout here is noted as a failure but does not return: the checks below still run, so the
    // report can say how many events each instance got.
    waitUntil(
        [&] {
            for (const QVector<TimedEvent>& pushes : m_instancePushes) {
                if (pushes.size() < expected)
                    return false;
            }
            return true;
        },
        eventTimeoutMs, QStringLiteral("every instance's pushes"));
    snapshot(QStringLiteral("instances"));

    // Each instance must have had every recorded event, its positions at that instance's size.
    const QSize recorded = InstanceCanvas::instanceSize();
    bool allLanded = true;
    m_instanceChecks.clear();
    for (int i = 0; i < m_instancePushes.size(); ++i) {
        // Canvases and push lists share one index, the instance number that came with the push.
        const InstanceCanvas* canvas = m_window->canvases().at(i);
        InstanceCheck check;
        check.id = canvas->instanceId();
        check.screen = canvas->screenSize();
        check.received = m_instancePushes.at(i).size();
        check.expected = expected;
        bool sameEvents = check.received == expected;
        // Stops at the first difference, so the largest offset covers only the events compared up
        // to there. With a wrong number of events nothing is compared.
        for (int k = 0; sameEvents && k < expected; ++k) {
            // The rounds repeat the recorded events: of 100, push 250 is compared with event 50.
            // With nothing recorded, expected is 0 and the loop never divides by zero.
            const InputEvent& fed = m_fed.at(k % m_fed.size()).event;
            const InputEvent& got = m_instancePushes.at(i).at(k).event;
            sameEvents = fed.type == got.type && fed.code == got.code && fed.kind == got.kind;
            const bool horizontal = fed.type == 3 && (fed.code == 0x35 || fed.code == 0x00);
            const bool vertical = fed.type == 3 && (fed.code == 0x36 || fed.code == 0x01);
            if (horizontal || vertical) {
                // A gesture recorded at width 1000 and played on a width of 500 has the factor
                // 0.5, so a recorded 300 should arrive as 150.
                const double factor = horizontal ? double(check.screen.width()) / recorded.width()
                                                 : double(check.screen.height()) / recorded.height();
                check.largestOffsetPx = std::max(check.largestOffsetPx, std::abs(got.value - fed.value * factor));
            } else {
                // Everything that is not a position must arrive unchanged.
                sameEvents = sameEvents && fed.value == got.value;
            }
        }
        // One pixel is allowed, since a scaled position seldom falls on a whole number: 301 at
        // factor 0.5 is 150.5, and both 150 and 151 pass.
        check.landed = sameEvents && check.largestOffsetPx <= 1.0;
        allLanded = allLanded && check.landed;
        m_instanceChecks << check;
    }

    // Skew: how far apart the instances received the same step.
    std::vector<double> skew;
    for (int k = 0; k < expected; ++k) {
        auto first = m_instancePushes.first().value(k).at;
        auto last = first;
        for (const QVector<TimedEvent>& pushes : m_instancePushes) {
            if (k >= pushes.size())
                continue;
            first = std::min(first, pushes.at(k).at);
            last = std::max(last, pushes.at(k).at);
        }
        // Arrivals at 10, 14 and 11 us give a skew of 4 us for this step.
        skew.push_back(std::chrono::duration<double, std::micro>(last - first).count());
    }
    std::sort(skew.begin(), skew.end());
    if (!skew.empty()) {
        // In the sorted list this is the middle value, or the upper of the two middle ones: index
        // 2 of 4.
        m_skewMedianUs = skew.at(skew.size() / 2);
        m_skewMaxUs = skew.back();
    }
    step(QStringLiteral("replay on %1 instances ended").arg(m_instancePushes.size()));
    // Judged last, so the checks and the skew are in the report even when an instance failed.
    if (!allLanded)
        return fail(QStringLiteral("an instance did not receive the gesture at its scaled places"));
    return true;
}

bool DemoSession::deleteRecord()
{
    if (!clickEntryIcon(QStringLiteral("#del")))
        return false;
    const QString steps = QString(m_record).replace(QStringLiteral(".config"), QStringLiteral(".record"));
    // A record is two files, the description and its steps, and both must be gone. Nothing signals
    // this, so the wait finds it by looking again at short intervals.
    if (!waitUntil([&] { return !QFileInfo::exists(m_record) && !QFileInfo::exists(steps); }, eventTimeoutMs,
                   QStringLiteral("the record to be deleted")))
        return false;
    m_deleted = true;
    step(QStringLiteral("record deleted after confirmation"));
    return true;
}

// Runs after success and failure alike. The plugin is shut down while the window still exists,
// then the window gives up its panels, and only then is it destroyed.
void DemoSession::finish()
{
    if (!m_window)
        return;
    m_window->hide();
    m_connection.shutdown();
    m_window->releasePanels();
    m_window.reset();
}

// Runs the event loop until done() holds, and notes a failure that names what was awaited if the
// time runs out. done() is tested before the clock, so a condition that is already true succeeds
// without waiting. It may be called many times and must allow for that.
bool DemoSession::waitUntil(const std::function<bool()>& done, int timeoutMs, const QString& what)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return fail(QStringLiteral("timed out waiting for %1").arg(what));
        // Wakes on every plugin event and every push, or after a short deadline at the latest.
        QEventLoop loop;
        // At most 25 ms, or less near the deadline, because some conditions, such as a deleted
        // file or an exposed window, come with no signal that would end the loop.
        QTimer::singleShot(int(qMin<qint64>(left, 25)), &loop, &QEventLoop::quit);
        // The loop is the receiver, so both connections vanish with it at the end of each turn.
        connect(m_window.get(), &MainWindow::pluginEventHandled, &loop, &QEventLoop::quit);
        connect(m_window->pushChannel(), &PushChannel::pushed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Waits without blocking: events, timers and painting go on, so the plugin keeps working
// meanwhile. Zero or less handles what is pending and returns.
void DemoSession::pauseFor(int milliseconds)
{
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    // Qt's default coarse timer may be off by some 5 percent, which would blur the spacing of the
    // gesture.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Finds an icon by the end of its object name, whatever record it belongs to; null when there is
// none or the list does not exist. Callers look it up anew each time rather than keep the pointer.
QWidget* DemoSession::entryIcon(const QString& suffix) const
{
    if (!m_window || !m_window->recordList())
        return nullptr;
    const QList<QWidget*> children = m_window->recordList()->findChildren<QWidget*>();
    for (QWidget* child : children) {
        // Measured against the list, so an icon counts even while the window itself is not shown,
        // but not inside a hidden part of the list.
        if (child->objectName().endsWith(suffix) && child->isVisibleTo(m_window->recordList()))
            return child;
    }
    return nullptr;
}

// A missing icon is noted as a failure here, so callers just return false.
bool DemoSession::clickEntryIcon(const QString& suffix)
{
    QWidget* icon = entryIcon(suffix);
    if (!icon)
        return fail(QStringLiteral("the record list has no %1 icon").arg(suffix));
    click(icon);
    return true;
}

void DemoSession::click(QWidget* widget)
{
    // A left click as the mouse makes it: press and release on the widget.
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    // sendEvent() delivers at once, so the widget's handlers have run before the next line.
    QMouseEvent press(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre.toPoint()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The button states are those after the event, as Qt defines them: left still held at the
    // press, none at the release.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, widget->mapToGlobal(centre.toPoint()), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Empty when the session ended before the instances were checked, so the report leaves the section
// out.
QStringList DemoSession::instanceReport() const
{
    QStringList lines;
    if (m_instanceChecks.isEmpty())
        return lines;
    lines << QStringLiteral("replay on %1 instances at once, recorded at %2×%3:")
                 .arg(m_instanceChecks.size())
                 .arg(InstanceCanvas::instanceSize().width())
                 .arg(InstanceCanvas::instanceSize().height());
    for (const InstanceCheck& c : m_instanceChecks) {
        lines << QStringLiteral("  instance %1 (%2×%3): %4 of %5 events received, gesture at the scaled places "
                                "within 1 px: %6 (largest offset %7 px)")
                     .arg(c.id)
                     .arg(c.screen.width())
                     .arg(c.screen.height())
                     .arg(c.received)
                     .arg(c.expected)
                     .arg(c.landed ? QStringLiteral("yes") : QStringLiteral("no"))
                     .arg(c.largestOffsetPx, 0, 'f', 2);
    }
    // A negative maximum means that no skew was measured.
    if (m_skewMaxUs >= 0) {
        lines << QStringLiteral("  skew between instances for one step: median %1 us, max %2 us")
                     .arg(m_skewMedianUs, 0, 'f', 1)
                     .arg(m_skewMaxUs, 0, 'f', 1);
    }
    return lines;
}

// Photographs the given window, or the main window with the floating bars on top, which are
// windows of their own and would otherwise be missing.
void DemoSession::snapshot(const QString& name, QWidget* window)
{
    QWidget* target = window ? window : m_window.get();
    // Pending layout and paint work is done first, so the picture shows the current state.
    QCoreApplication::processEvents();
    const QImage image = Screenshot::of(target, window ? QVector<QWidget*>() : m_window->bars()->visibleBars());
    const QString path = QDir(m_output).absoluteFilePath(QStringLiteral("screenshots/%1.png").arg(name));
    if (Screenshot::save(image, path))
        m_shots << path;
    else
        fail(QStringLiteral("cannot write the screenshot %1").arg(path));
}

// Stamps the line with the seconds since run() began; 1500 ms gives "  1.50 s", padded so that the
// columns line up.
void DemoSession::step(const QString& text)
{
    const double seconds = (QDateTime::currentMSecsSinceEpoch() - m_startedMs) / 1000.0;
    m_steps << QStringLiteral("%1 s  %2").arg(seconds, 6, 'f', 2).arg(text);
}

// Keeps the first text only, since later failures often just follow from it; every one still
// appears among the steps. Returns false so that a caller can write "return fail(...)".
bool DemoSession::fail(const QString& text)
{
    if (m_failure.isEmpty())
        m_failure = text;
    step(QStringLiteral("FAILED: %1").arg(text));
    return false;
}

// Counts over the whole session, not since the last call.
int DemoSession::seen(int eventType) const
{
    return int(m_events.count(eventType));
}

// Built from whatever the phases left behind, so it also works after an early failure.
QString DemoSession::report() const
{
    QStringList lines;
    lines << QStringLiteral("Tarvik record plugin: scripted session");
    lines << QStringLiteral("plugin: %1").arg(m_connection.path());
    lines << QStringLiteral("steps:");
    for (const QString& s : m_steps)
        lines << QStringLiteral("  ") + s;
    lines << QStringLiteral("recorded events: %1").arg(m_fed.size());
    lines << QStringLiteral("rounds replayed: %1 of %2").arg(m_check.completeRounds()).arg(replayRounds);
    lines << QStringLiteral("replayed events: %1, equal to the recorded ones in order and value: %2")
                 .arg(m_pushed.size())
                 .arg(m_check.equal ? QStringLiteral("yes") : QStringLiteral("no"));
    // Left out when the comparison produced no timings, as after a failure before the replay.
    if (!m_check.latenessMs.isEmpty()) {
        lines << QStringLiteral("push lateness against the recorded spacing: median %1, max %2")
                     .arg(milliseconds(m_check.medianLatenessMs), milliseconds(m_check.maxLatenessMs))
                + QStringLiteral(" (record times have 1 ms steps)");
    }
    lines << instanceReport();
    lines << QStringLiteral("CPU per wall second: recording %1, replaying %2")
                 .arg(m_cpuRecording, 0, 'f', 3)
                 .arg(m_cpuReplaying, 0, 'f', 3);
    for (const QString& a : m_prompts.asked)
        lines << QStringLiteral("answered: %1").arg(a);
    for (const QString& n : m_prompts.notices)
        lines << QStringLiteral("notice: %1").arg(n);
    lines << QStringLiteral("screenshots: %1").arg(QDir(m_output).absoluteFilePath(QStringLiteral("screenshots")));
    for (const QString& shot : m_shots)
        lines << QStringLiteral("  ") + QFileInfo(shot).fileName();
    lines << QStringLiteral("plugin log: %1").arg(QDir(m_output).absoluteFilePath(QStringLiteral("demo.log")));
    // The same condition as the exit code in run(), so the two agree.
    lines << (m_failure.isEmpty() ? QStringLiteral("result: PASS")
                                  : QStringLiteral("result: FAIL (%1)").arg(m_failure));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
