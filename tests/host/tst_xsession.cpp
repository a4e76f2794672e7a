// The host with the real plugin under a real X server and window manager, driven by real X input
// (xdotool): what the offscreen platform cannot show. The bar must not take the keyboard when it
// appears, must stay above the host after a click there, closing the window during a run must
// end it and quit, and the record list must work from the keyboard. Skipped anywhere else; the
// tests job runs it under Xvfb with openbox (tools/xsession.sh). Screenshots go to the folder in
// TARVIK_X_SHOTS, when set.
#include "interface.h"
#include "mainwindow.h"
#include "barplacement.h"
#include "instancecanvas.h"
#include "pluginconnection.h"
#include "scriptedprompts.h"
#include "testenv.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <memory>

namespace {

// One xdotool command, bounded; its output.
QByteArray xdotool(const QStringList& arguments, bool* ok = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool done = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return process.readAllStandardOutput().trimmed();
}

QString number(int value)
{
    return QString::number(value);
}

// Moves the real pointer to a point of a widget.
void pointAt(QWidget* widget, QPoint local)
{
    const QPoint global = widget->mapToGlobal(local);
    // Without --sync, which waits for a move and so for ever when the pointer is there already;
    // the server takes the requests in order, so what follows happens at the new place.
    xdotool({QStringLiteral("mousemove"), number(global.x()), number(global.y())});
}

void clickOn(QWidget* widget)
{
    pointAt(widget, widget->rect().center());
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

// The managed windows from bottom to top, as the window manager stacks them.
QVector<quint64> stacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    if (!xprop.waitForFinished(10000))
        return {};
    const QString line = QString::fromLatin1(xprop.readAllStandardOutput());
    QVector<quint64> ids;
    const int hash = line.indexOf(QLatin1Char('#'));
    for (const QString& part : line.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << part.trimmed().toULongLong(nullptr, 16);
    return ids;
}

quint64 activeWindow()
{
    return xdotool({QStringLiteral("getactivewindow")}).toULongLong();
}

struct Step {
    quint16 type = 0;
    quint16 code = 0;
    qint32 value = 0;
};

QVector<Step> readSteps(const QString& path)
{
    QFile file(path);
    QVector<Step> steps;
    if (!file.open(QIODevice::ReadOnly))
        return steps;
    const QByteArray bytes = file.readAll();
    for (int at = 0; at + 16 <= bytes.size(); at += 16) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
        Step step;
        step.type = quint16(p[0] | p[1] << 8);
        step.code = quint16(p[2] | p[3] << 8);
        step.value = qint32(quint32(p[4]) | quint32(p[5]) << 8 | quint32(p[6]) << 16 | quint32(p[7]) << 24);
        steps << step;
    }
    return steps;
}

QStringList stepFiles()
{
    return QDir(TestEnv::recordDirectory()).entryList({QStringLiteral("*.record")}, QDir::Files, QDir::Name);
}

} // namespace

class TestXSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef TARVIK_PLUGIN_FILE
        QSKIP("built without the plugin");
#endif
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager (the tests job's X stage)");
        bool ok = false;
        xdotool({QStringLiteral("version")}, &ok);
        if (!ok)
            QSKIP("needs xdotool");
        m_shots = qEnvironmentVariable("TARVIK_X_SHOTS");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
    }

    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        m_connection.reset(new PluginConnection);
#ifdef TARVIK_PLUGIN_FILE
        QVERIFY2(m_connection->load(QStringLiteral(TARVIK_PLUGIN_FILE)), qPrintable(m_connection->errorString()));
