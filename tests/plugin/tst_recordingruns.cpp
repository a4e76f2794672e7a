// Recordings per package, driven as a host drives them: RECORD_EVENT, the bar from GET_RECORDBAR,
// WATCH_EVENT, pause and resume on the bar, STOP_RUNNING.
#include "hostharness.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtWidgets/QFrame>

namespace {
const QString kPackage = QStringLiteral("com.example.notes");

QStringList recordFiles()
{
    return QDir(TestEnv::recordDirectory()).entryList(QDir::Files, QDir::Name);
}
} // namespace

class TestRecordingRuns : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init() { TestEnv::resetRecordDirectory(); }

    void recordingEndToEnd()
    {
        HostHarness host;
        host.view->show();
        host.declare(kPackage, 7);
        QCOMPARE(host.runningType(), int(TYPE_NONE));

        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QPointer<QWidget> bar = host.bar(1, kPackage);
        QVERIFY(bar);
        QCOMPARE(bar->objectName(), QStringLiteral("RecordBar:") + kPackage);
        QCOMPARE(host.bar(1, kPackage), bar.data());
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10000);
        QVERIFY(host.waitFor(START_WORKING));
        QVERIFY(host.feedUntilAccepted(kPackage));
        QCOMPARE(host.runningType(), int(TYPE_RECORDING));
        host.op(WATCH_EVENT, {kPackage, 3, 57, 1, 0});

        QVERIFY(HostHarness::click(bar, "PauseBtn"));
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PAUSED), 5000);
        QVERIFY(HostHarness::click(bar, "StartBtn"));
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_RECORDING), 5000);
        host.op(WATCH_EVENT, {kPackage, 3, 53, 2, 0});

        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_RECORDING));
        const HostEvent stop = host.window.events.last();
        QCOMPARE(stop.type, int(STOP_RECORDING));
        QCOMPARE(stop.packageName, kPackage);
        QCOMPARE(stop.tarvikId, 7);
        QCOMPARE(host.window.types(), QList<int>({START_WORKING, STOP_RECORDING}));

        const QString config = TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.config");
        QCOMPARE(recordFiles(), QStringList({QStringLiteral("Notes操作录制.config"), QStringLiteral("Notes操作录制.record")}));
        QCOMPARE(QFileInfo(TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.record")).size(), qint64(3 * 16));

        // The bar goes with its thread, and the list shows the new record.
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(host.view->findChild<QFrame*>(kPackage + "#" + config + "#7"), 10000);
        QCOMPARE(host.runningType(), int(TYPE_NONE));
        QCOMPARE(host.op(GET_RECORD_PACKAGENAME).toString(), QString());
    }

    void newRecordIsListedAboveOlderOnes()
    {
        HostHarness host;
        host.view->resize(500, 800);
        host.view->show();
        host.declare(kPackage);
        for (int i = 0; i < 2; ++i) {
            host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
            QVERIFY(host.waitFor(START_WORKING, i + 1));
            QVERIFY(host.feedUntilAccepted(kPackage));
            host.declare(kPackage);
            host.op(STOP_RUNNING);
            QVERIFY(host.waitFor(STOP_RECORDING, i + 1));
        }
        const QString dir = TestEnv::recordDirectory();
        QFrame* older = nullptr;
        QFrame* newer = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((older = host.view->findChild<QFrame*>(kPackage + "#" + dir + "Notes操作录制.config#7")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT((newer = host.view->findChild<QFrame*>(kPackage + "#" + dir + "Notes操作录制(1).config#7")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(newer->mapTo(host.view, QPoint()).y() < older->mapTo(host.view, QPoint()).y(), 5000);
    }

    void emptyRecordingLeavesNoFileAndReleasesThePackage()
    {
        HostHarness host;
        host.declare(kPackage);
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QVERIFY(host.waitFor(START_WORKING));
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD));
        QCOMPARE(host.window.types(), QList<int>({START_WORKING, EMPTY_RECORD}));
        QCOMPARE(host.window.events.last().packageName, kPackage);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        QVERIFY(recordFiles().isEmpty());

        // The package is free again.
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QVERIFY(host.waitFor(START_WORKING, 2));
        QCOMPARE(host.runningType(), int(TYPE_RECORDING));
        host.declare(kPackage);
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD, 2));
    }

    void secondRecordEventForARunningPackageIsIgnored()
    {
        HostHarness host;
        host.declare(kPackage);
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QWidget* bar = host.bar(1, kPackage);
        QTest::ignoreMessage(QtDebugMsg, "A work instance running already!");
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QCOMPARE(host.bar(1, kPackage), bar);
        QVERIFY(host.waitFor(START_WORKING));
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD));
        QCOMPARE(host.window.count(START_WORKING), 1);
    }

    void twoPackagesAtOnceStopOnlyTheDeclaredOne()
    {
        HostHarness host;
        const QString other = QStringLiteral("com.example.game");
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        host.op(RECORD_EVENT, {other, 8, 720, 1280, QStringLiteral("Game")});
        QWidget* notesBar = host.bar(1, kPackage);
        QWidget* gameBar = host.bar(1, other);
        QVERIFY(notesBar && gameBar && notesBar != gameBar);
        QVERIFY(host.waitFor(START_WORKING, 2));
        QVERIFY(host.feedUntilAccepted(other));

        host.declare(other);
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_RECORDING));
        QCOMPARE(host.window.events.last().packageName, other);
        QVERIFY(!host.window.types().contains(EMPTY_RECORD)); // the other capture still runs

        // The manager keeps one running flag; the remaining capture is stopped from its bar.
        QVERIFY(HostHarness::click(notesBar, "StopBtn"));
        QVERIFY(host.waitFor(EMPTY_RECORD));
        QCOMPARE(host.window.events.last().packageName, kPackage);
    }

    void watchEventForAPackageThatIsNotRecording()
    {
        HostHarness host;
        const int before = RefusalCounter::count();
        QVERIFY(!host.op(WATCH_EVENT, {kPackage, 1, 2, 3, 4}).isValid());
        QCOMPARE(RefusalCounter::count(), before + 1);
        QCOMPARE(host.runningType(), int(TYPE_NONE));
    }

    void stopWhilePausedDoesNotLeaveTheNextRunPaused()
    {
        HostHarness host;
        host.declare(kPackage);
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QPointer<QWidget> bar = host.bar(1, kPackage);
        QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 10000);
        QVERIFY(HostHarness::click(bar, "PauseBtn"));
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PAUSED), 5000);
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD));
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);

        host.declare(kPackage);
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QCOMPARE(host.runningType(), int(TYPE_RECORDING));
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD, 2));
    }

    // A host feeds input as soon as RECORD_EVENT returns, before START_WORKING: none is lost.
    void inputRightAfterRecordEventIsKept()
    {
        const QString stepFile = TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.record");
        for (int attempt = 0; attempt < 30; ++attempt) {
            TestEnv::resetRecordDirectory();
            HostHarness host;
            host.declare(kPackage);
            const int refusals = RefusalCounter::count();
            host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
            for (int i = 0; i < 3; ++i)
                host.op(WATCH_EVENT, {kPackage, 3, 57, i, 1});
            QCOMPARE(RefusalCounter::count(), refusals);
            host.op(STOP_RUNNING);
            QVERIFY(host.waitFor(STOP_RECORDING));
            const QByteArray steps = readFile(stepFile);
            QCOMPARE(steps.size(), 3 * 16);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(qFromLittleEndian<quint32>(steps.constData() + 16 * i + 4), quint32(i));
        }
    }

    void destroyingThePluginDuringARecordingKeepsTheList()
    {
        auto* host = new HostHarness;
        host->declare(kPackage);
        host->op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QVERIFY(host->waitFor(START_WORKING));
        QVERIFY(host->feedUntilAccepted(kPackage));
        QPointer<QWidget> view = host->view;
        delete host->fixture.object(); // interrupts the capture and waits for it
        QVERIFY(view);
        // What was captured is written, not lost.
        QCOMPARE(recordFiles(), QStringList({QStringLiteral("Notes操作录制.config"), QStringLiteral("Notes操作录制.record")}));
        delete host;
    }
};

TARVIK_TEST_MAIN(TestRecordingRuns)
#include "tst_recordingruns.moc"
