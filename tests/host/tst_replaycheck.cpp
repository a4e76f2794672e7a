// The scripted session's verdict: a replay passes only when every push equals the recorded event
// at its place in every round; lateness is measured against the recorded spacing.
#include "replaycheck.h"
#include "testenv.h"

using Clock = std::chrono::steady_clock;

namespace {
const Clock::time_point origin = Clock::now();

TimedEvent at(double ms, int type, int code, int value)
{
    return TimedEvent{InputEvent{type, code, value, 0},
                      origin
                          + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms))};
}

QVector<TimedEvent> recorded()
{
    return {at(0, 3, 57, 0), at(0, 3, 53, 100), at(16, 3, 53, 110), at(32, 3, 57, -1), at(32, 0, 0, 0)};
}

// The recorded events again, round after round, starting at the given times, each push late by extra ms.
QVector<TimedEvent> replayed(const QVector<double>& roundStarts, double extra)
{
    QVector<TimedEvent> pushes;
    const QVector<TimedEvent> r = recorded();
    for (double start : roundStarts) {
        for (int i = 0; i < r.size(); ++i) {
            const double offset = std::chrono::duration<double, std::milli>(r.at(i).at - origin).count();
            pushes << at(start + offset + (i ? extra : 0), r.at(i).event.type, r.at(i).event.code, r.at(i).event.value);
        }
    }
    return pushes;
}
} // namespace

class TestReplayCheck : public QObject
{
    Q_OBJECT

private slots:
    void passesAnExactReplay()
    {
        const ReplayCheck check = ReplayCheck::compare(recorded(), replayed({1000, 2500}, 0.5), 2);
        QVERIFY2(check.equal, qPrintable(check.mismatch));
        QCOMPARE(check.completeRounds(), 2);
        QCOMPARE(check.latenessMs.size(), 10);
        // The first push of each round is the reference; every other one is half a millisecond late.
        QVERIFY(qAbs(check.medianLatenessMs - 0.5) < 0.01);
        QVERIFY(qAbs(check.maxLatenessMs - 0.5) < 0.01);
    }

    void failsWhatDiffers_data()
    {
        QTest::addColumn<int>("change"); // 0 value, 1 drop the last push, 2 one push more, 3 swap two pushes
        QTest::addColumn<QString>("mismatch");
        QTest::newRow("a changed value in the second round")
            << 0 << QStringLiteral("push 8 (round 2, step 3) is (3, 53, 111, 0), recorded (3, 53, 110, 0)");
        QTest::newRow("a push missing at the end") << 1 << QStringLiteral("9 pushes for 5 recorded events in 2 rounds");
        QTest::newRow("a push too many") << 2 << QStringLiteral("11 pushes for 5 recorded events in 2 rounds");
        QTest::newRow("two pushes swapped") << 3 << QStringLiteral("push 2 (round 1, step 2) is (3, 53, 110, 0)");
    }

    void failsWhatDiffers()
    {
        QFETCH(int, change);
        QFETCH(QString, mismatch);
        QVector<TimedEvent> pushes = replayed({1000, 2500}, 0);
        switch (change) {
        case 0:
            pushes[7].event.value = 111;
            break;
        case 1:
            pushes.removeLast();
            break;
        case 2:
            pushes << pushes.first();
            break;
        default:
            std::swap(pushes[1].event, pushes[2].event);
            break;
        }
        const ReplayCheck check = ReplayCheck::compare(recorded(), pushes, 2);
        QVERIFY(!check.equal);
        QVERIFY2(check.mismatch.startsWith(mismatch), qPrintable(check.mismatch));
    }

    void failsWhenNothingWasRecorded()
    {
        const ReplayCheck check = ReplayCheck::compare({}, {}, 2);
        QVERIFY(!check.equal);
        QCOMPARE(check.mismatch, QStringLiteral("nothing was recorded"));
        QCOMPARE(check.completeRounds(), 0);
    }
};

TARVIK_TEST_MAIN(TestReplayCheck)
#include "tst_replaycheck.moc"