#endif
        m_connection->plugin()->init();
        m_window.reset(new MainWindow(m_connection->plugin(), &m_prompts));
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_watched = 0;
        m_keyPresses = 0;
        m_watchedEvents.clear();
        connect(m_window.get(), &MainWindow::inputWatched, this, [this](const InputEvents& events) {
            for (const InputEvent& e : events) {
                ++m_watched;
                m_watchedEvents << e;
                // Keys of the keyboard, not the touch button a stroke presses.
                m_keyPresses += e.type == 1 && e.code < 256 && e.value == 1 ? 1 : 0;
            }
        });
    }

    void cleanup()
    {
        if (m_window)
            m_window->stopAllRuns();
        if (m_connection)
            m_connection->shutdown();
        m_window.reset();
        m_connection.reset();
    }

    void recordingByRealInputKeepsTheKeysAndTheBarOnTop()
    {
        InstanceCanvas* canvas = m_window->canvas();
        clickOn(recordButton());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->bars()->visibleBars().isEmpty(), 10000);
        // The plugin deletes the bar when its run ends.
        QPointer<QWidget> bar = m_window->bars()->visibleBars().first();
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        // The window manager has decided about the focus by the time the bar is on screen.
        QCOMPARE(activeWindow(), quint64(m_window->winId()));
        QCOMPARE(QGuiApplication::focusWindow(), m_window->windowHandle());
        shoot("1-recording-started");

        // A stroke on the instance: a click on the host, which must not bury the bar.
        const QRect screen = canvas->rect();
        const QPoint from = screen.center() - QPoint(60, 40);
        pointAt(canvas, from);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(m_watched > 0, 5000);
        for (int i = 1; i <= 6; ++i) {
            // One move at a time: moves that wait in the queue together arrive merged into one.
            const int before = m_watched;
            pointAt(canvas, from + QPoint(20 * i, 12 * i));
            QTRY_VERIFY_WITH_TIMEOUT(m_watched > before, 5000);
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        // Typed right after: every key the instance takes is recorded.
        const QStringList keys = {QStringLiteral("space"), QStringLiteral("Return"), QStringLiteral("BackSpace"),
                                  QStringLiteral("space"), QStringLiteral("Home")};
        QStringList keyArguments = {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
        keyArguments << keys;
        xdotool(keyArguments);
        QTRY_COMPARE_WITH_TIMEOUT(watchedKeyPresses(), keys.size(), 10000);

        const QVector<quint64> stack = stacking();
        QVERIFY2(stack.contains(bar->winId()) && stack.contains(m_window->winId()), "windows not managed");
        QVERIFY2(stack.indexOf(bar->winId()) > stack.indexOf(m_window->winId()), "the bar is below the host");
        QCOMPARE(activeWindow(), quint64(m_window->winId()));
        QVERIFY(bar->isVisible());
        shoot("2-bar-above-host-after-click");

        xdotool({QStringLiteral("key"), QStringLiteral("F10")});
        QTRY_COMPARE_WITH_TIMEOUT(stepFiles().size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(TestEnv::recordDirectory()).entryList({QStringLiteral("*.config")}).isEmpty(),
                                 10000);
        const QVector<Step> steps = readSteps(TestEnv::recordDirectory() + stepFiles().first());
        int keyPresses = 0;
        int keyReleases = 0;
        int positions = 0;
        for (const Step& step : steps) {
            const bool key = step.type == 1 && step.code < 256; // EV_KEY of a keyboard key
            keyPresses += key && step.value == 1 ? 1 : 0;
            keyReleases += key && step.value == 0 ? 1 : 0;
            positions += step.type == 3 && step.code == 53 ? 1 : 0; // ABS_MT_POSITION_X
        }
        QCOMPARE(keyPresses, keys.size());
        QCOMPARE(keyReleases, keys.size());
        QVERIFY2(positions >= 7, qPrintable(QString::number(positions)));
        // Every event the host handed over is in the record, in its order.
        QCOMPARE(steps.size(), m_watchedEvents.size());
        for (int i = 0; i < steps.size(); ++i) {
            const InputEvent& e = m_watchedEvents.at(i);
            QVERIFY2(steps.at(i).type == e.type && steps.at(i).code == e.code && steps.at(i).value == e.value,
                     qPrintable(QStringLiteral("step %1").arg(i)));
        }
    }

    void closingDuringARunQuits()
    {
        clickOn(recordButton());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->bars()->visibleBars().isEmpty(), 10000);
        // The plugin deletes the bar when its run ends.
        QPointer<QWidget> bar = m_window->bars()->visibleBars().first();
        QVERIFY(QTest::qWaitForWindowExposed(bar));
        const QPoint from = m_window->canvas()->rect().center();
        pointAt(m_window->canvas(), from);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        pointAt(m_window->canvas(), from + QPoint(30, 30));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(m_watched > 0, 10000);

        // The window manager's close (Alt+F4 in openbox), while the recording runs.
        QTimer::singleShot(0, this, [] { xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")}); });
        QTimer::singleShot(15000, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(!m_window->isVisible());
        // The run ended as a stop ends it: both files written.
        QTRY_COMPARE_WITH_TIMEOUT(stepFiles().size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(TestEnv::recordDirectory()).entryList({QStringLiteral("*.config")}).size(), 1,
                                  10000);
        QTRY_VERIFY_WITH_TIMEOUT(!bar || bar->isHidden(), 10000);
    }

    void listByKeyboard()
    {
        // Two records made here, so that the list has entries to move between.
        for (int i = 0; i < 2; ++i) {
            clickOn(recordButton());
            QTRY_VERIFY_WITH_TIMEOUT(!m_window->bars()->visibleBars().isEmpty(), 10000);
            clickOn(m_window->canvas());
            xdotool({QStringLiteral("key"), QStringLiteral("space")});
            QTRY_VERIFY_WITH_TIMEOUT(watchedKeyPresses() >= i + 1, 10000);
            xdotool({QStringLiteral("key"), QStringLiteral("F10")});
            QTRY_COMPARE_WITH_TIMEOUT(stepFiles().size(), i + 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(m_window->activity() == MainWindow::Activity::Idle, 10000);
        }
        QWidget* list = m_window->recordList();
        QTRY_COMPARE_WITH_TIMEOUT(list->findChildren<QWidget*>(QRegularExpression(QStringLiteral("#play$"))).size(), 2,
                                  10000);

        // From the canvas, Tab moves on until the list has the focus.
        clickOn(m_window->canvas());
        for (int i = 0; i < 12 && QApplication::focusWidget() != list; ++i) {
            xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
            QTest::qWait(50);
        }
        QCOMPARE(QApplication::focusWidget(), list);
        const QString first = currentEntry();
        QVERIFY(!first.isEmpty());
        xdotool({QStringLiteral("key"), QStringLiteral("Down")});
        QTRY_VERIFY_WITH_TIMEOUT(currentEntry() != first, 5000);
        const QString second = currentEntry();
        shoot("3-list-focus-frame");
        // The focus frame in the other theme too, on the same entry.
        m_window->setTheme(THEME_BLACK);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(currentEntry(), second);
        shoot("3b-list-focus-frame-black");
        m_window->setTheme(THEME_WHITE);
        QCoreApplication::sendPostedEvents();
        xdotool({QStringLiteral("key"), QStringLiteral("Up")});
        QTRY_COMPARE_WITH_TIMEOUT(currentEntry(), first, 5000);

        // Return plays the current record: the host answers, and a replay bar shows.
        QSignalSpy replays(m_window.get(), &MainWindow::replayRequested);
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(replays.count(), 1, 10000);
        QCOMPARE(replays.at(0).at(0).toString(), first);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->bars()->visibleBars().isEmpty(), 10000);
        QCOMPARE(activeWindow(), quint64(m_window->winId()));
        shoot("4-replay-from-keyboard");
    }

private:
    QPushButton* recordButton() const
    {
        for (QPushButton* button : m_window->findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String("Record"))
                return button;
        }
        return nullptr;
    }

    // The entry with the focus frame, by its frame's name "<package>#<path>#<id>".
    QString currentEntry() const
    {
        for (QWidget* ring : m_window->recordList()->findChildren<QWidget*>(QStringLiteral("RecordListFocusFrame"))) {
            if (!ring->isVisible() || !ring->parentWidget())
                continue;
            const QString name = ring->parentWidget()->objectName();
            const int first = name.indexOf(QLatin1Char('#'));
            const int last = name.lastIndexOf(QLatin1Char('#'));
            return first >= 0 && last > first ? name.mid(first + 1, last - first - 1) : QString();
        }
        return QString();
    }

    int watchedKeyPresses() const
    {
        return m_keyPresses;
    }

    void shoot(const char* name)
    {
        if (m_shots.isEmpty())
            return;
        QCoreApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(m_shots + QLatin1Char('/') + QLatin1String(name)
                                                             + QStringLiteral(".png"));
    }

    ScriptedPrompts m_prompts;
    std::unique_ptr<PluginConnection> m_connection;
    std::unique_ptr<MainWindow> m_window;
    QString m_shots;
    int m_watched = 0;
    InputEvents m_watchedEvents;
    int m_keyPresses = 0;
};

TARVIK_TEST_MAIN(TestXSession)
#include "tst_xsession.moc"
