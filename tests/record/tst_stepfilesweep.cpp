// A listed description that goes from disk outside the host may only have moved, twice in a row
// even (mv P.config Q.config; mv Q.config R.config). Its step file stays while any description
// names it, and goes only when two settled looks at the record directory find none that does.
#include "faultfixture.h"
#include "record/recordstore.h"
#include "record/recordsummarycache.h"
#include "record/stepfilesweep.h"
#include "testenv.h"

#include <QtTest/QtTest>

#include <atomic>
#include <thread>

namespace {

const QVector<FixtureStep> gameSteps{{3, 57, 1, 1000, 1}, {3, 57, 2, 2000, 1}};

QString recordPath(const QString& name)
{
    return TestEnv::recordDirectory() + name;
}

// Scans until the scans have decided about every step file in doubt (or for several settle
// times); whether the step file went.
bool goneAfterSettledScans(const QString& stepFile)
{
    QElapsedTimer waited;
    waited.start();
    do {
        RecordStore::scanRecordDirectory();
        if (!StepFileSweep::instance().hasDoubts())
            break;
        QTest::qWait(20);
    } while (waited.elapsed() < 2000);
    return !QFileInfo::exists(stepFile);
}

} // namespace

class TestStepFileSweep : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Longer than the file system's clock step, so a listing taken while names move is never
        // taken for a settled one.
        StepFileSweep::instance().setSettleTime(100 * 1000 * 1000);
    }
    void cleanupTestCase() { StepFileSweep::instance().setSettleTime(StepFileSweep::defaultSettleNs); }
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        StepFileSweep::instance().clear();
        RecordSummaryCache::instance().clear();
    }

    // What happened to the listed description before the list saw it go.
    void vanishedDescription_data()
    {
        QTest::addColumn<QStringList>("moves"); // "from>to" renames, "-name" removals, "+name" copies
        QTest::addColumn<bool>("stepFileStays");
        QTest::addColumn<QString>("namedBy");

        QTest::newRow("renamed once") << QStringList{"Game.config>Q.config"} << true << "Q.config";
        QTest::newRow("renamed twice in a row")
            << QStringList{"Game.config>Q.config", "Q.config>R.config"} << true << "R.config";
        QTest::newRow("renamed, then the new name removed")
            << QStringList{"Game.config>Q.config", "-Q.config"} << false << "";
        QTest::newRow("removed for good") << QStringList{"-Game.config"} << false << "";
        QTest::newRow("removed, a copy still names it")
            << QStringList{"+Copy.config", "-Game.config"} << true << "Copy.config";
    }

    void vanishedDescription()
    {
        QFETCH(QStringList, moves);
        QFETCH(bool, stepFileStays);
        QFETCH(QString, namedBy);

        constexpr int rounds = 20;
        for (int round = 0; round < rounds; ++round) {
            init();
            const QString description = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"), gameSteps,
                                                        3000);
            QVERIFY(!description.isEmpty());
            const QString stepFile = recordPath(QStringLiteral("Game.record"));
            // Listed, as the list lists it, and read by the scan.
            QCOMPARE(RecordStore::scanRecordDirectory().size(), 1);
            for (const QString& move : moves) {
                if (move.startsWith(QLatin1Char('-')))
                    QVERIFY(QFile::remove(recordPath(move.mid(1))));
                else if (move.startsWith(QLatin1Char('+')))
                    QVERIFY(QFile::copy(description, recordPath(move.mid(1))));
                else
                    QVERIFY(QFile::rename(recordPath(move.section('>', 0, 0)), recordPath(move.section('>', 1))));
            }
            // The list saw the description go and deletes the record it listed.
            const RecordStore::RemoveResult result = RecordStore::removeRecord(description, stepFile);
            QCOMPARE(result.status, RecordStore::RemoveResult::Removed);
            QVERIFY2(QFileInfo::exists(stepFile), "removed before any scan looked");

            QCOMPARE(goneAfterSettledScans(stepFile), !stepFileStays);
            const QVector<RecordStore::RecordSummary> listed = RecordStore::scanRecordDirectory();
            QCOMPARE(listed.size(), namedBy.isEmpty() ? 0 : 1);
            if (!namedBy.isEmpty()) {
                QCOMPARE(listed.first().descriptionPath, recordPath(namedBy));
                QCOMPARE(listed.first().stepFilePath, stepFile);
            }
            QVERIFY(!StepFileSweep::instance().hasDoubts());
        }
    }

    // Another process renames the description back and forth while the list deletes the record
    // it saw go and scans again and again: the step file is never taken.
    void renamedInALoopWhileScanning()
    {
        const QString description = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Game"), gameSteps,
                                                    3000);
        QVERIFY(!description.isEmpty());
        const QString stepFile = recordPath(QStringLiteral("Game.record"));
        QCOMPARE(RecordStore::scanRecordDirectory().size(), 1);
        QVERIFY(QFile::rename(description, recordPath(QStringLiteral("Q.config"))));

        std::atomic<bool> stop{false};
        std::atomic<int> renames{0};
        std::thread renamer([&] {
            const QByteArray q = QFile::encodeName(recordPath(QStringLiteral("Q.config")));
            const QByteArray r = QFile::encodeName(recordPath(QStringLiteral("R.config")));
            while (!stop) {
                ::rename(q.constData(), r.constData());
                ::rename(r.constData(), q.constData());
                renames += 2;
            }
        });
        RecordStore::removeRecord(description, stepFile);
        for (int scan = 0; scan < 200 && QFileInfo::exists(stepFile); ++scan) {
            RecordStore::scanRecordDirectory();
            if (scan % 20 == 0)
                QTest::qWait(120);
        }
        stop = true;
        renamer.join();
        QVERIFY(renames > 0);
        QVERIFY(QFileInfo::exists(stepFile));
        QVERIFY(!goneAfterSettledScans(stepFile));
        QCOMPARE(RecordStore::scanRecordDirectory().value(0).stepFilePath, stepFile);
    }
};

TARVIK_TEST_MAIN(TestStepFileSweep)

#include "tst_stepfilesweep.moc"
