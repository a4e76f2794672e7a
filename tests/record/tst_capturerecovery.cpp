// Captures a dead host left behind, as a record list scan finds them: a step file and its sidecar
// whose lock nobody holds. Each becomes a record, or goes when it holds no whole step; a capture
// whose lock is still held is never touched.
#include "faultfixture.h"
#include "logcapture.h"
#include "record/capturesidecar.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

namespace {

// What the sidecar keeps from the start of a capture. A recovered description can take these only
// from here, since the step file holds nothing but steps.
QJsonObject startFacts()
{
    return QJsonObject{{keyPackageName, QStringLiteral("com.example.notes")},
                       {keyName, QStringLiteral("Notes")},
                       {keyTarvikId, 7},
                       {keyWidth, 720},
                       {keyHeight, 1280},
                       {keyDataTime, QStringLiteral("2026-12-22 10:00:00")}};
}

// Step i lies at i * 1000 + 500 microseconds, so three steps are at 500, 1500 and 2500. The time
// of the last one is the duration a recovered record must have.
QByteArray stepBytes(int count)
{
    QVector<FixtureStep> steps;
    for (int i = 0; i < count; ++i)
        steps.push_back({3, 57, uint32_t(i), uint32_t(i) * 1000u + 500u, 1});
    return encodeSteps(steps);
}

int linesStartingWith(const LogCapture& log, const QString& start)
{
    int count = 0;
    for (const QString& line : log.lines())
        count += line.startsWith(start) ? 1 : 0;
    return count;
}

// The scan does the recovery as well as the listing, so calling this changes the folder:
// everything a test sets up has to be in place before the first call.
int listedCount()
{
    return RecordStore::scanRecordDirectory().size();
}

} // namespace

