// How early the replay thread asks to be woken, fed with made-up wake-up delays: where the margin
// settles, and that it never asks for a spin longer than its bound.
#include "replaywakemargin.h"

#include <QtTest/QtTest>

#include <random>

class ReplayWakeMarginTest : public QObject
{
    Q_OBJECT

private slots:
    // Delays spread evenly over a range: the margin ends near the delay three in four stay within.
    void settlesWhereThreeWakeUpsInFourAreWithin_data()
    {
        QTest::addColumn<qint64>("lowestNs");
        QTest::addColumn<qint64>("highestNs");
        QTest::addColumn<qint64>("expectedNs");

        QTest::newRow("idle machine, 5 to 25 us") << qint64(5000) << qint64(25000) << qint64(20000);
        QTest::newRow("busy machine, 0 to 40 us") << qint64(0) << qint64(40000) << qint64(30000);
        QTest::newRow("loaded machine, 40 to 200 us, bounded")
            << qint64(40000) << qint64(200000) << ReplayWakeMargin::longestSpinNs;
    }

    void settlesWhereThreeWakeUpsInFourAreWithin()
    {
        QFETCH(qint64, lowestNs);
        QFETCH(qint64, highestNs);
        QFETCH(qint64, expectedNs);
        std::mt19937 random(28);
        std::uniform_int_distribution<qint64> delay(lowestNs, highestNs);
        ReplayWakeMargin margin;
        for (int i = 0; i < 2000; ++i)
            margin.observe(delay(random));
        // It keeps moving by its steps; where it stays on average is what counts.
        qint64 lowest = ReplayWakeMargin::longestSpinNs;
        qint64 highest = 0;
        qint64 sum = 0;
        const int observed = 2000;
        for (int i = 0; i < observed; ++i) {
            margin.observe(delay(random));
            lowest = qMin(lowest, margin.marginNs());
            highest = qMax(highest, margin.marginNs());
            sum += margin.marginNs();
        }
        const qint64 average = sum / observed;
        QVERIFY2(qAbs(average - expectedNs) <= 2000, qPrintable(QString::number(average)));
        QVERIFY(lowest >= 0);
        QVERIFY(highest <= ReplayWakeMargin::longestSpinNs);
    }

    // Wake-ups always on time: no margin, no spin.
    void wakeUpsOnTimeNeedNoMargin()
    {
        ReplayWakeMargin margin;
        for (int i = 0; i < 100; ++i)
            margin.observe(0);
        QCOMPARE(margin.marginNs(), qint64(0));
    }
};

QTEST_APPLESS_MAIN(ReplayWakeMarginTest)
#include "tst_replaywakemargin.moc"
