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

#include <cstdio>

namespace {
// Generous bounds: a shared machine with two cores may be slow, a hung plugin must still end us.
constexpr int eventTimeoutMs = 20000;
constexpr int replayTimeoutMs = 120000;
// Before the first finger and after the last: a person does not start the instant recording does.
constexpr int leadInMs = 250;
constexpr int tailMs = 300;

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

int DemoSession::run()
{
    QDir().mkpath(m_output);
    if (!DemoLog::open(QDir(m_output).absoluteFilePath(QStringLiteral("demo.log"))))
        std::fprintf(stderr, "Cannot write the session log in %s\n", qPrintable(m_output));
    m_startedMs = QDateTime::currentMSecsSinceEpoch();

    const bool passed = showWindow() && recordGesture() && setRounds() && replay() && deleteRecord();
    Q_UNUSED(passed)
    finish();

    const QString text = report();
    std::fputs(qPrintable(text), stdout);
    std::fflush(stdout);
    QFile file(QDir(m_output).absoluteFilePath(QStringLiteral("report.txt")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        file.write(text.toUtf8());
    DemoLog::close();
    return m_failure.isEmpty() ? 0 : 1;
}

bool DemoSession::showWindow()
{
    m_window.reset(new MainWindow(m_connection.plugin(), &m_prompts));
    connect(m_window.get(), &MainWindow::pluginEventHandled, this,
            [this](int type, const QString&, const QString&, int) { m_events << type; });
    connect(m_window.get(), &MainWindow::inputWatched, this,
            [this](const InputEvents& events, std::chrono::steady_clock::time_point at) {
                for (const InputEvent& e : events)
                    m_fed << TimedEvent{e, at};
            });
    connect(m_window->pushChannel(), &PushChannel::pushed, this, [this](const QVector<PushedEvent>& events) {
        for (const PushedEvent& e : events)
            m_pushed << TimedEvent{e.event, e.at};
    });
    m_window->resize(1120, 860);
    m_window->show();
    if (!waitUntil([this] { return m_window->windowHandle() && m_window->windowHandle()->isExposed(); },
                   eventTimeoutMs, QStringLiteral("the window to show")))
        return false;
    if (!m_window->recordList())
        return fail(QStringLiteral("the plugin offers no record list (widget(RECORD_VIEW) is null)"));
    step(QStringLiteral("window shown, %1 in front").arg(m_window->currentApp().appName));
    return true;
}

bool DemoSession::recordGesture()
{
    CpuClock cpu;
    m_window->startRecording();
    if (!waitUntil([this] { return seen(START_WORKING) > 0; }, eventTimeoutMs, QStringLiteral("the recording to start")))
        return false;
    step(QStringLiteral("recording started"));

    const QVector<GestureFrame> frames = GestureScript::drawnGesture(InstanceCanvas::instanceSize());
    const int snapshotFrame = GestureScript::recordingSnapshotFrame(frames);
    pauseFor(leadInMs);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < frames.size(); ++i) {
        const GestureFrame& frame = frames.at(i);
        pauseFor(int(frame.atMs - clock.elapsed()));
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
    if (!waitUntil([this] { return seen(STOP_RECORDING) + seen(EMPTY_RECORD) > 0; }, eventTimeoutMs,
                   QStringLiteral("the record to be written")))
        return false;
    m_cpuRecording = cpu.cpuPerWallSecond();
    if (seen(EMPTY_RECORD) > 0)
        return fail(QStringLiteral("the plugin reported an empty record"));
    if (!waitUntil([this] { return entryIcon(QStringLiteral("#play")) != nullptr; }, eventTimeoutMs,
                   QStringLiteral("the new record in the list")))
        return false;
    const QString playName = entryIcon(QStringLiteral("#play"))->objectName();
    m_record = playName.left(playName.size() - int(qstrlen("#play")));
    step(QStringLiteral("record saved: %1").arg(QFileInfo(m_record).fileName()));
    return true;
}

bool DemoSession::setRounds()
{
    bool roundsSet = false;
    bool speedShown = false;
    m_prompts.onSettings = [this, &roundsSet, &speedShown](SettingsDialog& dialog) {
        // The rounds box is the one that counts up to 999; the others hold the loop interval.
        const QList<QSpinBox*> boxes = dialog.panel() ? dialog.panel()->findChildren<QSpinBox*>() : QList<QSpinBox*>();
        for (QSpinBox* box : boxes) {
            if (box->maximum() == 999) {
                box->setValue(replayRounds);
                roundsSet = true;
            }
        }
        dialog.adjustSize();
        QCoreApplication::processEvents();
        // The speed choice comes with the panel; the session replays at the recorded speed.
        const auto* speed = dialog.panel() ? dialog.panel()->findChild<QComboBox*>(QStringLiteral("comboBoxSpeed")) : nullptr;
        speedShown = speed && speed->isVisible() && speed->currentText() == QLatin1String("1x");
        snapshot(QStringLiteral("settings"), &dialog);
        return roundsSet;
    };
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
    m_pushed.clear();
    CpuClock cpu;
    const int before = seen(STOP_PLAYRECORDING);
    if (!clickEntryIcon(QStringLiteral("#play")))
        return false;
    bool photographed = false;
    const int secondRoundHalf = m_fed.size() + m_fed.size() / 2;
    const bool ended = waitUntil(
        [&] {
            if (!photographed && m_pushed.size() >= secondRoundHalf) {
                photographed = true;
                snapshot(QStringLiteral("replaying"));
            }
            return seen(STOP_PLAYRECORDING) > before;
        },
        replayTimeoutMs, QStringLiteral("the replay to end"));
    m_cpuReplaying = cpu.cpuPerWallSecond();
    if (!ended)
        return false;
    if (!photographed)
        snapshot(QStringLiteral("replaying"));
    m_check = ReplayCheck::compare(m_fed, m_pushed, replayRounds);
    step(QStringLiteral("replay ended: %1 events pushed").arg(m_pushed.size()));
    if (!m_check.equal)
        return fail(QStringLiteral("the replay differs from the record: %1").arg(m_check.mismatch));
    return true;
}

bool DemoSession::deleteRecord()
{
    if (!clickEntryIcon(QStringLiteral("#del")))
        return false;
    const QString steps = QString(m_record).replace(QStringLiteral(".config"), QStringLiteral(".record"));
    if (!waitUntil([&] { return !QFileInfo::exists(m_record) && !QFileInfo::exists(steps); }, eventTimeoutMs,
                   QStringLiteral("the record to be deleted")))
        return false;
    m_deleted = true;
    step(QStringLiteral("record deleted after confirmation"));
    return true;
}

void DemoSession::finish()
{
    if (!m_window)
        return;
    m_window->hide();
    m_connection.shutdown();
    m_window->releasePanels();
    m_window.reset();
}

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
        QTimer::singleShot(int(qMin<qint64>(left, 25)), &loop, &QEventLoop::quit);
        connect(m_window.get(), &MainWindow::pluginEventHandled, &loop, &QEventLoop::quit);
        connect(m_window->pushChannel(), &PushChannel::pushed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void DemoSession::pauseFor(int milliseconds)
{
    if (milliseconds <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget* DemoSession::entryIcon(const QString& suffix) const
{
    if (!m_window || !m_window->recordList())
        return nullptr;
    const QList<QWidget*> children = m_window->recordList()->findChildren<QWidget*>();
    for (QWidget* child : children) {
        if (child->objectName().endsWith(suffix) && child->isVisibleTo(m_window->recordList()))
            return child;
    }
    return nullptr;
}

bool DemoSession::clickEntryIcon(const QString& suffix)
{
    QWidget* icon = entryIcon(suffix);
    if (!icon)
        return fail(QStringLiteral("the record list has no %1 icon").arg(suffix));
    // A left click as the mouse makes it: press and release on the icon.
    const QPointF centre(icon->width() / 2.0, icon->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, icon->mapToGlobal(centre.toPoint()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, icon->mapToGlobal(centre.toPoint()), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(icon, &release);
    return true;
}

void DemoSession::snapshot(const QString& name, QWidget* window)
{
    QWidget* target = window ? window : m_window.get();
    QCoreApplication::processEvents();
    const QImage image = Screenshot::of(target, window ? QVector<QWidget*>() : m_window->bars()->visibleBars());
    const QString path = QDir(m_output).absoluteFilePath(QStringLiteral("screenshots/%1.png").arg(name));
    if (Screenshot::save(image, path))
        m_shots << path;
    else
        fail(QStringLiteral("cannot write the screenshot %1").arg(path));
}

void DemoSession::step(const QString& text)
{
    const double seconds = (QDateTime::currentMSecsSinceEpoch() - m_startedMs) / 1000.0;
    m_steps << QStringLiteral("%1 s  %2").arg(seconds, 6, 'f', 2).arg(text);
}

bool DemoSession::fail(const QString& text)
{
    if (m_failure.isEmpty())
        m_failure = text;
    step(QStringLiteral("FAILED: %1").arg(text));
    return false;
}

int DemoSession::seen(int eventType) const
{
    return int(m_events.count(eventType));
}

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
    if (!m_check.latenessMs.isEmpty()) {
        lines << QStringLiteral("push lateness against the recorded spacing: median %1, max %2")
                     .arg(milliseconds(m_check.medianLatenessMs), milliseconds(m_check.maxLatenessMs))
              + QStringLiteral(" (record times have 1 ms steps)");
    }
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
    lines << (m_failure.isEmpty() ? QStringLiteral("result: PASS")
                                  : QStringLiteral("result: FAIL (%1)").arg(m_failure));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