class TestCaptureRecovery : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void interruptedCaptures_data()
    {
        QTest::addColumn<QByteArray>("stepFile");
        QTest::addColumn<bool>("lockHeld");
        QTest::addColumn<bool>("descriptionThere");
        QTest::addColumn<int>("recoveredSteps"); // -1: nothing recovered
        // The capture's own files after the scan; the kept pairs are added in the test. The
        // sidecar remains in just one row, the one whose lock is held.
        QTest::addColumn<QStringList>("leftOver");

        const QString step = QStringLiteral("Notes操作录制.record");
        const QString description = QStringLiteral("Notes操作录制.config");
        const QString sidecar = QStringLiteral(".Notes操作录制.capture");
        QTest::newRow("whole steps") << stepBytes(3) << false << false << 3 << QStringList{description, step};
        // Five bytes are less than a step, so they are dropped and the three whole steps before
        // them stay.
        QTest::newRow("torn last step cut off")
            << stepBytes(3) + QByteArray(5, 'x') << false << false << 3 << QStringList{description, step};
        // Without one whole step there is nothing to recover, and both the step file and the
        // sidecar go.
        QTest::newRow("no whole step") << QByteArray(10, 'x') << false << false << -1 << QStringList();
        QTest::newRow("empty step file") << QByteArray() << false << false << -1 << QStringList();
        // Has whole steps but no description, so it is not listed, and the held lock keeps the
        // scan from making it a record.
        QTest::newRow("still running") << stepBytes(2) << true << false << -1 << QStringList{sidecar, step};
        // The capture got as far as its description, so the pair is a record already: it is
        // listed, though not counted as recovered, and just the sidecar goes.
        QTest::newRow("description written before the end")
            << stepBytes(2) << false << true << -1 << QStringList{description, step};
    }

    void interruptedCaptures()
    {
        QFETCH(QByteArray, stepFile);
        QFETCH(bool, lockHeld);
        QFETCH(bool, descriptionThere);
        QFETCH(int, recoveredSteps);
        QFETCH(QStringList, leftOver);

        const QString dir = TestEnv::recordDirectory();
        // Two complete records stand beside the capture to show that the scan leaves them alone.
        KeptRecords kept(dir, 2);
        QVERIFY(kept.written());
        const QString stepPath = dir + QStringLiteral("Notes操作录制.record");
        const QString descriptionPath = RecordFiles::descriptionOf(stepPath);
        QVERIFY(writeBytes(stepPath, stepFile));
        CaptureSidecar sidecar;
        // Leaves the lock held. The object lives until the test ends, so in the row that does not
        // release it the lock is held during the scan.
        QVERIFY(sidecar.create(stepPath, startFacts()));
        if (!lockHeld)
            sidecar.release(); // as the kernel does when the capturing process dies
        QByteArray description;
        if (descriptionThere) {
            description = QJsonDocument(captureDescription(stepPath, 1000)).toJson();
            QVERIFY(writeBytes(descriptionPath, description));
        }

        LogCapture log;
        // The two kept records, and one more when the capture was recovered or had its description
        // already: 3 for whole steps, 2 for a capture still running.
        QCOMPARE(listedCount(), 2 + (recoveredSteps >= 0 || descriptionThere ? 1 : 0));

        QStringList expected = leftOver;
        for (int i = 0; i < 2; ++i)
            expected << QStringLiteral("Kept %1.config").arg(i) << QStringLiteral("Kept %1.record").arg(i);
        // Both lists are sorted, so the order in which the folder is read does not matter.
        expected.sort();
        QStringList entries = folderEntries(dir);
        entries.sort();
        QCOMPARE(entries, expected);
        QCOMPARE(kept.damage(), QString());
        if (descriptionThere)
            QCOMPARE(readFile(descriptionPath), description);
        // The rest is about a recovered record; rows with -1 are done here.
        if (recoveredSteps < 0)
            return;

        QCOMPARE(linesStartingWith(log, QStringLiteral("Recovered interrupted capture")), 1);
        // The torn end must be cut from the file itself, not merely skipped when reading.
        QCOMPARE(readFile(stepPath), stepBytes(recoveredSteps));
        const QJsonObject object = QJsonDocument::fromJson(readFile(descriptionPath)).object();
        QCOMPARE(object.value(keyFileName).toString(), stepPath);
        // Taken from the last whole step: for three steps 2 * 1000 + 500 = 2500.
        QCOMPARE(object.value(keyDuration).toInt(), (recoveredSteps - 1) * 1000 + 500);
        QCOMPARE(object.value(keyPackageName).toString(), QStringLiteral("com.example.notes"));
        QCOMPARE(object.value(keyName).toString(), QStringLiteral("Notes"));
        QCOMPARE(object.value(keyTarvikId).toInt(), 7);
        QCOMPARE(object.value(keyWidth).toInt(), 720);
        // The sidecar has neither the repeat count nor the interval, so recovery must fill in 1
        // for both.
        QCOMPARE(object.value(keyRepeatTimes).toInt(), 1);
        QCOMPARE(object.value(keySecond).toInt(), 1);
        QVERIFY(!object.value(keyDataTime).toString().isEmpty());
        // A second scan finds nothing more to do.
        QCOMPARE(listedCount(), 3);
        // The log was not cleared, so the count is over both scans; still 1 means the second
        // recovered nothing.
        QCOMPARE(linesStartingWith(log, QStringLiteral("Recovered interrupted capture")), 1);
    }

    // A pair of the same name imported while the capture ran took its description name: the
    // capture becomes a record of a free pair, and that record stays as it was.
    void descriptionNameTakenByAnotherRecord()
    {
        const QString dir = TestEnv::recordDirectory();
        const QString stepPath = dir + QStringLiteral("Notes操作录制.record");
        QVERIFY(writeBytes(stepPath, stepBytes(3)));
        CaptureSidecar sidecar;
        QVERIFY(sidecar.create(stepPath, startFacts()));
        sidecar.release();
        // The other record's steps are numbered (1) while its description has the plain name, so
        // it occupies one file of each of the first two pairs.
        const QString foreignSteps = dir + QStringLiteral("Notes操作录制(1).record");
        QVERIFY(writeBytes(foreignSteps, stepBytes(1)));
        const QByteArray foreign = QJsonDocument(captureDescription(foreignSteps, 500)).toJson();
        const QString foreignDescription = dir + QStringLiteral("Notes操作录制.config");
        QVERIFY(writeBytes(foreignDescription, foreign));

        LogCapture log;
        QCOMPARE(listedCount(), 2);
        QCOMPARE(readFile(foreignDescription), foreign);
        QCOMPARE(readFile(foreignSteps), stepBytes(1));
        // The plain name lacks a free .config and (1) a free .record, so (2) is the first pair
        // with both names free.
        const QString recovered = dir + QStringLiteral("Notes操作录制(2).record");
        QCOMPARE(readFile(recovered), stepBytes(3));
        const QJsonObject object = QJsonDocument::fromJson(readFile(RecordFiles::descriptionOf(recovered))).object();
        // The description must name the step file under its new name, not the path the capture
        // wrote to.
        QCOMPARE(object.value(keyFileName).toString(), recovered);
        QCOMPARE(object.value(keyPackageName).toString(), QStringLiteral("com.example.notes"));
        QStringList entries = folderEntries(dir);
        entries.sort();
        // The capture's old step file and its sidecar are both gone: the steps were moved, not
        // copied.
        QCOMPARE(entries,
                 QStringList({"Notes操作录制(1).record", "Notes操作录制(2).config", "Notes操作录制(2).record",
                              "Notes操作录制.config"}));
        QCOMPARE(linesStartingWith(log, QStringLiteral("Recovered interrupted capture")), 1);
    }

    // A sidecar is no record and no name a new record or an import could take.
    void sidecarIsNoRecordName()
    {
        const QString stepPath = TestEnv::recordDirectory() + QStringLiteral("Game.record");
        QCOMPARE(CaptureSidecar::pathFor(stepPath), TestEnv::recordDirectory() + QStringLiteral(".Game.capture"));
        QCOMPARE(CaptureSidecar::stepFileFor(CaptureSidecar::pathFor(stepPath)), stepPath);
        // A name with nothing before the extension has no counterpart: both directions return an
        // empty string for it.
        QCOMPARE(CaptureSidecar::pathFor(TestEnv::recordDirectory() + QStringLiteral(".record")), QString());
        QCOMPARE(CaptureSidecar::stepFileFor(TestEnv::recordDirectory() + QStringLiteral(".capture")), QString());
    }
};

TARVIK_TEST_MAIN(TestCaptureRecovery)
#include "tst_capturerecovery.moc"
