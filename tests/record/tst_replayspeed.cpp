// Replay speed: the "speed" key of a description divides step times and round lengths, never the
// loop interval; values outside 0.25 to 4 are clamped and anything else replays at 1.
#include "logcapture.h"
#include "record/playrecordthread.h"
#include "record/replayspeed.h"

#include "hostwindow.h"
#include "recordfixture.h"
#include "replaytestclock.h"
#include "testenv.h"

#include <QtCore/QJsonValue>

namespace {

// Each step carries its index as value, so the steps of one list differ, and its time goes from
// milliseconds to the microseconds a step stores. {500, 1500} gives value 0 at 500000 and value 1
// at 1500000. The product is 32 bits wide, so times above 4294967 ms would wrap.
QVector<FixtureStep> stepsAt(const QList<int>& milliseconds)
{
    QVector<FixtureStep> steps;
    int n = 0;
    for (int ms : milliseconds)
        steps.push_back({3, 53, uint32_t(n++), uint32_t(ms) * 1000u, 1});
    return steps;
}

// The description's keys with "speed" set, or without it for an undefined value.
QJsonObject withSpeed(QJsonObject settings, const QJsonValue& speed)
{
    // An undefined value has to leave the key out altogether, because a missing key is a case of
    // its own, apart from a key holding the wrong type.
    if (!speed.isUndefined())
        settings.insert(keySpeed, speed);
    return settings;
}

} // namespace

