// Runs driven by key, as a host with shortcuts and a status view drives them: PAUSE_RUN,
// RESUME_RUN, STOP_RUN, STOP_ALL_RUNS and GET_RUNS, and the results of RECORD_EVENT and PLAY_RECORD.
#include "hostharness.h"
#include "refusals.h"
#include "logcapture.h"
#include "recordfixture.h"
#include "testenv.h"

namespace {

// Recordings started by start() append a dot and a name to this, for example
// "com.example.notes.Beside", so that two of them in one host have different keys. startResults()
// uses it bare, as a key of its own.
const QString package = QStringLiteral("com.example.notes");

// The function pointer travels as void*, a type QVariant holds without any registration of its
// own.
QVariant pointer(PushEventCallback callback)
{
    return QVariant::fromValue(reinterpret_cast<void*>(callback));
}

enum class Kind {
    Record,
    Replay
};
// Missing is no state of a run: the run is started and keeps going, and the command is sent with a
// key that belongs to none.
enum class State {
    Running,
    Paused,
    Finished,
    Missing
};

// Asks for the list anew on every call, so it can be polled. With no run of that key the map is
// empty: isEmpty() tells that the run is gone, while value("paused").toBool() then reads false
// just as for a run that is not paused.
QVariantMap runOf(HostHarness& host, const QString& key)
{
    for (const QVariant& run : host.op(GET_RUNS).toList()) {
        if (run.toMap().value(QStringLiteral("key")).toString() == key)
            return run.toMap();
    }
    return QVariantMap();
}

// Counts in the log shared by the whole process, so a caller clears it first to count the lines of
// one step.
int linesStartingWith(const QString& start)
{
    int count = 0;
    for (const QString& line : LogCapture::instance().lines())
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

} // namespace

// These specialise a template of Qt's, so they must stand outside the unnamed namespace, and ahead
// of the addColumn and QFETCH calls that use the types.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(State)

class TestRunCommands : public QObject
{
    Q_OBJECT

    // An endless replay of two steps 100 ms apart in rounds of 250 ms.
    [[nodiscard]] QString writeEndless(const QString& base, const QJsonObject& extra = {})
    {
        QJsonObject settings{{keyManualStops, true}, {keySecond, 0}};
        // Inserted after the defaults, so a setting of the same key in extra replaces the one
        // above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            settings.insert(it.key(), it.value());
        // Step times and the round length are in microseconds: 100000 is the step at 100 ms,
        // 250000 the round of 250 ms.
        return writeRecordPair(TestEnv::recordDirectory(), base, {{3, 57, 1, 0, 0}, {3, 57, 2, 100000, 1}}, 250000,
                               settings);
    }

    // Starts a run and waits until its bar shows it; returns its key.
    QString start(HostHarness& host, Kind kind, const QString& name)
    {
        // The two kinds get their keys differently: a recording is known by the package string
        // passed to RECORD_EVENT, a replay by the path of its description file. An empty result
        // means that the run did not start.
        if (kind == Kind::Record) {
            const QString key = package + QLatin1Char('.') + name;
            // Taken before the command, so that the wait below is for this run's event. In a host
            // that has already seen one START_WORKING it waits for the second and is not satisfied
            // by the first.
            const int started = host.window.count(START_WORKING);
            if (!host.op(RECORD_EVENT, {key, 7, 720, 1280, name}).toBool())
                return QString();
            QWidget* bar = host.bar(1, key);
            if (!host.waitFor(START_WORKING, started + 1))
                return QString();
            // The bar shows itself once the capture has started; then a pause reaches it.
            for (int i = 0; i < 500 && !bar->isVisible(); ++i)
                QTest::qWait(10);
            return bar->isVisible() ? key : QString();
        }
        const QString config = writeEndless(name);
        if (config.isEmpty())
            return QString();
        // Registered under the same path that is played, and before it is played, so that the
        // pushes are counted from the first one.
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        QWidget* bar = host.bar(0, config);
        const int started = host.window.count(START_WORKING);
        // Unlike a recording's bar, which is polled above, a replay's bar has to be visible as
        // soon as PLAY_RECORD returns.
        if (!host.op(PLAY_RECORD, {config}).toBool() || !bar->isVisible())
            return QString();
        return host.waitFor(START_WORKING, started + 1) ? config : QString();
    }

