// Recordings per package, driven as a host drives them: RECORD_EVENT, the bar from GET_RECORDBAR,
// WATCH_EVENT, pause and resume on the bar, STOP_RUNNING.
#include "hostharness.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtWidgets/QFrame>

#include <chrono>
#include <thread>

namespace {
// Runs recordings of one or two packages and checks the events the host window gets, the running
// type and the files left behind. RECORD_EVENT starts a capture, START_WORKING announces it,
// WATCH_EVENT feeds it, and STOP_RUNNING or the bar's StopBtn ends it. The end arrives as
// STOP_RECORDING if steps were captured and as EMPTY_RECORD if not. STOP_RUNNING carries no
// package, so tests call declare() to say which one is meant. The number given to waitFor() counts
// events of that type since the host was made, not since the last wait.
const QString kPackage = QStringLiteral("com.example.notes");

QStringList recordFiles()
{
    // Sorted by name, so that tests can compare with a fixed list: the .config comes before its
    // .record.
    return QDir(TestEnv::recordDirectory()).entryList(QDir::Files, QDir::Name);
}

// Waits without looking at the GUI thread's events, as a host busy elsewhere would, until the
// capture thread has written that many descriptions (after reporting its end); at most 10 s.
bool waitForDescriptions(int count)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (QDir(TestEnv::recordDirectory()).entryList({QStringLiteral("*.config")}, QDir::Files).size() < count) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
        // Sleeping does not run the event loop, as QTest::qWait() would, so whatever the capture
        // thread posts to this thread stays queued until the caller lets it through.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}
} // namespace

