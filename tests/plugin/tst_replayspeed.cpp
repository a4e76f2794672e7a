// A replay at another speed as a host runs it (REGISTER_PUSHCALLBACK, PLAY_RECORD), on the real
// clock: each step at its time divided by the speed, the end at the scaled duration.
#include "hostharness.h"
#include "recordfixture.h"
#include "testenv.h"

#include <chrono>

namespace {

// Time-based checks allow this much slack: machines are shared and may have two cores.
const int slackMs = 80;

double msBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

class TestReplaySpeedHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        PushRecorder::instance().clear();
    }

    void stepsAndEndAtTheScaledTimes_data()
    {
        QTest::addColumn<double>("speed");
        QTest::newRow("2x") << 2.0;
        QTest::newRow("0.5x") << 0.5;
    }

    void stepsAndEndAtTheScaledTimes()
    {
        QFETCH(double, speed);
        // Steps at 100, 300 and 500 ms of a record of 700 ms, one round.
        const QString config = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Speed"),
                                               {{3, 53, 0, 100000, 0}, {3, 53, 1, 300000, 0}, {3, 53, 2, 500000, 0}},
                                               700000, {{keySpeed, speed}});
        QVERIFY(!config.isEmpty());
        HostHarness host;
        host.op(REGISTER_PUSHCALLBACK, {QVariant::fromValue(reinterpret_cast<void*>(&PushRecorder::callback)), config});
        QVERIFY(host.op(PLAY_RECORD, {config}).toBool());

        // The end is seen on this thread; polled every millisecond so that its time is close.
        std::chrono::steady_clock::time_point endedAt;
        for (int i = 0; i < 10000 && host.window.count(STOP_PLAYRECORDING) == 0; ++i) {
            QTest::qWait(1);
            endedAt = std::chrono::steady_clock::now();
        }
        QCOMPARE(host.window.count(STOP_PLAYRECORDING), 1);

        const QVector<PushedEvent> pushes = PushRecorder::instance().events();
        QCOMPARE(pushes.size(), 3);
        const auto origin = pushes.at(0).at;
        for (int i = 1; i < 3; ++i) {
            const double expected = 200.0 * i / speed;
            const double actual = msBetween(origin, pushes.at(i).at);
            QVERIFY2(qAbs(actual - expected) < slackMs,
                     qPrintable(QStringLiteral("step %1 at %2 ms, expected %3").arg(i).arg(actual).arg(expected)));
        }
        const double expectedEnd = 600.0 / speed;
        const double end = msBetween(origin, endedAt);
        QVERIFY2(qAbs(end - expectedEnd) < slackMs,
                 qPrintable(QStringLiteral("end at %1 ms, expected %2").arg(end).arg(expectedEnd)));
    }
};

TARVIK_TEST_MAIN(TestReplaySpeedHost)
#include "tst_replayspeed.moc"