    // No test here feeds a recording any events, so each recording ends as an empty one and
    // reports EMPTY_RECORD, not STOP_RECORDING.
    static int endType(Kind kind) { return kind == Kind::Record ? EMPTY_RECORD : STOP_PLAYRECORDING; }

    // Lets whatever a refused action would have posted arrive. With no run, only this thread could
    // have posted it; a running replay is past its next two pushes once it has seen the action.
    // A paused replay and a recording show nothing of having seen it, so a short wait stands in.
    // False when the running replay stopped pushing.
    [[nodiscard]] static bool waitForWhatAWrongActionWouldPost(Kind kind, State state)
    {
        if (kind == Kind::Replay && state == State::Running) {
            // Pushes fall at 0, 100, 250, 350 ms and so on, so the next two come within about 250
            // ms; the limit of 5 s is there for slow machines.
            const int pushed = PushRecorder::instance().count();
            if (!QTest::qWaitFor([pushed] { return PushRecorder::instance().count() >= pushed + 2; }, 5000))
                return false;
        } else if (state == State::Running || state == State::Paused) {
            QTest::qWait(100);
        }
        // Delivers what is already posted to this thread, so that the caller's comparison of the
        // window's events includes it.
        QCoreApplication::sendPostedEvents();
        return true;
    }

private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init()
    {
        // The rows reuse the name "Notes", and the recorder and the log outlive each host, so
        // files, pushes and lines of the row before have to go first.
        QVERIFY(TestEnv::resetRecordDirectory());
        PushRecorder::instance().clear();
        LogCapture::instance().clear();
    }

    void codeByRunState_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("acted");

        const QList<QPair<const char*, Kind>> kinds{{"recording", Kind::Record}, {"replay", Kind::Replay}};
        const QList<QPair<const char*, State>> states{{"running", State::Running},
                                                      {"paused", State::Paused},
                                                      {"finished", State::Finished},
                                                      {"missing", State::Missing}};
        const QList<QPair<const char*, int>> codes{{"pause", PAUSE_RUN}, {"resume", RESUME_RUN}, {"stop", STOP_RUN}};
        for (const auto& kind : kinds) {
            for (const auto& state : states) {
                for (const auto& code : codes) {
                    // Running runs take pause and stop, paused ones resume and stop, and finished
                    // or missing ones nothing. Of the 24 rows (2 kinds, 4 states, 3 codes) 8 act.
                    bool acted = false;
                    if (state.second == State::Running)
                        acted = code.second != RESUME_RUN;
                    else if (state.second == State::Paused)
                        acted = code.second != PAUSE_RUN;
                    QTest::addRow("%s %s, %s", kind.first, state.first, code.first)
                        << kind.second << state.second << code.second << acted;
                }
            }
        }
    }

