// A scan of the record directory that runs while a capture is starting, in this process or in
// another, must never take the capture for a dead one: its step file and sidecar stay, and the
// capture ends as a whole record of everything it was fed.
#include "faultfixture.h"
#include "record/capturesidecar.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordthread.h"
#include "record/stepfile.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <atomic>
#include <mutex>

namespace {

const char* const childSwitch = "--child";

QString stopMark()
{
    return QDir::homePath() + QStringLiteral("/stop-scanning");
}

// The child: scans the shared record directory, once or until the parent leaves the stop mark.
int child(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(2) == QLatin1String("once")) {
        RecordStore::scanRecordDirectory();
        return 0;
    }
    const QString mark = app.arguments().value(3);
    while (!QFileInfo::exists(mark))
        RecordStore::scanRecordDirectory();
    return 0;
}

// One capture of one event; the path of its description, or empty when it left none.
QString captureOneEvent(int value)
{
    RecordThread thread;
    thread.setAppName(QStringLiteral("Notes"));
    thread.setPackageName(QStringLiteral("com.example.notes"));
    QString written;
    std::mutex mutex;
    QObject::connect(
        &thread, &RecordThread::sigFileWritten, &thread,
        [&](const QString& path) {
            std::lock_guard<std::mutex> lock(mutex);
            written = path;
        },
        Qt::DirectConnection);
    thread.setFilePath(TestEnv::recordDirectory());
    thread.start();
    thread.pollingEvent(3, 57, value, 1);
    thread.stopRecord();
    thread.wait();
    std::lock_guard<std::mutex> lock(mutex);
    return written;
}

// Empty when the description at path names a step file of exactly one step with value.
QString oneStepRecord(const QString& path, int value)
{
    if (path.isEmpty())
        return QStringLiteral("no description written");
    const QJsonObject description = QJsonDocument::fromJson(readFile(path)).object();
    std::vector<StepFile::Step> steps;
    if (!StepFile::readRecordStepFile(description.value(keyFileName).toString(), &steps))
        return path + QStringLiteral(" names no step file");
    if (steps.size() != 1 || int(steps[0].value) != value)
        return path + QStringLiteral(" holds other steps");
    return QString();
}

} // namespace

class TestCaptureStartRace : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }
    void cleanup() { CaptureSidecar::setCreationSeamForTesting(nullptr); }

    // The seam holds the capture where its sidecar exists but is not locked yet.
    void scanWhileTheSidecarIsMade_data()
    {
        QTest::addColumn<bool>("otherProcess");
        QTest::newRow("this process scans") << false;
        QTest::newRow("another process scans") << true;
    }

    void scanWhileTheSidecarIsMade()
    {
        QFETCH(bool, otherProcess);
        std::atomic<int> scans{0};
        std::atomic<int> childFailures{0};
        std::atomic<bool> stepFileKept{false};
        CaptureSidecar::setCreationSeamForTesting([&](const QString& temporary) {
            ++scans;
            if (otherProcess) {
                QProcess scan;
                scan.start(QCoreApplication::applicationFilePath(),
                           {QLatin1String(childSwitch), QStringLiteral("once")});
                if (!scan.waitForFinished(30000) || scan.exitCode() != 0)
                    ++childFailures;
            } else {
                RecordStore::scanRecordDirectory();
            }
            // What a host killed now would leave: the step file must still be at its name.
            const QString sidecar = temporary.chopped(int(qstrlen(".XXXXXX")));
            stepFileKept = QFileInfo(CaptureSidecar::stepFileFor(sidecar)).isFile();
        });

        const QString written = captureOneEvent(42);
        QCOMPARE(scans.load(), 1);
        QCOMPARE(childFailures.load(), 0);
        QVERIFY(stepFileKept);
        QCOMPARE(oneStepRecord(written, 42), QString());
        QCOMPARE(RecordStore::scanRecordDirectory().size(), 1);
    }

    // Without a seam: many captures start while another process scans without pause.
    void manyCapturesWhileAnotherProcessScans()
    {
        QFile::remove(stopMark());
        QProcess scanner;
        scanner.setProcessChannelMode(QProcess::ForwardedChannels);
        scanner.start(QCoreApplication::applicationFilePath(),
                      {QLatin1String(childSwitch), QStringLiteral("loop"), stopMark()});
        QVERIFY(scanner.waitForStarted(30000));

        constexpr int captures = 300;
        QStringList faults;
        for (int i = 0; i < captures; ++i) {
            const QString fault = oneStepRecord(captureOneEvent(i), i);
            if (!fault.isEmpty())
                faults << QStringLiteral("capture %1: %2").arg(i).arg(fault);
        }
        QVERIFY(writeBytes(stopMark(), QByteArray("stop")));
        QVERIFY(scanner.waitForFinished(30000));
        QCOMPARE(scanner.exitCode(), 0);
        QCOMPARE(faults, QStringList());
        QCOMPARE(RecordStore::scanRecordDirectory().size(), captures);
    }
};

TARVIK_TEST_MAIN_WITH_CHILD(TestCaptureStartRace, childSwitch, child)

#include "tst_capturestartrace.moc"
