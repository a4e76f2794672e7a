// Replays per record, driven as a host drives them: REGISTER_PUSHCALLBACK, GET_RECORDBAR (mode 0),
// PLAY_RECORD, the bar's pause, resume and stop, STOP_RUNNING.
#include "heldinput.h"
#include "hostharness.h"
#include "logcapture.h"
#include "recordfixture.h"
#include "testenv.h"

#include <chrono>
#include <thread>

namespace {
QVariant pointer(PushEventCallback callback)
{
    return QVariant::fromValue(reinterpret_cast<void*>(callback));
}

// Waits without looking at the GUI thread's events, as a host busy elsewhere would, until the
// replay thread has written the line; at most 10 s.
bool waitForLogLine(const LogCapture& log, const QString& line)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!log.contains(line)) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Like QTest::qWaitFor, at a finer step: the tries below repeat a run dozens of times.
template <typename Predicate> bool waitUntil(Predicate predicate, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (predicate())
            return true;
        if (timer.elapsed() > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HeldInput::Pushes pushed()
{
    HeldInput::Pushes result;
    for (const PushedEvent& e : PushRecorder::instance().events())
        result.push_back({e.type, e.code, e.value, e.eventType});
    return result;
}
} // namespace

class TestReplayRuns : public QObject
{
    Q_OBJECT

    // Two position steps 100 ms apart at the start of each round; they press nothing, so no
    // release follows at the end.
    [[nodiscard]] QString writeRecord(const QString& base, const QJsonObject& extra, uint32_t roundUs = 250000,
                                      const QString& folder = TestEnv::recordDirectory())
    {
        return writeRecordPair(folder, base, {{3, 53, 1, 0, 0}, {3, 53, 2, 100000, 1}}, roundUs, extra);
    }

private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        PushRecorder::instance().clear();
    }

    // The host names the description: one of the record directory, or one in a folder of its own.
    void replayOfThreeRoundsEndToEnd_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("record directory") << TestEnv::recordDirectory();
        QTest::newRow("a folder of the host's own") << QDir::homePath() + QStringLiteral("/host records/");
    }

    void replayOfThreeRoundsEndToEnd()
    {
        QFETCH(QString, folder);
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        // Rounds of 250 ms: the schedule itself is the replay thread's tests' business, on a test clock.
        const QString config = writeRecord(QStringLiteral("Three"),
                                           {{keyRepeatTimes, 3}, {keySecond, 0}, {keyPackageName, "com.example.notes"}},
                                           250000, folder);
        QVERIFY(!config.isEmpty());
        HostHarness host;
        host.declare(QStringLiteral("com.example.notes"), 9);
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        QPointer<QWidget> bar = host.bar(0, config);
        QVERIFY(bar);
        QCOMPARE(bar->objectName(), QStringLiteral("RecordBar:") + config);
        host.op(PLAY_RECORD, {config});
        QVERIFY(bar->isVisible());
        QCOMPARE(HostHarness::statusText(bar), QStringLiteral("执行操作:1/3"));
        QCOMPARE(host.runningType(), int(TYPE_PLAYRECORDING));
        QTRY_VERIFY_WITH_TIMEOUT(bar && HostHarness::statusText(bar) == QStringLiteral("执行操作:3/3"), 10000);

        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QCOMPARE(PushRecorder::instance().count(), 6);
        for (const PushedEvent& e : PushRecorder::instance().events())
            QVERIFY(e.thread != QThread::currentThreadId());
        QCOMPARE(host.window.types(), QList<int>({START_WORKING, STOP_PLAYRECORDING}));
        QCOMPARE(host.window.events.last().packageName, QStringLiteral("com.example.notes"));
        QCOMPARE(host.window.events.last().tarvikId, 9); // the instance the host declared
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        QCOMPARE(host.op(GET_PLAYRECORD_PACKAGENAME).toString(), QString());

        // The registration belonged to the finished replay: a new one is refused without one.
        LogCapture log;
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));
        QVERIFY(log.contains(QStringLiteral("No push callback registered for ") + config));
        QCOMPARE(host.window.count(START_WORKING), 1);
        QCOMPARE(PushRecorder::instance().count(), 6);
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 3));
        QCOMPARE(PushRecorder::instance().count(), 12);
    }

    void pauseResumeAndStopFromTheBar()
    {
        const QString config = writeRecord(QStringLiteral("Endless"), {{keyManualStops, true}, {keySecond, 0}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        QPointer<QWidget> bar = host.bar(0, config);
        host.op(PLAY_RECORD, {config});
        QCOMPARE(HostHarness::statusText(bar), QStringLiteral("执行操作:1"));
        QTRY_VERIFY_WITH_TIMEOUT(PushRecorder::instance().count() >= 1, 10000);

        QVERIFY(HostHarness::click(bar, "PauseBtn"));
        QVERIFY(host.waitFor(PAUSE_PLAYRECORD));
        QCOMPARE(host.window.events.last().messageType, 1);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PAUSED), 5000);
        QVERIFY(HostHarness::click(bar, "StartBtn"));
        QVERIFY(host.waitFor(PAUSE_PLAYRECORD, 2));
        QCOMPARE(host.window.events.last().messageType, 0);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PLAYRECORDING), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(bar && HostHarness::statusText(bar) == QStringLiteral("执行操作:3"), 10000);

        QVERIFY(HostHarness::click(bar, "StopBtn"));
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
    }

    void playWithoutARegisteredCallbackIsRefused()
    {
        const QString config = writeRecord(QStringLiteral("Unregistered"), {{keyPackageName, "com.example.notes"}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        host.declare(QStringLiteral("com.example.notes"), 9);
        LogCapture log;
        QPointer<QWidget> bar = host.bar(0, config);
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QCOMPARE(host.window.types(), QList<int>{STOP_PLAYRECORDING});
        QCOMPARE(host.window.events.last().packageName, QStringLiteral("com.example.notes"));
        QCOMPARE(host.window.events.last().tarvikId, 9);
        QVERIFY(log.contains(QStringLiteral("No push callback registered for ") + config));
        QVERIFY(bar && !bar->isVisible());
        QCOMPARE(host.runningType(), int(TYPE_NONE));
        QCOMPARE(PushRecorder::instance().count(), 0);

        // Registered now, the same bar shows and the replay pushes.
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        host.op(PLAY_RECORD, {config});
        QVERIFY(bar && bar->isVisible());
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));
        QCOMPARE(PushRecorder::instance().count(), 2);
    }

    // "Play again": the host registers its callback for the next replay after the replay ended
    // but before the plugin has handled that end (the GUI thread busy meanwhile). The registration
    // is the next replay's, and the next replay pushes through it.
    void registrationBeforeTheEndIsHandledIsKept()
    {
        const QString config = writeRecord(QStringLiteral("Again"), {}, 20000);
        QVERIFY(!config.isEmpty());
        HostHarness host;
        for (int attempt = 0; attempt < 5; ++attempt) {
            PushRecorder::instance().clear();
            host.window.events.clear();
            LogCapture log;
            host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
            host.op(PLAY_RECORD, {config});
            QVERIFY(waitForLogLine(log, QStringLiteral("End of play reocrd")));
            host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
            QVERIFY(waitUntil([&] { return host.window.count(STOP_PLAYRECORDING) == 1; }));
            QVERIFY(waitUntil([&] { return host.runningType() == TYPE_NONE; }));

            QPointer<QWidget> bar = host.bar(0, config);
            host.op(PLAY_RECORD, {config});
            QVERIFY(bar && bar->isVisible());
            QVERIFY(waitUntil([&] { return host.window.count(STOP_PLAYRECORDING) == 2; }));
            QCOMPARE(PushRecorder::instance().count(), 4);
            QCOMPARE(host.window.types(),
                     (QList<int>{START_WORKING, STOP_PLAYRECORDING, START_WORKING, STOP_PLAYRECORDING}));
            QVERIFY(!log.contains(QStringLiteral("No push callback registered for ") + config));
            QVERIFY(waitUntil([&] { return bar.isNull(); }));
        }
    }

    // "Play again" asks for the bar after the replay has ended but before the plugin has handled
    // that end (the GUI thread busy meanwhile). The ending replay's bar goes with its thread; the
    // host gets another one, which lives on and is the bar the next replay shows.
    void barAskedForBeforeTheEndIsHandledLivesOn_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("replay ends by itself") << "rounds";
        QTest::newRow("stop clicked on the bar") << "bar";
        QTest::newRow("STOP_RUNNING") << "STOP_RUNNING";
    }

    void barAskedForBeforeTheEndIsHandledLivesOn()
    {
        QFETCH(QString, end);
        const bool endless = end != QLatin1String("rounds");
        const QString config = writeRecord(QStringLiteral("Again"), {{keyManualStops, endless}}, 20000);
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QPointer<QWidget> bar = host.bar(0, config);
        for (int attempt = 0; attempt < 3; ++attempt) {
            host.window.events.clear();
            PushRecorder::instance().clear();
            LogCapture log;
            host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
            QVERIFY(host.op(PLAY_RECORD, {config}).toBool());
            QVERIFY2(bar && bar->isVisible(), qPrintable(QStringLiteral("try %1: not the bar asked for").arg(attempt)));
            if (endless) {
                QVERIFY(waitUntil([&] { return PushRecorder::instance().count() >= 1; }));
                if (end == QLatin1String("bar")) {
                    QVERIFY(HostHarness::click(bar, "StopBtn"));
                    QCoreApplication::sendPostedEvents(); // hands the stop to the replay thread
                } else {
                    host.op(STOP_RUNNING);
                }
            }
            QVERIFY(waitForLogLine(log, QStringLiteral("End of play reocrd")));

            // The replay has reported its end; nothing of it is handled yet.
            QPointer<QWidget> next = host.bar(0, config);
            QVERIFY(next);
            QVERIFY(next != bar);
            QVERIFY(!next->isVisible());
            QCOMPARE(next->objectName(), QStringLiteral("RecordBar:") + config);
            QVERIFY(waitUntil([&] { return host.window.count(STOP_PLAYRECORDING) == 1 && bar.isNull(); }));
            QVERIFY2(next, qPrintable(QStringLiteral("try %1: the bar handed out was deleted").arg(attempt)));
            QCOMPARE(host.bar(0, config), next.data());
            QCOMPARE(host.runningType(), int(TYPE_NONE));
            bar = next;
        }
    }

    // Replays of two records at once, the second until stopped: when the first ends, the running
    // type follows the replay still going, paused or not, and STOP_RUNNING stops that one.
    void runningTypeFollowsTheReplayStillGoing_data()
    {
        QTest::addColumn<bool>("firstEndsByItself");
        QTest::addColumn<bool>("pauseFirst");
        QTest::addColumn<bool>("pauseSecond");
        QTest::addColumn<int>("runningType");
        QTest::newRow("first ends by itself, second plays") << true << false << false << int(TYPE_PLAYRECORDING);
        QTest::newRow("first stopped on its bar, second plays") << false << false << false << int(TYPE_PLAYRECORDING);
        QTest::newRow("first ends by itself, second paused") << true << false << true << int(TYPE_PAUSED);
        QTest::newRow("first stopped while paused, second plays") << false << true << false << int(TYPE_PLAYRECORDING);
    }

    void runningTypeFollowsTheReplayStillGoing()
    {
        QFETCH(bool, firstEndsByItself);
        QFETCH(bool, pauseFirst);
        QFETCH(bool, pauseSecond);
        QFETCH(int, runningType);
        const QString second = writeRecord(QStringLiteral("Second"), {{keyManualStops, true}});
        QVERIFY(!second.isEmpty());
        const QString first = writeRecord(QStringLiteral("First"),
                                          {{keyManualStops, !firstEndsByItself}, {keySecond, 0}, {keyRepeatTimes, 2}},
                                          20000);
        QVERIFY(!first.isEmpty());
        HostHarness host;
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), second});
        QPointer<QWidget> secondBar = host.bar(0, second);
        QVERIFY(host.op(PLAY_RECORD, {second}).toBool());
        QVERIFY(host.waitFor(START_WORKING));
        if (pauseSecond) {
            QVERIFY(HostHarness::click(secondBar, "PauseBtn"));
            QVERIFY(host.waitFor(PAUSE_PLAYRECORD));
            QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PAUSED), 5000);
        }

        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), first});
        QPointer<QWidget> firstBar = host.bar(0, first);
        QVERIFY(host.op(PLAY_RECORD, {first}).toBool());
        if (!firstEndsByItself) {
            QVERIFY(host.waitFor(START_WORKING, 2));
            if (pauseFirst) {
                QVERIFY(HostHarness::click(firstBar, "PauseBtn"));
                QVERIFY(host.waitFor(PAUSE_PLAYRECORD));
                QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PAUSED), 5000);
            }
            QVERIFY(HostHarness::click(firstBar, "StopBtn"));
        }
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QTRY_VERIFY_WITH_TIMEOUT(firstBar.isNull(), 10000);

        QCOMPARE(host.runningType(), runningType);
        const QVariantList runs = host.op(GET_RUNS).toList();
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().toMap().value(QStringLiteral("key")).toString(), second);
        QVERIFY(secondBar && secondBar->isVisible());

        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));
        QTRY_VERIFY_WITH_TIMEOUT(secondBar.isNull(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
    }

    // A pause or stop clicked on the bar at once, or while the record loads, is kept: the pause
    // holds the replay when its loop starts and is reported like any pause; the stop ends it.
    void clickAtOnceOrWhileLoadingIsKept_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("whileLoading");
        QTest::newRow("pause at once") << "PauseBtn" << false;
        QTest::newRow("pause while loading") << "PauseBtn" << true;
        QTest::newRow("stop at once") << "StopBtn" << false;
        QTest::newRow("stop while loading") << "StopBtn" << true;
    }

    void clickAtOnceOrWhileLoadingIsKept()
    {
        QFETCH(QString, control);
        QFETCH(bool, whileLoading);
        // A step every millisecond for 100 s, until stopped; its 1.6 MB take a moment to load.
        QVector<FixtureStep> steps;
        for (uint32_t i = 0; i < 100000; ++i)
            steps.push_back({3, 53, i, i * 1000u, 0});
        const QString config = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Dense"), steps, 100000000u,
                                               {{keyManualStops, true}});
        QVERIFY(!config.isEmpty());
        const bool pause = control == QLatin1String("PauseBtn");
        HostHarness host;
        for (int attempt = 0; attempt < 30; ++attempt) {
            PushRecorder::instance().clear();
            host.window.events.clear();
            LogCapture log;
            host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
            QPointer<QWidget> bar = host.bar(0, config);
            host.op(PLAY_RECORD, {config});
            if (whileLoading)
                QVERIFY(waitForLogLine(log, QStringLiteral("Play record thread started")));
            QVERIFY(HostHarness::click(bar, control.toLatin1().constData()));
            QCoreApplication::sendPostedEvents();

            if (pause) {
                QVERIFY2(waitUntil([&] { return host.window.count(PAUSE_PLAYRECORD) == 1; }),
                         qPrintable(QStringLiteral("try %1: pause lost").arg(attempt)));
                QCOMPARE(host.window.events.last().messageType, 1);
                QCOMPARE(host.runningType(), int(TYPE_PAUSED));
                const int held = PushRecorder::instance().count();
                // Steps fall due every millisecond: none may go out. The replay in the plugin runs
                // on the real clock and shows nothing of sleeping, so only time can show it.
                QTest::qWait(20);
                QCOMPARE(PushRecorder::instance().count(), held);
                QVERIFY(HostHarness::click(bar, "StartBtn"));
                QVERIFY(waitUntil([&] { return host.window.count(PAUSE_PLAYRECORD) == 2; }));
                QCOMPARE(host.window.events.last().messageType, 0);
                QVERIFY(waitUntil([&] { return PushRecorder::instance().count() > held; }));
                QVERIFY(HostHarness::click(bar, "StopBtn"));
            }
            QVERIFY2(waitUntil([&] { return host.window.count(STOP_PLAYRECORDING) == 1; }),
                     qPrintable(QStringLiteral("try %1: stop lost").arg(attempt)));
            QVERIFY(waitUntil([&] { return bar.isNull() && host.runningType() == TYPE_NONE; }));
            const QList<int> expected = pause
                ? QList<int>{START_WORKING, PAUSE_PLAYRECORD, PAUSE_PLAYRECORD, STOP_PLAYRECORDING}
                : QList<int>{START_WORKING, STOP_PLAYRECORDING};
            QCOMPARE(host.window.types(), expected);
        }
    }

    // A replay cut short of a record that holds two fingers down for 5 s and a key for 3 s: what
    // reaches the instance is the record up to the stop, then exactly the release of what was
    // held, in frames, and nothing after. A record that ends with nothing held ends with its own
    // last step. (The replay thread's tests stop the same record at exactly 1 s of a test clock;
    // here the host's ways stop it once 300 ms of it went out, to keep the test short.)
    void cutShortReplayReleasesWhatItHeld_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stop clicked on the bar") << "bar";
        QTest::newRow("STOP_RUNNING") << "STOP_RUNNING";
        QTest::newRow("stop()") << "stop";
        QTest::newRow("plugin destroyed") << "destroyed";
        QTest::newRow("engine replay, stop()") << "engine";
        QTest::newRow("record ends with nothing held") << "end";
    }

    void cutShortReplayReleasesWhatItHeld()
    {
        QFETCH(QString, how);
        QVector<FixtureStep> steps = HeldInput::steps(true);
        uint32_t duration = HeldInput::durationUs;
        if (how == QLatin1String("end")) {
            // Pressed and let go within 200 ms.
            steps = {{1, 30, 1, 0, HeldInput::keyKind},         {0, 0, 0, 0, HeldInput::keyKind},
                     {3, 57, 5, 0, HeldInput::touchKind},       {1, 330, 1, 0, HeldInput::touchKind},
                     {0, 0, 0, 0, HeldInput::touchKind},        {1, 30, 0, 100000, HeldInput::keyKind},
                     {0, 0, 0, 100000, HeldInput::keyKind},     {3, 57, uint32_t(-1), 150000, HeldInput::touchKind},
                     {1, 330, 0, 150000, HeldInput::touchKind}, {0, 0, 0, 150000, HeldInput::touchKind}};
            duration = 200000;
        }
        const QString config = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Held"), steps, duration);
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QPointer<QWidget> bar;
        if (how == QLatin1String("engine")) {
            host.op(REGISTER_CALLBACK, {pointer(&PushRecorder::callback)});
            host.op(START_PLAYRECORD, {config});
        } else {
            host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
            bar = host.bar(0, config);
            host.op(PLAY_RECORD, {config});
        }

        HeldInput::Pushes release;
        if (how == QLatin1String("end")) {
            QVERIFY(waitUntil([&] { return host.window.count(STOP_PLAYRECORDING) == 1; }));
        } else {
            const int stopAfter = HeldInput::firstStepAt(steps, 300) + 1;
            QVERIFY(waitUntil([&] { return PushRecorder::instance().count() >= stopAfter; }));
            if (how == QLatin1String("bar"))
                QVERIFY(HostHarness::click(bar, "StopBtn"));
            else if (how == QLatin1String("STOP_RUNNING"))
                host.op(STOP_RUNNING);
            else if (how == QLatin1String("destroyed"))
                delete host.fixture.object();
            else
                host.plugin->stop();
            if (how == QLatin1String("bar") || how == QLatin1String("STOP_RUNNING"))
                QVERIFY(waitUntil([&] { return host.window.count(STOP_PLAYRECORDING) == 1; }));
            release = HeldInput::fingersLifted() + HeldInput::keyLetGo();
        }
        const int atTheEnd = PushRecorder::instance().count();
        if (bar)
            QVERIFY(QTest::qWaitFor([&] { return bar.isNull(); }, 10000));
        QCOMPARE(PushRecorder::instance().count(), atTheEnd); // nothing after the end

        const HeldInput::Pushes all = pushed();
        const int played = all.size() - release.size();
        QVERIFY(played > HeldInput::firstStepAt(steps, 300) || how == QLatin1String("end"));
        QVERIFY(played <= steps.size());
        QCOMPARE(all.mid(0, played), HeldInput::asPushes(steps.mid(0, played)));
        QCOMPARE(all.mid(played), release);
        if (how == QLatin1String("end"))
            QCOMPARE(played, steps.size());
    }

    void secondPlayOfARunningRecordIsIgnored()
    {
        const QString config = writeRecord(QStringLiteral("Endless"), {{keyManualStops, true}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        QWidget* bar = host.bar(0, config);
        host.op(PLAY_RECORD, {config});
        QTest::ignoreMessage(QtDebugMsg, "A work instance running already!");
        host.op(PLAY_RECORD, {config});
        QCOMPARE(host.bar(0, config), bar);
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QCOMPARE(host.window.count(START_WORKING), 1);
    }

    void playOfAMissingOrBrokenRecordReleasesItsRun_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QByteArray>("stepBytes");
        QTest::addColumn<bool>("description");
        QTest::newRow("deleted record") << "Gone" << QByteArray() << false;
        QTest::newRow("step file of 33 bytes") << "Odd" << QByteArray(33, '\0') << true;
    }

    void playOfAMissingOrBrokenRecordReleasesItsRun()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, stepBytes);
        QFETCH(bool, description);
        const QString dir = TestEnv::recordDirectory();
        const QString config = dir + base + QStringLiteral(".config");
        if (description) {
            QVERIFY(writeBytes(dir + base + QStringLiteral(".record"), stepBytes));
            QVERIFY(writeBytes(config, QJsonDocument(captureDescription(dir + base + ".record", 250000)).toJson()));
        }
        HostHarness host;
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        QPointer<QWidget> bar = host.bar(0, config);
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QVERIFY(!host.window.types().contains(START_WORKING));
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        QCOMPARE(PushRecorder::instance().count(), 0);
    }

    void oneStopRunningStopsARecordingAndAReplay()
    {
        const QString config = writeRecord(QStringLiteral("Endless"), {{keyManualStops, true}});
        QVERIFY(!config.isEmpty());
        const QString package = QStringLiteral("com.example.notes");
        HostHarness host;
        host.declare(package);
        host.op(RECORD_EVENT, {package, 7, 720, 1280, QStringLiteral("Notes")});
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(START_WORKING, 2));
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QVERIFY(host.waitFor(EMPTY_RECORD));
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
    }
};

TARVIK_TEST_MAIN(TestReplayRuns)
#include "tst_replayruns.moc"
