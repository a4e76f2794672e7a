// Replays per record, driven as a host drives them: REGISTER_PUSHCALLBACK, GET_RECORDBAR (mode 0),
// PLAY_RECORD, the bar's pause, resume and stop, STOP_RUNNING.
#include "hostharness.h"
#include "recordfixture.h"
#include "testenv.h"

namespace {
QVariant pointer(PushEventCallback callback)
{
    return QVariant::fromValue(reinterpret_cast<void*>(callback));
}
} // namespace

class TestReplayRuns : public QObject
{
    Q_OBJECT

    // Two position steps 100 ms apart at the start of each round; they press nothing, so no
    // release follows at the end.
    QString writeRecord(const QString& base, const QJsonObject& extra, uint32_t roundUs = 250000)
    {
        return writeRecordPair(TestEnv::recordDirectory(), base, {{3, 53, 1, 0, 0}, {3, 53, 2, 100000, 1}}, roundUs,
                               extra);
    }

private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init()
    {
        TestEnv::resetRecordDirectory();
        PushRecorder::instance().clear();
    }

    void replayOfThreeRoundsEndToEnd()
    {
        const QString config = writeRecord(QStringLiteral("Three"),
                                           {{keyRepeatTimes, 3}, {keySecond, 0}, {keyPackageName, "com.example.notes"}},
                                           1000000);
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

        // The callback lived on the finished thread: a new replay needs a new registration.
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));
        QCOMPARE(PushRecorder::instance().count(), 6);
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), config});
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 3));
        QCOMPARE(PushRecorder::instance().count(), 12);
    }

    void pauseResumeAndStopFromTheBar()
    {
        const QString config = writeRecord(QStringLiteral("Endless"), {{keyManualStops, true}, {keySecond, 0}});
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

    void secondPlayOfARunningRecordIsIgnored()
    {
        const QString config = writeRecord(QStringLiteral("Endless"), {{keyManualStops, true}});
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
            writeBytes(dir + base + QStringLiteral(".record"), stepBytes);
            writeBytes(config, QJsonDocument(captureDescription(dir + base + ".record", 250000)).toJson());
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
