// How a replay moves positions to another instance's screen size.
#include "record/replaytarget.h"
#include "testenv.h"

#include <limits>

// The first test covers the arithmetic for one value, the other two the factors built from a
// recorded and a target size, and which events those factors touch.
class TestReplayTarget : public QObject
{
    Q_OBJECT

private slots:
    void scaledRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("expected");
        QTest::newRow("double") << 101 << 1440 << 720 << 202;
        QTest::newRow("half, a half up") << 101 << 360 << 720 << 51;
        // -3 * 360 / 720 is -1.5 and goes to -2, away from zero, so a negative value mirrors its
        // positive twin.
        QTest::newRow("half of a negative, a half down") << -3 << 360 << 720 << -2;
        QTest::newRow("below a half rounds to zero") << 1 << 1 << 4 << 0;
        QTest::newRow("negative below a half rounds to zero") << -1 << 1 << 4 << 0;
        QTest::newRow("odd ratio") << 719 << 1080 << 720 << 1079; // 1078.5
        QTest::newRow("same size") << 12345 << 720 << 720 << 12345;
        // The exact result is 536870911.5. The product 2147483646 just fits an int, but adding
        // half the divisor to round it would not, so this row catches rounding done in 32 bits.
        QTest::newRow("large value, exact") << 1073741823 << 2 << 4 << 536870912; // .5 up
        // Three times the largest int is held at the limit instead of wrapping to some other
        // position.
        QTest::newRow("held to the int range")
            << std::numeric_limits<int>::max() << 3 << 1 << std::numeric_limits<int>::max();
        QTest::newRow("held to the int range, negative")
            << std::numeric_limits<int>::min() << 3 << 1 << std::numeric_limits<int>::min();
        // With either size zero the value comes back as it was: a zero divisor is never used, and
        // a zero target does not pull every position to 0.
        QTest::newRow("no recorded size") << 77 << 1440 << 0 << 77;
        QTest::newRow("no target size") << 77 << 0 << 720 << 77;
    }

    void scaledRoundsHalvesAwayFromZero()
    {
        QFETCH(int, value);
        QFETCH(int, to);
        QFETCH(int, from);
        QFETCH(int, expected);
        QCOMPARE(ReplayScaling::scaled(value, to, from), expected);
    }

    void onlyPositionsChange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("ABS_MT_POSITION_X") << 3 << 0x35 << 200;
        QTest::newRow("ABS_X") << 3 << 0x00 << 200;
        QTest::newRow("ABS_MT_POSITION_Y") << 3 << 0x36 << 50;
        QTest::newRow("ABS_Y") << 3 << 0x01 << 50;
        QTest::newRow("ABS_MT_TRACKING_ID") << 3 << 0x39 << 100;
        QTest::newRow("ABS_MT_PRESSURE") << 3 << 0x3a << 100;
        QTest::newRow("ABS_MT_SLOT") << 3 << 0x2f << 100;
        // Type and code must both match: this key event shares its code with ABS_MT_POSITION_X,
        // and the next row shares code 0 with ABS_X, yet both keep their 100.
        QTest::newRow("key of code 0x35") << 1 << 0x35 << 100;
        QTest::newRow("relative X") << 2 << 0x00 << 100;
        QTest::newRow("SYN_REPORT") << 0 << 0x00 << 100;
    }

    void onlyPositionsChange()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(int, expected);
        // Twice as wide, half as tall.
        const ReplayScaling::Factors factors = ReplayScaling::factorsFor(720, 1280, 1440, 640);
        // The width goes from 720 to 1440 and the height from 1280 to 640, so 100 becomes 200 on X
        // and 50 on Y. The two differ, so swapped axes would show.
        QCOMPARE(factors.apply(type, code, 100), expected);
    }

    void withoutASizeNothingChanges_data()
    {
        QTest::addColumn<QSize>("recorded");
        QTest::addColumn<QSize>("target");
        QTest::newRow("record without a size") << QSize(0, 0) << QSize(1440, 2560);
        QTest::newRow("target without a size") << QSize(720, 1280) << QSize(0, 0);
        QTest::newRow("same size") << QSize(720, 1280) << QSize(720, 1280);
    }

    void withoutASizeNothingChanges()
    {
        QFETCH(QSize, recorded);
        QFETCH(QSize, target);
        const ReplayScaling::Factors f = ReplayScaling::factorsFor(recorded.width(), recorded.height(), target.width(),
                                                                   target.height());
        // Besides the identity flag, one position on each axis is sent through, so the flag and
        // the actual scaling cannot disagree unnoticed.
        QVERIFY(f.identity());
        QCOMPARE(f.apply(3, 0x35, 333), 333);
        QCOMPARE(f.apply(3, 0x36, 333), 333);
    }
};

TARVIK_TEST_MAIN(TestReplayTarget)
#include "tst_replaytarget.moc"