// The cases go from the outside in: first the speed read from a description, then a whole replay
// on a test clock, and last the bare arithmetic for single times and round lengths.
class TestReplaySpeed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { LogCapture::install(); }

    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        // The log capture is one shared instance, so lines from an earlier row would otherwise be
        // counted in the next one.
        LogCapture::instance().clear();
    }

    void speedOfADescription_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("logLine");

        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 1.0 << QString();
        QTest::newRow("twice") << QJsonValue(2) << 2.0 << QString();
        QTest::newRow("slowest") << QJsonValue(0.25) << 0.25 << QString();
        QTest::newRow("fastest") << QJsonValue(4.0) << 4.0 << QString();
        // A speed inside the range is kept as it stands, not moved to a nearby whole or preset
        // value.
        QTest::newRow("between the choices") << QJsonValue(1.5) << 1.5 << QString();
        QTest::newRow("zero clamped") << QJsonValue(0) << 0.25 << "Replay speed 0 out of range, replayed at 0.25";
        QTest::newRow("negative clamped") << QJsonValue(-2) << 0.25 << "Replay speed -2 out of range, replayed at 0.25";
        QTest::newRow("too fast clamped") << QJsonValue(10) << 4.0 << "Replay speed 10 out of range, replayed at 4";
        // A string that reads as a number still counts as no number: "2" replays at 1, not at 2,
        // and the log line shows the value with its JSON type.
        QTest::newRow("a string") << QJsonValue("2") << 1.0
                                  << "Replay speed is no number, replayed at 1: QJsonValue(string, 2)";
        QTest::newRow("a boolean") << QJsonValue(true) << 1.0
                                   << "Replay speed is no number, replayed at 1: QJsonValue(bool, true)";
    }

    void speedOfADescription()
    {
        QFETCH(QJsonValue, value);
        QFETCH(double, speed);
        QFETCH(QString, logLine);

        const QString path = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Speed"), stepsAt({100}),
                                             200000, withSpeed({}, value));
        QVERIFY(!path.isEmpty());
        PlayRecordThread thread;
        thread.setFileName(path);
        thread.init();
        QVERIFY(thread.recordInfo());
        QCOMPARE(thread.recordInfo()->speed, speed);
        const QStringList lines = LogCapture::instance().lines().filter(QStringLiteral("Replay speed"));
        // The whole filtered list is compared, so a row without a log line fails on any speed
        // message, and a clamped row fails if its message comes twice.
        QCOMPARE(lines, logLine.isEmpty() ? QStringList() : QStringList{logLine});
    }

    void scheduleAtSpeed_data()
    {
        QTest::addColumn<QJsonValue>("speed");
        QTest::addColumn<int>("repeatTimes");
        QTest::addColumn<QList<int>>("pushMs");
        QTest::addColumn<QList<int>>("roundMs");
        QTest::addColumn<int>("endMs");

        // A record of 2 s with steps at 0.5 s and 1.5 s and a loop interval of 1 s.
        QTest::newRow("missing: as recorded")
            << QJsonValue(QJsonValue::Undefined) << 3 << QList<int>{500, 1500, 3500, 4500, 6500, 7500}
            << QList<int>{2000, 4500} << 7500;
        QTest::newRow("1x: as recorded") << QJsonValue(1) << 3 << QList<int>{500, 1500, 3500, 4500, 6500, 7500}
                                         << QList<int>{2000, 4500} << 7500;
        // At 2x the round of 2000 ms lasts 1000 and the interval stays 1000, so rounds start at 0,
        // 2000 and 4000 and the steps fall 250 and 750 after each start. The first round is
        // reported at its full length, 1000, the second at its last step, 2750, and the replay
        // ends with the last step of the third, 4750.
        QTest::newRow("2x: steps and rounds halved, interval kept")
            << QJsonValue(2) << 3 << QList<int>{250, 750, 2250, 2750, 4250, 4750} << QList<int>{1000, 2750} << 4750;
        QTest::newRow("0.5x: steps and rounds doubled, interval kept")
            << QJsonValue(0.5) << 3 << QList<int>{1000, 3000, 6000, 8000, 11000, 13000} << QList<int>{4000, 8000}
            << 13000;
        // A single round reports no completed round and ends at its full scaled length, 1000, not
        // at its last step at 750.
        QTest::newRow("2x, one round ends at half the duration")
            << QJsonValue(2) << 1 << QList<int>{250, 750} << QList<int>{} << 1000;
        QTest::newRow("0.5x, one round ends at twice the duration")
            << QJsonValue(0.5) << 1 << QList<int>{1000, 3000} << QList<int>{} << 4000;
        QTest::newRow("4x") << QJsonValue(4) << 1 << QList<int>{125, 375} << QList<int>{} << 500;
        QTest::newRow("10 clamped to 4x") << QJsonValue(10) << 1 << QList<int>{125, 375} << QList<int>{} << 500;
        // Clamped to 0.25, every time is four times as long: 500 becomes 2000, 1500 becomes 6000
        // and the 2000 ms round 8000.
        QTest::newRow("0 clamped to 0.25x") << QJsonValue(0) << 1 << QList<int>{2000, 6000} << QList<int>{} << 8000;
        QTest::newRow("no number: as recorded")
            << QJsonValue("fast") << 1 << QList<int>{500, 1500} << QList<int>{} << 2000;
    }

    void scheduleAtSpeed()
    {
        QFETCH(QJsonValue, speed);
        QFETCH(int, repeatTimes);
        QFETCH(QList<int>, pushMs);
        QFETCH(QList<int>, roundMs);
        QFETCH(int, endMs);

        const QJsonObject settings{{keyRepeatTimes, repeatTimes}, {keyManualStops, false}, {keySecond, 1}};
        const QString path = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Speed"), stepsAt({500, 1500}),
                                             2000000, withSpeed(settings, speed));
        QVERIFY(!path.isEmpty());
        HostWindow window;
        PlayRecordThread thread;
        ReplayTestClock clock(thread);
        thread.setFileName(path);
        thread.setMainUI(&window);
        thread.registerCallback(&ReplayTestClock::callback);
        QList<qint64> rounds;
        // A direct connection runs the lambda inside the emit, so the clock is read at the moment
        // of the signal. A queued call would wait for the event loop of the thread object's own
        // thread and note a later time, or none.
        QObject::connect(
            &thread, &PlayRecordThread::roundComplete, &thread, [&](int) { rounds << clock.now(); },
            Qt::DirectConnection);
        // Stays at -1 when the end signal never comes, which no expected end time equals.
        qint64 endedAt = -1;
        QObject::connect(
            &thread, &PlayRecordThread::sigThreadEnd, &thread, [&](const QString&) { endedAt = clock.now(); },
            Qt::DirectConnection);
        thread.start();
        // The time passed lies one minute past the expected end, in microseconds, so a replay that
        // runs late still shows its real times in the comparisons below.
        QVERIFY(clock.runToEnd((endMs + 60000) * usPerMs));

        QList<qint64> pushed;
        for (const TimedPush& push : clock.pushes())
            pushed << push.atUs;
        QList<qint64> expectedPushes;
        for (int ms : pushMs)
            expectedPushes << ms * usPerMs;
        QCOMPARE(pushed, expectedPushes);
        QList<qint64> expectedRounds;
        for (int ms : roundMs)
            expectedRounds << ms * usPerMs;
        QCOMPARE(rounds, expectedRounds);
        QCOMPARE(endedAt, endMs * usPerMs);
    }

    void scaledTimes_data()
    {
        QTest::addColumn<qlonglong>("recorded");
        QTest::addColumn<double>("speed");
        QTest::addColumn<qlonglong>("scaled");
        QTest::newRow("normal is exact") << 4294967295ll << 1.0 << 4294967295ll;
        // 3 / 4 is 0.75 and becomes 1; cutting off the fraction would give 0.
        QTest::newRow("4x rounds to the microsecond") << 3ll << 4.0 << 1ll;
        // The largest 32-bit time grows fourfold here, so the result needs 64 bits.
        QTest::newRow("0.25x of the longest record") << 4294967295ll << 0.25 << 17179869180ll;
        QTest::newRow("1.5x") << 1000000ll << 1.5 << 666667ll;
    }

    void scaledTimes()
    {
        QFETCH(qlonglong, recorded);
        QFETCH(double, speed);
        QTEST(qlonglong(ReplaySpeed::scaled(recorded, speed)), "scaled");
    }

    void shortestRoundHoldsAtSpeed()
    {
        // 2 ms at 4x would be 0.5 ms: rounds still last 1 ms.
        PlayRecordThreadPrivate info;
        info.duration = 2000;
        info.speed = 4;
        QCOMPARE(qlonglong(ReplaySchedule::roundLength(info)), 1000ll);
        // Rounds count from 1: the step at 1000 us comes 250 us into its round at 4x, and round 2
        // starts after one round of the shortest length, 1000 us. Using the unheld 500 us here
        // would put the step at 750 instead of 1250.
        QCOMPARE(qlonglong(ReplaySchedule::dueTime(1000, 2, info)), 250ll + 1000ll);
    }
};

TARVIK_TEST_MAIN(TestReplaySpeed)
#include "tst_replayspeed.moc"