class TestRecordingRuns : public QObject
{
    Q_OBJECT
private slots:
    // The counter is shared by all tests of the class, so a test that uses it compares with a
    // count taken just before.
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void recordingEndToEnd()
    {
        HostHarness host;
        host.view->show();
        host.declare(kPackage, 7);
        QCOMPARE(host.runningType(), int(TYPE_NONE));

        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        // A QPointer, because the bar is deleted during the test and the check near the end waits
        // for it to become null.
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
        // Pause and resume take effect some time after the click, so the next input waits until
        // the type has changed back.
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_RECORDING), 5000);
        host.op(WATCH_EVENT, {kPackage, 3, 53, 2, 0});

        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_RECORDING));
        const HostEvent stop = host.window.events.last();
        QCOMPARE(stop.type, int(STOP_RECORDING));
        QCOMPARE(stop.packageName, kPackage);
        QCOMPARE(stop.tarvikId, 7);
        // The full list, not just its last entry: pausing and resuming in between sent the host no
        // event of their own.
        QCOMPARE(host.window.types(), QList<int>({START_WORKING, STOP_RECORDING}));

        const QString config = TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.config");
        QCOMPARE(recordFiles(),
                 QStringList({QStringLiteral("Notes操作录制.config"), QStringLiteral("Notes操作录制.record")}));
        // Three steps of 16 bytes, 48 in all: the one accepted by feedUntilAccepted() and the two
        // WATCH_EVENTs, one before the pause and one after the resume.
        QCOMPARE(QFileInfo(TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.record")).size(), qint64(3 * 16));

        // The bar goes with its thread, and the list shows the new record.
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
        // An entry's object name is package, description path and id joined by "#", here ending in
        // "Notes操作录制.config#7".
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
            // The end of the last run leaves the declared package empty, as recordingEndToEnd
            // checks, so each round declares it again before STOP_RUNNING.
            host.declare(kPackage);
            host.op(STOP_RUNNING);
            QVERIFY(host.waitFor(STOP_RECORDING, i + 1));
        }
        const QString dir = TestEnv::recordDirectory();
        QFrame* older = nullptr;
        QFrame* newer = nullptr;
        // The search and the assignment are inside the retried expression, so each try looks again
        // and the pointer keeps the entry that was found.
        QTRY_VERIFY_WITH_TIMEOUT(
            (older = host.view->findChild<QFrame*>(kPackage + "#" + dir + "Notes操作录制.config#7")), 5000);
        // The second recording has the same title, so its files get "(1)" before the extension and
        // the first pair is not overwritten.
        QTRY_VERIFY_WITH_TIMEOUT(
            (newer = host.view->findChild<QFrame*>(kPackage + "#" + dir + "Notes操作录制(1).config#7")), 5000);
        // Both positions are mapped to the view, since y values relative to different parents
        // could not be compared. A smaller y is higher up. It is retried because the layout may
        // settle only after the entry exists.
        QTRY_VERIFY_WITH_TIMEOUT(newer->mapTo(host.view, QPoint()).y() < older->mapTo(host.view, QPoint()).y(), 5000);
    }

    void emptyRecordingLeavesNoFileAndReleasesThePackage()
    {
        HostHarness host;
        host.declare(kPackage);
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QVERIFY(host.waitFor(START_WORKING));
        // Nothing was fed between start and stop, which makes this end an EMPTY_RECORD.
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD));
        QCOMPARE(host.window.types(), QList<int>({START_WORKING, EMPTY_RECORD}));
        QCOMPARE(host.window.events.last().packageName, kPackage);
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);
        QVERIFY(recordFiles().isEmpty());

        // The package is free again.
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        // The count of 2 includes the first run's START_WORKING; waiting for 1 would return at
        // once and prove nothing.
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
        // Set before the repeated command, as the message is printed while it runs. The test fails
        // if the message does not appear.
        QTest::ignoreMessage(QtDebugMsg, "A work instance running already!");
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QCOMPARE(host.bar(1, kPackage), bar);
        QVERIFY(host.waitFor(START_WORKING));
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD));
        // Read after the run has ended, so a second capture, had one been started, would have had
        // the time to announce itself.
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
        // Only the game gets input. The two ends can thus be told apart: the game's is
        // STOP_RECORDING, while that of the notes capture, which has no steps, can only be
        // EMPTY_RECORD.
        QVERIFY(host.feedUntilAccepted(other));

        host.declare(other);
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(STOP_RECORDING));
        QCOMPARE(host.window.events.last().packageName, other);
        QVERIFY(!host.window.types().contains(EMPTY_RECORD)); // the other capture still runs

        // The remaining capture is stopped from its bar.
        QVERIFY(HostHarness::click(notesBar, "StopBtn"));
        QVERIFY(host.waitFor(EMPTY_RECORD));
        QCOMPARE(host.window.events.last().packageName, kPackage);
    }

    // The host asks for the bar again after the capture has reported its end but before the
    // manager has handled that end (the GUI thread busy meanwhile). The ending capture's bar goes
    // with its thread; the host gets another one, which lives on and is the bar the next
    // recording of the package shows.
    void barAskedForBeforeTheEndIsHandledLivesOn_data()
    {
        // The value selects how the capture is stopped in the test below; "paused bar" pauses
        // first and then takes the same click on StopBtn as "bar".
        QTest::addColumn<QString>("end");
        QTest::newRow("STOP_RUNNING") << "STOP_RUNNING";
        QTest::newRow("stop clicked on the bar") << "bar";
        QTest::newRow("stop clicked on the paused bar") << "paused bar";
    }

    void barAskedForBeforeTheEndIsHandledLivesOn()
    {
        QFETCH(QString, end);
        HostHarness host;
        QPointer<QWidget> bar;
        // The rounds are chained: the bar handed out at the end of one is the bar the next
        // recording must use, so each round also proves that the previous one's bar is still in
        // service.
        for (int attempt = 0; attempt < 3; ++attempt) {
            host.declare(kPackage);
            QVERIFY(host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")}).toBool());
            if (attempt > 0)
                QCOMPARE(host.bar(1, kPackage), bar.data());
            bar = host.bar(1, kPackage);
            QVERIFY(host.waitFor(START_WORKING, attempt + 1));
            QTRY_VERIFY_WITH_TIMEOUT(bar && bar->isVisible(), 10000);
            QVERIFY(host.feedUntilAccepted(kPackage));
            if (end == QLatin1String("STOP_RUNNING")) {
                host.op(STOP_RUNNING);
            } else {
                if (end == QLatin1String("paused bar")) {
                    QVERIFY(HostHarness::click(bar, "PauseBtn"));
                    QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PAUSED), 5000);
                }
                QVERIFY(HostHarness::click(bar, "StopBtn"));
                QCoreApplication::sendPostedEvents(); // hands the stop to the capture thread
            }
            // The directory is reset per data row, not per round, so descriptions add up: round 2
            // waits for the third .config.
            QVERIFY(waitForDescriptions(attempt + 1));

            // The capture has reported its end; nothing of it is handled yet.
            QPointer<QWidget> next = host.bar(1, kPackage);
            QVERIFY(next);
            QVERIFY(next != bar);
            QVERIFY(!next->isVisible());
            QCOMPARE(next->objectName(), QStringLiteral("RecordBar:") + kPackage);
            // Waiting runs the event loop, and only now is the end handled. The old bar has to go
            // and the new one has to survive the same cleanup, although both belong to one package
            // and have the same object name.
            QVERIFY(host.waitFor(STOP_RECORDING, attempt + 1));
            QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
            QVERIFY2(next, qPrintable(QStringLiteral("try %1: the bar handed out was deleted").arg(attempt)));
            QCOMPARE(host.bar(1, kPackage), next.data());
            QCOMPARE(host.runningType(), int(TYPE_NONE));
            bar = next;
        }
    }

    // Two packages record at once: when the first ends, the running type follows the capture
    // still going, paused or not, and STOP_RUNNING stops that one.
    void runningTypeFollowsTheRecordingStillGoing_data()
    {
        // The expected type is that of the second capture after the first has ended, so it is
        // TYPE_PAUSED only in the row that pauses the second. The last row declares the survivor,
        // so there the capture that ends is not the declared one.
        QTest::addColumn<QString>("declared");
        QTest::addColumn<bool>("stopFirstOnItsBar");
        QTest::addColumn<bool>("pauseFirst");
        QTest::addColumn<bool>("pauseSecond");
        QTest::addColumn<int>("runningType");
        QTest::newRow("first stopped by STOP_RUNNING, second records")
            << "first" << false << false << false << int(TYPE_RECORDING);
        QTest::newRow("first stopped by STOP_RUNNING, second paused")
            << "first" << false << false << true << int(TYPE_PAUSED);
        QTest::newRow("first stopped on its bar, second records")
            << "first" << true << false << false << int(TYPE_RECORDING);
        QTest::newRow("first stopped while paused, second records")
            << "first" << true << true << false << int(TYPE_RECORDING);
        QTest::newRow("second declared, first stopped on its bar")
            << "second" << true << false << false << int(TYPE_RECORDING);
    }

    void runningTypeFollowsTheRecordingStillGoing()
    {
        QFETCH(QString, declared);
        QFETCH(bool, stopFirstOnItsBar);
        QFETCH(bool, pauseFirst);
        QFETCH(bool, pauseSecond);
        QFETCH(int, runningType);
        // "First" and "second" give the order of ending, not of starting: the notes capture is
        // started first and outlives the game's.
        const QString first = QStringLiteral("com.example.game");
        const QString second = kPackage;
        HostHarness host;
        host.op(RECORD_EVENT, {second, 8, 720, 1280, QStringLiteral("Notes")});
        QPointer<QWidget> secondBar = host.bar(1, second);
        QVERIFY(host.waitFor(START_WORKING));
        QTRY_VERIFY_WITH_TIMEOUT(secondBar && secondBar->isVisible(), 10000);
        // Paused while it is the only capture, so the type read here can come from no other.
        if (pauseSecond) {
            QVERIFY(HostHarness::click(secondBar, "PauseBtn"));
            QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PAUSED), 5000);
        }

        host.op(RECORD_EVENT, {first, 7, 720, 1280, QStringLiteral("Game")});
        QPointer<QWidget> firstBar = host.bar(1, first);
        QVERIFY(host.waitFor(START_WORKING, 2));
        QTRY_VERIFY_WITH_TIMEOUT(firstBar && firstBar->isVisible(), 10000);
        host.declare(declared == QLatin1String("first") ? first : second);
        // The row that pauses the first leaves the second recording, so TYPE_PAUSED here shows
        // that the click on the first bar has taken effect.
        if (pauseFirst) {
            QVERIFY(HostHarness::click(firstBar, "PauseBtn"));
            QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_PAUSED), 5000);
        }
        if (stopFirstOnItsBar)
            QVERIFY(HostHarness::click(firstBar, "StopBtn"));
        else
            host.op(STOP_RUNNING);
        // No input is fed in this test, so both captures end with EMPTY_RECORD: the first is
        // awaited here, the second as number 2 below.
        QVERIFY(host.waitFor(EMPTY_RECORD));
        QCOMPARE(host.window.events.last().packageName, first);
        QTRY_VERIFY_WITH_TIMEOUT(firstBar.isNull(), 10000);

        QCOMPARE(host.runningType(), runningType);
        const QVariantList runs = host.op(GET_RUNS).toList();
        QCOMPARE(runs.size(), 1);
        // A recording's key in GET_RUNS is its package name.
        QCOMPARE(runs.first().toMap().value(QStringLiteral("key")).toString(), second);
        QVERIFY(secondBar && secondBar->isVisible());

        // Sent without another declare(), even in the rows that declared the first package: the
        // stop has to reach the capture that is left.
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD, 2));
        QCOMPARE(host.window.events.last().packageName, second);
        QTRY_VERIFY_WITH_TIMEOUT(secondBar.isNull(), 10000);
        QCOMPARE(host.runningType(), int(TYPE_NONE));
        QCOMPARE(host.op(GET_RECORD_PACKAGENAME).toString(), QString());
    }

    void watchEventForAPackageThatIsNotRecording()
    {
        HostHarness host;
        const int before = RefusalCounter::count();
        QVERIFY(!host.op(WATCH_EVENT, {kPackage, 1, 2, 3, 4}).isValid());
        // The command is turned down with an invalid QVariant and exactly one refusal, and it
        // starts no capture.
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
        // RECORD_EVENT for a package still running is ignored, so the next run has to wait until
        // this one is fully over.
        QTRY_COMPARE_WITH_TIMEOUT(host.runningType(), int(TYPE_NONE), 5000);

        host.declare(kPackage);
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        // Compared without a retry: the type has to be right as soon as RECORD_EVENT returns, with
        // nothing left of the earlier pause.
        QCOMPARE(host.runningType(), int(TYPE_RECORDING));
        host.op(STOP_RUNNING);
        QVERIFY(host.waitFor(EMPTY_RECORD, 2));
    }

    // A host feeds input as soon as RECORD_EVENT returns, before START_WORKING: none is lost.
    void inputRightAfterRecordEventIsKept()
    {
        const QString stepFile = TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.record");
        // Whether input comes before the capture is ready depends on thread timing, so the test is
        // repeated with a new host each time.
        for (int attempt = 0; attempt < 30; ++attempt) {
            // Without this, the second round's files would get a "(1)" in their names and stepFile
            // would still show the first round's steps.
            QVERIFY(TestEnv::resetRecordDirectory());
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
            // Each WATCH_EVENT carried its index as third event value, stored as a little-endian
            // 32-bit number 4 bytes into its 16-byte step. For i = 2 it is read at offset 36 and
            // has to be 2, so the order is checked as well as the number of steps.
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
        // One step is needed, since an empty recording leaves no files and the check below would
        // have nothing to find.
        QVERIFY(host->feedUntilAccepted(kPackage));
        QPointer<QWidget> view = host->view;
        // Deletes the plugin object alone. The harness and its list stay, and the QPointer would
        // turn null if the list went with the plugin.
        delete host->fixture.object(); // interrupts the capture and waits for it
        QVERIFY(view);
        // What was captured is written, not lost.
        QCOMPARE(recordFiles(),
                 QStringList({QStringLiteral("Notes操作录制.config"), QStringLiteral("Notes操作录制.record")}));
        delete host;
    }
};

TARVIK_TEST_MAIN(TestRecordingRuns)
#include "tst_recordingruns.moc"
