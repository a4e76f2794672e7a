// A host killed while its scan recovers a capture that an earlier host left behind, at each step
// of the recovery: the next scan finishes the same single record, no step file name is left that
// no description names, the sidecar is gone, and a file outside that the step file was a hard
// link to is never cut.
#include "faultfixture.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/stepfile.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <unistd.h>

namespace {

const char* const childSwitch = "--child";
const QString stepName = QStringLiteral("Notes操作录制.record");
const QString sidecarName = QStringLiteral(".Notes操作录制.capture");

int child(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RecordStore::scanRecordDirectory();
    return 0;
}

QString outsideFile()
{
    return QDir::homePath() + QStringLiteral("/outside.bin");
}

QByteArray capturedSteps()
{
    return encodeSteps({{3, 57, 1, 500, 1}, {3, 57, 2, 1500, 1}, {3, 57, 3, 2500, 1}});
}

QByteArray sidecarFacts()
{
    return QJsonDocument(QJsonObject{{keyPackageName, QStringLiteral("com.example.notes")},
                                     {keyName, QStringLiteral("Notes")},
                                     {keyTarvikId, 7},
                                     {keyWidth, 720},
                                     {keyHeight, 1280}})
        .toJson(QJsonDocument::Compact);
}

// The capture a dead host left: its step file (whole steps, maybe a torn one after them) and its
// unlocked sidecar; maybe a record that took the description's name meanwhile, maybe the step
// file a hard link to a file outside.
bool leaveInterruptedCapture(const QString& scenario)
{
    const QString dir = TestEnv::recordDirectory();
    const bool torn = scenario.contains(QStringLiteral("torn"));
    const QByteArray bytes = capturedSteps() + (torn ? QByteArray(5, 'x') : QByteArray());
    if (scenario.contains(QStringLiteral("hard link"))) {
        if (!writeBytes(outsideFile(), bytes)
            || ::link(QFile::encodeName(outsideFile()).constData(), QFile::encodeName(dir + stepName).constData()) != 0)
            return false;
    } else if (!writeBytes(dir + stepName, bytes)) {
        return false;
    }
    if (scenario.contains(QStringLiteral("taken"))
        && writeRecordPair(dir, QStringLiteral("Notes操作录制"), {{1, 1, 1, 100, 0}}, 1000).isEmpty())
        return false;
    if (scenario.contains(QStringLiteral("taken"))) {
        // The pair of the same name came in while the capture ran: its step file has another name.
        const QString other = dir + QStringLiteral("Other.record");
        if (!QFile::rename(dir + stepName, other) || !writeBytes(dir + stepName, bytes))
            return false;
        QJsonObject description = QJsonDocument::fromJson(readFile(dir + QStringLiteral("Notes操作录制.config")))
                                      .object();
        description.insert(keyFileName, other);
        if (!writeBytes(dir + QStringLiteral("Notes操作录制.config"), QJsonDocument(description).toJson()))
            return false;
    }
    return writeBytes(dir + sidecarName, sidecarFacts());
}

// Empty when the record directory holds the recovered capture as one listed record (and the
// other record where one took the name), every step file named by a listed description.
QString checkRecovered(const QString& scenario)
{
    const QString dir = TestEnv::recordDirectory();
    const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
    int recovered = 0;
    int others = 0;
    QStringList named;
    for (const RecordStore::RecordSummary& record : records) {
        named << QFileInfo(record.stepFilePath).fileName();
        std::vector<StepFile::Step> steps;
        if (!StepFile::readRecordStepFile(record.stepFilePath, &steps))
            return record.descriptionPath + QStringLiteral(" does not play");
        if (steps.size() == 3 && steps[2].value == 3)
            ++recovered;
        else if (steps.size() == 1)
            ++others;
        else
            return record.descriptionPath + QStringLiteral(" holds %1 steps").arg(steps.size());
    }
    if (recovered != 1)
        return QStringLiteral("%1 records of the capture").arg(recovered);
    if (others != (scenario.contains(QStringLiteral("taken")) ? 1 : 0))
        return QStringLiteral("%1 other records").arg(others);
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry.endsWith(QStringLiteral(".record")) && !named.contains(entry))
            return QStringLiteral("step file no description names: ") + entry;
        if (entry.startsWith(QLatin1Char('.')))
            return QStringLiteral("left over: ") + entry;
    }
    return QString();
}

} // namespace

class TestRecoveryKills : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        QFile::remove(outsideFile());
    }

    void killedWhileRecovering_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("killAt");
        const QStringList scenarios{
            QStringLiteral("name free"), QStringLiteral("torn, name free"), QStringLiteral("description name taken"),
            QStringLiteral("torn, description name taken"), QStringLiteral("torn, hard link to a file outside")};
        const QStringList points{
            QString(), QStringLiteral("recovery-target-noted"), QStringLiteral("recovery-steps-placed"),
            QStringLiteral("recovery-description-written"), QStringLiteral("recovery-own-name-removed")};
        for (const QString& scenario : scenarios) {
            for (const QString& point : points)
                QTest::newRow(qPrintable(scenario + QStringLiteral(" / ")
                                         + (point.isEmpty() ? QStringLiteral("no kill") : point)))
                    << scenario << point;
        }
    }

    void killedWhileRecovering()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, killAt);
        QVERIFY(leaveInterruptedCapture(scenario));
        const QByteArray outsideBefore = readFile(outsideFile());

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVIK_KILL_AT"), killAt);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QCoreApplication::applicationFilePath(), {QLatin1String(childSwitch)});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), killAt.isEmpty() ? QProcess::NormalExit : QProcess::CrashExit);

        // The next scan finishes what the killed one began, and one more changes nothing.
        QCOMPARE(checkRecovered(scenario), QString());
        const QMap<QString, QByteArray> settled = snapshot(TestEnv::recordDirectory());
        RecordStore::scanRecordDirectory();
        QCOMPARE(snapshot(TestEnv::recordDirectory()), settled);
        QCOMPARE(readFile(outsideFile()), outsideBefore);
    }
};

TARVIK_TEST_MAIN_WITH_CHILD(TestRecoveryKills, childSwitch, child)

#include "tst_recoverykills.moc"