    // Brings a run into the state through its bar, sends the command by key, and then checks one
    // of three outcomes: nothing changed, the run ended, or it was paused or resumed.
    void codeByRunState()
    {
        QFETCH(Kind, kind);
        QFETCH(State, state);
        QFETCH(int, code);
        QFETCH(bool, acted);

        HostHarness host;
        host.declare(package);
        QString key = start(host, kind, QStringLiteral("Notes"));
        QVERIFY(!key.isEmpty());
        // The bar is deleted when its run ends, and a QPointer turns null then, which is what the
        // checks below wait for. It is looked up while the key still names the run. The first
        // argument picks the kind: 1 for a recording, 0 for a replay.
        QPointer<QWidget> bar = host.bar(kind == Kind::Record ? 1 : 0, key);
        if (state == State::Paused) {
            // The pause comes from a click, so the state does not depend on the command under
            // test.
            QVERIFY(HostHarness::click(bar, "PauseBtn"));
            QVERIFY(runOf(host, key).value(QStringLiteral("paused")).toBool());
            // This report arrives later than the click. It has to be in before the events are
            // noted below, or it would look like something the command had caused.
            if (kind == Kind::Replay)
                QVERIFY(host.waitFor(PAUSE_PLAYRECORD));
        } else if (state == State::Finished) {
            QVERIFY(HostHarness::click(bar, "StopBtn"));
            QVERIFY(host.waitFor(endType(kind)));
            QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
        } else if (state == State::Missing) {
            // Changed only after the bar was found: the real run goes on under its own key.
            key += QStringLiteral(".other");
        }
        // Noted once the state has settled; a refused command must leave exactly this list of
        // events.
        const QList<int> eventsBefore = host.window.types();
        // False for a finished or missing run too, since runOf() returns an empty map for it.
        const bool pausedBefore = runOf(host, key).value(QStringLiteral("paused")).toBool();
        LogCapture::instance().clear();

        const QVariant result = host.op(code, {key});
        // An invalid variant would also read as false. The type tells a command that found nothing
        // to do from one refused for its arguments, which returns an invalid result.
        QCOMPARE(result.type(), QVariant::Bool);
        QCOMPARE(result.toBool(), acted);
        // The command writes one line of this start whether it acted or not.
        const char* name = code == PAUSE_RUN ? "Pause run" : code == RESUME_RUN ? "Resume run" : "Stop run";
        QCOMPARE(linesStartingWith(QLatin1String(name)), 1);

        if (!acted) {
            QCOMPARE(runOf(host, key).value(QStringLiteral("paused")).toBool(), pausedBefore);
            QVERIFY(waitForWhatAWrongActionWouldPost(kind, state));
            QCOMPARE(host.window.types(), eventsBefore);
            if (state == State::Running || state == State::Paused) {
                QVERIFY(bar && bar->isVisible());
                // The bar offers StartBtn while the run is paused and PauseBtn while it is not, so
                // the button present shows the bar's state.
                QVERIFY(bar->findChild<QWidget*>(QLatin1String(pausedBefore ? "StartBtn" : "PauseBtn")));
            }
        } else if (code == STOP_RUN) {
            QVERIFY(host.waitFor(endType(kind)));
            // By the time the end is reported the run must be off the list. The bar and the
            // running type may follow later, so those are polled.
            QVERIFY(runOf(host, key).isEmpty());
            QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        } else {
            // The bar changes as for a click, and the run reports it as a click makes it do.
            const bool paused = code == PAUSE_RUN;
            QVERIFY(bar->findChild<QWidget*>(QLatin1String(paused ? "StartBtn" : "PauseBtn")));
            QCOMPARE(runOf(host, key).value(QStringLiteral("paused")).toBool(), paused);
            // The running type tells the kinds apart only while they run; paused, both read
            // TYPE_PAUSED.
            const int playing = kind == Kind::Record ? TYPE_RECORDING : TYPE_PLAYRECORDING;
            QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), paused ? int(TYPE_PAUSED) : playing, 5000);
            if (kind == Kind::Replay) {
                // Resuming comes after the report of the first pause, so it waits for the second
                // such event; pausing a running replay waits for the first.
                QVERIFY(host.waitFor(PAUSE_PLAYRECORD, eventsBefore.count(PAUSE_PLAYRECORD) + 1));
                QCOMPARE(host.window.events.last().messageType, paused ? 1 : 0);
            }
        }
        // Ends the run that refused, pause and resume rows leave going, including the real one of
        // a missing row. After a stop there is nothing left, so the result is not compared.
        host.op(STOP_ALL_RUNS);
    }

    void missingArgumentIsRefused_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("pause") << int(PAUSE_RUN);
        QTest::newRow("resume") << int(RESUME_RUN);
        QTest::newRow("stop") << int(STOP_RUN);
    }

    void missingArgumentIsRefused()
    {
        QFETCH(int, code);
        HostHarness host;
        // Must come before the command: QtTest then swallows the warning, and fails the test if it
        // never appears. The text has to match exactly, spaces included.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(code, "args.size () == 1")));
        QVERIFY(!host.op(code).isValid());
    }

    void pausedReplayPushesNothingUntilResumed()
    {
        HostHarness host;
        const QString key = start(host, Kind::Replay, QStringLiteral("Endless"));
        QVERIFY(!key.isEmpty());
        // Shows that the replay really pushes, so that the silence after the pause means
        // something.
        QTRY_VERIFY_WITH_TIMEOUT(PushRecorder::instance().count() >= 2, 5000);
        QVERIFY(host.op(PAUSE_RUN, {key}).toBool());
        QVERIFY(host.waitFor(PAUSE_PLAYRECORD));
        // Counted only after the replay has reported its pause, because a push may still come
        // between the command and that report.
        const int pushed = PushRecorder::instance().count();
        // Longer than a round. The plugin's replay runs on the real clock and shows nothing of
        // sleeping, so only time passing can show that a pause holds.
        QTest::qWait(400);
        QCOMPARE(PushRecorder::instance().count(), pushed);
        QVERIFY(host.op(RESUME_RUN, {key}).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(PushRecorder::instance().count() > pushed, 5000);
        QCOMPARE(host.op(STOP_RUN, {key}).toBool(), true);
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
    }

    void stopAllRunsStopsEveryRun()
    {
        HostHarness host;
        host.declare(package);
        QStringList keys;
        for (const Kind kind : {Kind::Record, Kind::Replay}) {
            for (const QString& name : {QStringLiteral("First"), QStringLiteral("Second")}) {
                // The keys end up in the order of the loops: recordings at 0 and 1, replays at 2
                // and 3. So the one paused below is the second recording.
                keys << start(host, kind, name);
                QVERIFY(!keys.last().isEmpty());
            }
        }
        QVERIFY(host.op(PAUSE_RUN, {keys.at(1)}).toBool()); // a paused run is stopped too
        QCOMPARE(host.op(GET_RUNS).toList().size(), 4);

        // The result is the number of runs stopped, the paused one included; with none left it is
        // 0, as checked at the end.
        QCOMPARE(host.op(STOP_ALL_RUNS), QVariant(4));
        QVERIFY(host.op(GET_RUNS).toList().isEmpty());
        QVERIFY(host.waitFor(EMPTY_RECORD, 2));
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        // A replay reports its end after its last push: both have, so nothing more may come.
        const int pushed = PushRecorder::instance().count();
        QCoreApplication::processEvents();
        QCOMPARE(PushRecorder::instance().count(), pushed);
        QCOMPARE(host.op(STOP_ALL_RUNS), QVariant(0));
    }

    void getRunsDuringRounds()
    {
        // Three rounds of 300 ms with no interval, and a recording beside it.
        const QString config = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Rounds"),
                                               {{3, 57, 1, 0, 0}, {3, 57, 2, 100000, 1}}, 300000,
                                               {{keyRepeatTimes, 3}, {keySecond, 0}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        QVERIFY(host.op(GET_RUNS).toList().isEmpty());
        // An invalid variant also converts to an empty list, so the type is checked to show that
        // no runs still gives a list.
        QCOMPARE(host.op(GET_RUNS).userType(), int(QMetaType::QVariantList));
        host.declare(package);
        const QString recording = start(host, Kind::Record, QStringLiteral("Beside"));
        QVERIFY(!recording.isEmpty());
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        QVERIFY(host.op(PLAY_RECORD, {config}).toBool());

        const QVariantList runs = host.op(GET_RUNS).toList();
        QCOMPARE(runs.size(), 2);
        // The recording is expected first in the list; it was also started first.
        const QVariantMap record = runs.at(0).toMap();
        QCOMPARE(record.value("kind").toString(), QStringLiteral("record"));
        QCOMPARE(record.value("key").toString(), recording);
        // A recording has its whole key here, "com.example.notes.Beside", because that is what was
        // passed as its package. The replay below has the plain package.
        QCOMPARE(record.value("package").toString(), recording);
        QCOMPARE(record.value("paused").toBool(), false);
        // A recording has no rounds, so both numbers stay 0, while a replay counts its rounds from
        // 1.
        QCOMPARE(record.value("round").toInt(), 0);
        QCOMPARE(record.value("rounds").toInt(), 0);
        QVERIFY(record.value("elapsedMs").toLongLong() >= 0);
        QVariantMap replay = runs.at(1).toMap();
        // QVariantMap keeps its keys sorted, so the names are compared in alphabetical order.
        QCOMPARE(replay.keys(),
                 (QStringList{"elapsedMs", "instances", "key", "kind", "package", "paused", "round", "rounds"}));
        QCOMPARE(replay.value("instances").toList(), QVariantList{7}); // the instance declared
        QCOMPARE(replay.value("kind").toString(), QStringLiteral("replay"));
        QCOMPARE(replay.value("key").toString(), config);
        QCOMPARE(replay.value("package").toString(), package);
        QCOMPARE(replay.value("round").toInt(), 1);
        QCOMPARE(replay.value("rounds").toInt(), 3);

        // Paused time does not count: the recording stays paused while the replay beside it plays
        // on for 300 ms of its own clock.
        QVERIFY(host.op(PAUSE_RUN, {recording}).toBool());
        const qint64 atPause = runOf(host, recording).value("elapsedMs").toLongLong();
        const qint64 replayAtPause = runOf(host, config).value("elapsedMs").toLongLong();

        QTRY_COMPARE_WITH_TIMEOUT(runOf(host, config).value("round").toInt(), 2, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(runOf(host, config).value("round").toInt(), 3, 5000);
        replay = runOf(host, config);
        // The third round starts after two of 300 ms, so the replay's clock must show at least 600
        // by now.
        QVERIFY2(replay.value("elapsedMs").toLongLong() >= 600, qPrintable(replay.value("elapsedMs").toString()));

        // Usually true at once: in round 3 the clock is at 600 or more, so a pause at, say, 20 ms
        // lies well over 300 ms back.
        QTRY_VERIFY_WITH_TIMEOUT(runOf(host, config).value("elapsedMs").toLongLong() - replayAtPause >= 300, 5000);
        QVERIFY(runOf(host, recording).value("paused").toBool());
        // If paused time counted, the recording would have gained about 300 ms or more. The bound
        // of 150 lies well below that and still allows for a slow machine.
        QVERIFY(runOf(host, recording).value("elapsedMs").toLongLong() - atPause < 150);

        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QTRY_VERIFY_WITH_TIMEOUT(runOf(host, config).isEmpty(), 5000);
        QCOMPARE(host.op(GET_RUNS).toList().size(), 1);
        QVERIFY(host.op(STOP_RUN, {recording}).toBool());
        QVERIFY(host.op(GET_RUNS).toList().isEmpty());
        QVERIFY(host.waitFor(EMPTY_RECORD));
    }

    void startResults()
    {
        HostHarness host;
        host.declare(package);
        QCOMPARE(host.op(RECORD_EVENT, {package, 7, 720, 1280, QStringLiteral("Notes")}), QVariant(true));
        // The first recording still holds this key, so a second one is refused with false and the
        // first goes on.
        QCOMPARE(host.op(RECORD_EVENT, {package, 7, 720, 1280, QStringLiteral("Notes")}), QVariant(false));
        const QString config = writeEndless(QStringLiteral("Endless"));
        QVERIFY(!config.isEmpty());
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        QCOMPARE(host.op(PLAY_RECORD, {config}), QVariant(true));
        QCOMPARE(host.op(PLAY_RECORD, {config}), QVariant(false));
        const QString gone = TestEnv::recordDirectory() + QStringLiteral("Gone.config");
        QCOMPARE(host.op(PLAY_RECORD, {gone}), QVariant(false));
        QVERIFY(host.waitFor(STOP_PLAYRECORDING)); // the refused replay still reports its end
        QVERIFY(runOf(host, gone).isEmpty());
        // Two runs: the recording and the endless replay. The refused starts left nothing behind
        // to stop.
        QCOMPARE(host.op(STOP_ALL_RUNS), QVariant(2));
        // The first of the two came from the refused replay above, the second is the endless
        // one's.
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));
        QVERIFY(host.waitFor(EMPTY_RECORD));
    }
};

TARVIK_TEST_MAIN(TestRunCommands)
#include "tst_runcommands.moc"
