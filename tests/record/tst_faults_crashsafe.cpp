// A host killed in the middle of a rename or an import, at each inner step: the record is still
// listed and plays its steps, no listed description is tied to a step file outside the record
// directory, and the other records are whole.
#include "faultfixture.h"
#include "record/recordstore.h"
#include "record/stepfile.h"
#include "record/stepfilesweep.h"
#include "logcapture.h"
#include "testenv.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

namespace {

const char* const childSwitch = "--child";
const QVector<FixtureStep> gameSteps{{3, 57, 1, 1000, 1}, {3, 57, 2, 2000, 1}};

QString sourceFolder()
{
    return QDir::homePath() + QStringLiteral("/sources/");
}

// The child: one rename or one import, as the record list does it, then a normal exit.
int child(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(2) == QLatin1String("rename"))
        return RecordStore::renameRecord(args.value(3), args.value(4)).status == RecordStore::RenameResult::Renamed ? 0
                                                                                                                    : 3;
    if (args.value(2) == QLatin1String("import"))
        return RecordStore::importRecord(args.value(3)).status == RecordStore::ImportResult::Imported ? 0 : 3;
    return 2;
}

// Listed records whose step file plays the game's steps; every listed record must be playable.
int playableGames(QString* why)
{
    int games = 0;
    for (const RecordStore::RecordSummary& record : RecordStore::scanRecordDirectory()) {
        if (!RecordStore::isStepFilePath(record.stepFilePath)) {
            *why = record.descriptionPath + QStringLiteral(" is tied to ") + record.stepFilePath;
            return -1;
        }
        std::vector<StepFile::Step> steps;
        if (!StepFile::readRecordStepFile(record.stepFilePath, &steps)) {
            *why = record.descriptionPath + QStringLiteral(" does not play");
            return -1;
        }
        if (steps.size() == 2 && steps[1].value == 2)
            ++games;
    }
    return games;
}

} // namespace

class TestFaultsCrashSafe : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        QDir(sourceFolder()).removeRecursively();
        QDir().mkpath(sourceFolder());
    }

    void killedInTheMiddle_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("killAt");

        QTest::newRow("rename, step file linked") << "rename"
                                                  << "rename-step-file-linked";
        QTest::newRow("rename, new description written") << "rename"
                                                         << "rename-description-written";
        QTest::newRow("rename, old description removed") << "rename"
                                                         << "rename-old-description-removed";
        QTest::newRow("import, step file copied") << "import"
                                                  << "import-step-file-copied";
    }

    void killedInTheMiddle()
    {
        QFETCH(QString, operation);
        QFETCH(QString, killAt);

        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 2);
        QVERIFY(kept.written());
        QStringList args{QLatin1String(childSwitch), operation};
        if (operation == QLatin1String("rename")) {
            const QString game = writeRecordPair(dir, QStringLiteral("Game"), gameSteps, 3000);
            QVERIFY(!game.isEmpty());
            args << game << QStringLiteral("Match");
        } else {
            const QString source = writeRecordPair(sourceFolder(), QStringLiteral("Game"), gameSteps, 3000);
            QVERIFY(!source.isEmpty());
            args << source;
        }
        const QMap<QString, QByteArray> sourcesBefore = snapshot(sourceFolder());

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVIK_KILL_AT"), killAt);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);

        QString why;
        const int games = playableGames(&why);
        QVERIFY2(games >= 0, qPrintable(why));
        // A rename keeps the record listed (under either name); an import cut short lists none.
        QVERIFY(operation == QLatin1String("rename") ? games >= 1 : games == 0);
        QCOMPARE(kept.damage(), QString());
        QCOMPARE(snapshot(sourceFolder()), sourcesBefore);
    }

    // The next scan cleans the extra step file name a killed rename left, so the same rename can
    // be tried again; an import's copy that nothing names is the only copy of its steps: logged,
    // kept.
    void leftoverNamesCleanedAtTheNextScan_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<QStringList>("stepFilesAfter");
        QTest::addColumn<int>("retried"); // RenameResult status of renaming Game to Match again; -1: not tried

        QTest::newRow("rename, step file linked")
            << "rename"
            << "rename-step-file-linked" << QStringList{"Game.record"} << int(RecordStore::RenameResult::Renamed);
        QTest::newRow("rename, new description written")
            << "rename"
            << "rename-description-written" << QStringList{"Game.record", "Match.record"}
            << int(RecordStore::RenameResult::Duplicate);
        QTest::newRow("rename, old description removed")
            << "rename"
            << "rename-old-description-removed" << QStringList{"Match.record"} << -1;
        QTest::newRow("import, step file copied") << "import"
                                                  << "import-step-file-copied" << QStringList{"Game.record"} << -1;
    }

    void leftoverNamesCleanedAtTheNextScan()
    {
        QFETCH(QString, operation);
        QFETCH(QString, killAt);
        QFETCH(QStringList, stepFilesAfter);
        QFETCH(int, retried);

        const QString dir = TestEnv::recordDirectory();
        QStringList args{QLatin1String(childSwitch), operation};
        const QString game = writeRecordPair(operation == QLatin1String("rename") ? dir : sourceFolder(),
                                             QStringLiteral("Game"), gameSteps, 3000);
        QVERIFY(!game.isEmpty());
        args << game;
        if (operation == QLatin1String("rename"))
            args << QStringLiteral("Match");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVIK_KILL_AT"), killAt);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), args);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);

        // Older than the settle time by the time the scan looks.
        StepFileSweep::instance().setSettleTime(0);
        LogCapture log;
        RecordStore::scanRecordDirectory();
        StepFileSweep::instance().setSettleTime(StepFileSweep::defaultSettleNs);
        QCOMPARE(QDir(dir).entryList({QStringLiteral("*.record")}, QDir::Files), stepFilesAfter);
        if (operation == QLatin1String("import")) {
            bool logged = false;
            for (const QString& line : log.lines())
                logged = logged || line.contains(QStringLiteral("kept as the only copy"));
            QVERIFY(logged);
            // The copy was not listed as a record: it is reported, not taken for one.
            QCOMPARE(RecordStore::scanRecordDirectory().size(), 0);
        }
        if (retried >= 0)
            QCOMPARE(int(RecordStore::renameRecord(game, QStringLiteral("Match")).status), retried);
        QString why;
        QVERIFY2(playableGames(&why) >= 0, qPrintable(why));
    }
};

TARVIK_TEST_MAIN_WITH_CHILD(TestFaultsCrashSafe, childSwitch, child)

#include "tst_faults_crashsafe.moc"
