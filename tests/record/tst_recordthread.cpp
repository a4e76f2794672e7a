// The capture thread as its owners see it: the record file pair it leaves, the events the host
// main window receives and the signals, in their order.
#include "recordfixture.h"
#include "filesizelimit.h"
#include "record/recordfiles.h"
#include "record/recordthread.h"
#include "hostwindow.h"
#include "testenv.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>
#include <QtTest/QtTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using Step = RecordThread::_STEP_INPUT_EVENT;

namespace {

// The debug line logged for an event that is not accepted. Tests announce it through
// QTest::ignoreMessage, which fails the test when the line never comes, so each announcement also
// proves that an event was dropped.
const char* const notReady = "Sorry, You can't record right now until you are ready.";
const QString package = QStringLiteral("com.example.notes");
const int tarvikId = 7;

// Types outside the three named ones come back as their number, so an unforeseen host event still
// shows up in a compared timeline instead of disappearing from it.
QString eventName(int type)
{
    switch (type) {
    case START_WORKING:
        return QStringLiteral("START_WORKING");
    case EMPTY_RECORD:
        return QStringLiteral("EMPTY_RECORD");
    case STOP_RECORDING:
        return QStringLiteral("STOP_RECORDING");
    default:
        return QString::number(type);
    }
}

// The host main window, also keeping the thread's signals in the one order of delivery.
class Timeline : public HostWindow
{
public:
    // Host events are added by event() and signals by the lambdas in Capture. Both run in the
    // window's thread, so the list needs no lock, but it grows only while that thread's event loop
    // runs.
    QStringList entries;

protected:
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        // Both bounds belong to the host's range. Qt's own events, such as the calls behind queued
        // connections, fall outside it and leave no entry, yet they still go on to the base class,
        // without which the queued lambdas would not run.
        if (type >= APPLY_RECORD_SETTING && type <= JSON_PARSE_ERROR)
            entries << eventName(type);
        return HostWindow::event(e);
    }
};

// One capture thread with its host window and, unless asked otherwise, a clock the test sets.
struct Capture {
    // The window and the clock are declared before the thread because members are destroyed in
    // reverse order: the thread goes first, while the window it posts to and the clock it reads
    // still exist.
    Timeline window;
    // In milliseconds, while steps are stamped in microseconds: 1000 here becomes a stepId of
    // 1000000. It is atomic so that the test can move it while another thread reads it.
    std::atomic<qint64> clock{0};
    // Filled by the queued sigFileWritten handler, so it stays empty until the event loop has
    // delivered that signal. Reading it after "finished" is in order, because that entry is queued
    // later.
    QString writtenDescription;
    RecordThread thread;

    // Sets everything but the file path. Tests call setFilePath themselves, since the path, its
    // absence and the files already present are what several of them vary.
    explicit Capture(bool testClock = true, bool withWindow = true)
    {
        thread.setPackageName(package);
        thread.setAppName(QStringLiteral("Notes"));
        thread.setTarvikId(tarvikId);
        thread.setResolution(720, 1280);
        if (withWindow)
            thread.setMainUI(&window);
        // The function reads the member at each call, so a test moves time just by assigning to
        // clock. Without it the thread keeps its real clock.
        if (testClock)
            thread.setClockForTesting([this] { return clock.load(); });
        // Queued connections put the signals into the same event queue as the events posted to the
        // window. Posted events of equal priority arrive in posting order, so entries shows the
        // order in which the thread reported, which a direct connection would not.
        QObject::connect(
            &thread, &RecordThread::sigThreadEnd, &window,
            [this](const QString& p) { window.entries << QStringLiteral("sigThreadEnd:") + p; }, Qt::QueuedConnection);
        QObject::connect(
            &thread, &RecordThread::sigFileWritten, &window,
            [this](const QString& f) {
                window.entries << QStringLiteral("sigFileWritten");
                writtenDescription = f;
            },
            Qt::QueuedConnection);
        // Each run ends with this entry, after its other reports, so waiting for it means the rest
        // of the timeline has been delivered too.
        QObject::connect(
            &thread, &QThread::finished, &window, [this] { window.entries << QStringLiteral("finished"); },
            Qt::QueuedConnection);
    }

    // Waits until the entry has occurred at least count times in all, not count times from now on.
    // A caller on its second run has to add the earlier occurrences itself. False after 60
    // seconds.
    bool waitFor(const QString& entry, int count = 1)
    {
        // qWaitFor processes events while it waits. A plain sleep would never succeed, since
        // entries changes only through delivered events.
        return QTest::qWaitFor([&] { return window.entries.count(entry) >= count; }, 60000);
    }

    // Started means accepting events: the thread posts START_WORKING once it does.
    bool start()
    {
        // Both counts are taken before the start, so entries left by an earlier run of the same
        // object cannot pass for this one's.
        const int runs = window.entries.count(QStringLiteral("finished"));
        const int starts = window.entries.count(QStringLiteral("START_WORKING"));
        thread.start();
        // The wait also ends when the thread finishes without having accepted events, which saves
        // the full timeout in that case. The condition after the wait then turns such a run into
        // false.
        return QTest::qWaitFor(
                   [&] {
                       return window.entries.count(QStringLiteral("START_WORKING")) > starts
                           || window.entries.count(QStringLiteral("finished")) > runs;
                   },
                   60000)
            && window.entries.count(QStringLiteral("START_WORKING")) > starts;
    }

    // For a capture that is still running: it waits for one more "finished" than has been
    // delivered so far, so after an end that was already delivered it would wait out the timeout
    // and return false.
    bool stop()
    {
        const int runs = window.entries.count(QStringLiteral("finished"));
        thread.stopRecord();
        return waitFor(QStringLiteral("finished"), runs + 1);
    }
};

// Reads the file as raw structs in the machine's own byte order. The division drops a trailing
// part of a step, so 4100 bytes would give 256 steps. A file that cannot be opened looks the same
// as an empty one.
QVector<Step> readSteps(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QVector<Step> steps(bytes.size() / int(sizeof(Step)));
    // Copying avoids reading Step fields through a byte pointer, which need not have the alignment
    // the struct wants.
    std::memcpy(steps.data(), bytes.constData(), size_t(steps.size()) * sizeof(Step));
    return steps;
}

// Gives an empty object for an unreadable file as well as for invalid JSON. A missing number then
// reads as 0 and a missing string as empty, so the callers' comparisons fail without a separate
// check.
QJsonObject readDescription(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}


QStringList recordDirectoryEntries()
{
    // Hidden is needed to see the sidecar, whose name begins with a dot; without it a leftover one
    // would go unnoticed. Sorting by name lets callers compare against a fixed list.
    return QDir(TestEnv::recordDirectory())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// An empty file at path; false when it cannot be made.
[[nodiscard]] bool touch(const QString& path)
{
    // WriteOnly creates the file or empties an existing one, but it does not create missing
    // directories. The destructor closes it.
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}


} // namespace

// Each slot is one test, and a slot with the suffix _data supplies the rows for the test of the
// same name. Most tests build a Capture, drive it by hand and then compare files and timeline.
class TestRecordThread : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again before every data row, so the names
    // a capture picks never depend on files from an earlier row.
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void stepLayout()
    {
        // Little-endian fields in order: 0300 is type 3, 3900 is code 57, FFFFFFFF is value -1,
        // 40420F00 is 0x000F4240 or 1000000, and 01000000 is event type 1. Together they are 16
        // bytes, so padding or a reordered field would fail here.
        const QByteArray bytes = QByteArray::fromHex("03003900FFFFFFFF40420F0001000000");
        Step step;
        QCOMPARE(int(sizeof step), bytes.size());
        std::memcpy(&step, bytes.constData(), sizeof step);
        QCOMPARE(int(step.type), 3);
        QCOMPARE(int(step.code), 57);
        QCOMPARE(int32_t(step.value), -1);
        QCOMPARE(step.stepId, 1000000u);
        QCOMPARE(step.eventType, 1u);
    }

    // The rows differ in their input but share one expected result. 65539 is 65536 + 3 and the
    // large code is 65536 + 57, so keeping the low 16 bits leaves 3 and 57 again.
    void captureWritesStepBytes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("eventType");

        QTest::newRow("one second, value -1") << 3 << 57 << -1 << 1;
        QTest::newRow("type 65,539 keeps its low 16 bits") << 65539 << 57 << -1 << 1;
        QTest::newRow("code above 16 bits keeps its low 16 bits") << 3 << 65536 + 57 << -1 << 1;
    }

    void captureWritesStepBytes()
    {
        QFETCH(int, type);
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(int, eventType);

        Capture capture;
        capture.thread.setFilePath(TestEnv::recordDirectory());
        QVERIFY(capture.start());
        // The capture began at clock 0, so this is one second into it and accounts for the bytes
        // 40420F00 in the expected step.
        capture.clock = 1000;
        capture.thread.pollingEvent(type, code, value, eventType);
        QVERIFY(capture.stop());
        QCOMPARE(readFile(capture.thread.recordingPath()), QByteArray::fromHex("03003900FFFFFFFF40420F0001000000"));
    }

    void descriptionAsFirstWritten()
    {
        Capture capture;
        capture.thread.setFilePath(TestEnv::recordDirectory());
        QVERIFY(capture.start());
        capture.clock = 100;
        capture.thread.pollingEvent(1, 2, 3, 4);
        // Moves time on after the last event. The duration below is 2500000, so it runs up to the
        // stop and not to the last step at 100 ms.
        capture.clock = 2500;
        // A second of slack on either side keeps the check on the written time from failing at the
        // edges.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(capture.stop());
        const QDateTime after = QDateTime::currentDateTime().addSecs(1);

        const QString stepPath = TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.record");
        const QString descriptionPath = TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.config");
        QCOMPARE(capture.writtenDescription, descriptionPath);
        const QByteArray bytes = readFile(descriptionPath);
        const QJsonObject o = QJsonDocument::fromJson(bytes).object();
        // Parsing and writing again must give identical bytes, which holds only for compact JSON
        // with no added spaces or line breaks.
        QCOMPARE(bytes, QJsonDocument(o).toJson(QJsonDocument::Compact));

        // Comparing the whole key set catches an additional key as well as a lost one. Both lists
        // are sorted, so their order plays no part.
        QStringList keys = o.keys();
        keys.sort();
        QStringList expectedKeys{"dateTime", "duration",    "fileName",    "height", "hours",    "manualStop", "minute",
                                 "name",     "packageName", "repeatTimes", "second", "tarvikId", "width"};
        expectedKeys.sort();
        QCOMPARE(keys, expectedKeys);

        QCOMPARE(o.value(keyFileName), QJsonValue(stepPath));
        QCOMPARE(o.value(keyWidth), QJsonValue(720));
        QCOMPARE(o.value(keyHeight), QJsonValue(1280));
        QCOMPARE(o.value(keyName), QJsonValue(QStringLiteral("Notes")));
        QCOMPARE(o.value(keyPackageName), QJsonValue(package));
        QCOMPARE(o.value(keyTarvikId), QJsonValue(tarvikId));
        QCOMPARE(o.value(keyDuration), QJsonValue(2500000));
        QCOMPARE(o.value(keyRepeatTimes), QJsonValue(1));
        QCOMPARE(o.value(keyManualStops), QJsonValue(false));
        // These three, like the repeat count and the manual stop flag, are starting values: the
        // capture lasted 2.5 seconds, yet second is 1.
        QCOMPARE(o.value(keyHours), QJsonValue(0));
        QCOMPARE(o.value(keyMinute), QJsonValue(0));
        QCOMPARE(o.value(keySecond), QJsonValue(1));

        const QString dateTime = o.value(keyDataTime).toString();
        const QDateTime written = QDateTime::fromString(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        QVERIFY2(written.isValid(), qPrintable(dateTime));
        // The stored text has whole seconds only, so the milliseconds are taken off the lower
        // bound first. With a bound of 12:00:05.700, a time written as 12:00:05 still counts as in
        // range.
        QVERIFY(written >= before.addMSecs(-before.time().msec()) && written <= after);
    }

    // Each script line is a clock value in milliseconds and an action; stepIds and duration are in
    // microseconds. In the first row the second event comes at 2000 with 500 ms of pause behind
    // it, so 1500000; the stop at 2500 gives 2000000.
    void stampingWithPauses_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QList<qint64>>("stepIds");
        QTest::addColumn<qint64>("duration");

        QTest::newRow("paused from 1.0 to 1.5 s")
            << QStringList{"500 event", "1000 pause", "1500 resume", "2000 event", "2500 stop"}
            << QList<qint64>{500000, 1500000} << qint64(2000000);
        QTest::newRow("events while paused are dropped")
            << QStringList{"500 event", "1000 pause", "1200 dropped", "1500 resume", "2000 event", "2500 stop"}
            << QList<qint64>{500000, 1500000} << qint64(2000000);
        // The pauses last 500 and 1000 ms, together 1500. The event at 3500 is therefore stamped
        // 2000 ms, and the stop at 4000 gives a duration of 2500 ms.
        QTest::newRow("pauses add up") << QStringList{"1000 pause",  "1500 resume", "2000 pause",
                                                      "3000 resume", "3500 event",  "4000 stop"}
                                       << QList<qint64>{2000000} << qint64(2500000);
        QTest::newRow("resume without a pause changes nothing")
            << QStringList{"200 resume", "500 event", "1000 stop"} << QList<qint64>{500000} << qint64(1000000);
        // An open pause counts up to the stop: 3000 less the 2000 ms since the pause began leaves
        // 1000 ms.
        QTest::newRow("stopped while paused leaves the pause out")
            << QStringList{"500 event", "1000 pause", "3000 stop"} << QList<qint64>{500000} << qint64(1000000);
        // Equal stamps are allowed. Steps are not merged or moved apart, so their order in the
        // file is what keeps them in sequence.
        QTest::newRow("several events in one millisecond") << QStringList{"7 event", "7 event", "8 event", "9 stop"}
                                                           << QList<qint64>{7000, 7000, 8000} << qint64(9000);
    }

    void stampingWithPauses()
    {
        QFETCH(QStringList, script);
        QFETCH(QList<qint64>, stepIds);
        QFETCH(qint64, duration);

        Capture capture;
        capture.thread.setFilePath(TestEnv::recordDirectory());
        QVERIFY(capture.start());
        for (const QString& line : script) {
            const QStringList parts = line.split(QLatin1Char(' '));
            // The time has to be set before the action, because the events, pauses and stops take
            // the clock as it stands when they are called.
            capture.clock = parts.at(0).toLongLong();
            const QString action = parts.at(1);
            if (action == QLatin1String("event")) {
                capture.thread.pollingEvent(1, 2, 3, 4);
            } else if (action == QLatin1String("dropped")) {
                // The announcement covers one message, so it is repeated for each dropped event.
                QTest::ignoreMessage(QtDebugMsg, notReady);
                capture.thread.pollingEvent(1, 2, 3, 4);
            } else if (action == QLatin1String("pause")) {
                capture.thread.pauseRecord(true);
            } else if (action == QLatin1String("resume")) {
                capture.thread.pauseRecord(false);
            } else if (action == QLatin1String("stop")) {
                QVERIFY(capture.stop());
            }
        }

        QList<qint64> written;
        for (const Step& step : readSteps(capture.thread.recordingPath()))
            written << qint64(step.stepId);
        QCOMPARE(written, stepIds);
        // The description holds the duration as a signed 32-bit number. Going through uint32_t
        // brings values above 2147483647 back to what was measured.
        QCOMPARE(qint64(uint32_t(readDescription(capture.writtenDescription).value(keyDuration).toInt())), duration);
    }

    // The real clock: the spacing of two stamps equals the time between the calls minus the pause.
    void stampingFollowsTheClock()
    {
        Capture capture(false);
        capture.thread.setFilePath(TestEnv::recordDirectory());
        QVERIFY(capture.start());

        QElapsedTimer timer;
        timer.start();
        // The timer is read after the first event, around the pause, and before the second event.
        // Nominally the events are 350 ms apart with 150 ms paused, so about 200 ms should
        // separate the stamps. The real waits may be longer, which is why the measured times are
        // used.
        capture.thread.pollingEvent(1, 0, 0, 0);
        const qint64 first = timer.elapsed();
        QTest::qWait(100);
        const qint64 pauseStart = timer.elapsed();
        capture.thread.pauseRecord(true);
        QTest::qWait(150);
        capture.thread.pauseRecord(false);
        const qint64 pauseEnd = timer.elapsed();
        QTest::qWait(100);
        const qint64 second = timer.elapsed();
        capture.thread.pollingEvent(2, 0, 0, 0);
        QVERIFY(capture.stop());

        const QVector<Step> steps = readSteps(capture.thread.recordingPath());
        QCOMPARE(steps.size(), 2);
        // Stamps are whole milliseconds expressed in microseconds, so both must divide by 1000.
        QVERIFY(steps.at(0).stepId % 1000 == 0 && steps.at(1).stepId % 1000 == 0);
        const qint64 spacingMs = qint64(steps.at(1).stepId - steps.at(0).stepId) / 1000;
        const qint64 expectedMs = (second - first) - (pauseEnd - pauseStart);
        // The 20 ms allow for the time that passes between a timer reading and the neighbouring
        // call.
        QVERIFY2(qAbs(spacingMs - expectedMs) <= 20,
                 qPrintable(QStringLiteral("spacing %1 ms, expected about %2 ms").arg(spacingMs).arg(expectedMs)));
    }

    void eventsOutsideTheCaptureAreDropped()
    {
        Capture capture;
        capture.thread.setFilePath(TestEnv::recordDirectory());
        // One event before the start and one after the end, both with the value 9. The single step
        // of type 1 found afterwards shows that neither was written nor kept for later.
        QTest::ignoreMessage(QtDebugMsg, notReady);
        capture.thread.pollingEvent(9, 9, 9, 9);
        QVERIFY(capture.start());
        capture.clock = 10;
        capture.thread.pollingEvent(1, 2, 3, 4);
        QVERIFY(capture.stop());
        QTest::ignoreMessage(QtDebugMsg, notReady);
        capture.thread.pollingEvent(9, 9, 9, 9);

        const QVector<Step> steps = readSteps(capture.thread.recordingPath());
        QCOMPARE(steps.size(), 1);
        QCOMPARE(int(steps.at(0).type), 1);
        QCOMPARE(steps.at(0).stepId, 10000u);
    }

    // Each row gives a scenario name that reports() acts on, the complete timeline in order, the
    // one debug line to expect, empty for none, and everything left in the directory, hidden files
    // included.
    void reports_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QStringList>("timeline");
        QTest::addColumn<QString>("logLine");
        QTest::addColumn<QStringList>("leftInDirectory");

        const QString end = QStringLiteral("sigThreadEnd:") + package;
        const QStringList written{"Notes操作录制.config", "Notes操作录制.record"};
        QTest::newRow("with steps") << "steps"
                                    << QStringList{"START_WORKING", end, "STOP_RECORDING", "sigFileWritten", "finished"}
                                    << QString() << written;
        QTest::newRow("interrupted through a QThread pointer")
            << "qthread" << QStringList{"START_WORKING", end, "STOP_RECORDING", "sigFileWritten", "finished"}
            << QString() << written;
        // Signals still arrive, since they are connected to the window separately. With no main
        // window set, the host events are absent, and no events are fed, so no files remain.
        QTest::newRow("without a main window")
            << "nowindow" << QStringList{end, "finished"} << QString() << QStringList();
        QTest::newRow("without steps") << "empty" << QStringList{"START_WORKING", end, "EMPTY_RECORD", "finished"}
                                       << QString() << QStringList();
        // There is no START_WORKING here or in the next row: without a usable directory the
        // capture never begins accepting events and reports an empty record.
        QTest::newRow("no directory given")
            << "nopath" << QStringList{end, "EMPTY_RECORD", "finished"} << "File not exists!" << QStringList();
        QTest::newRow("a file where the directory should be")
            << "blocked" << QStringList{end, "EMPTY_RECORD", "finished"} << "File not exists!"
            << QStringList{"blocker"};
        // The capture ends by itself and keeps the whole steps that reached the file.
        QTest::newRow("disk fills while steps are written")
            << "stepsfail" << QStringList{"START_WORKING", end, "STOP_RECORDING", "sigFileWritten", "finished"}
            << "File write failed when save record" << written;
        // The steps stay with their sidecar for the next list scan to make a record of them.
        QTest::newRow("description cannot be written")
            << "descriptionfail" << QStringList{"START_WORKING", end, "STOP_RECORDING", "finished"}
            << "File open failed when save record"
            << QStringList{".Notes操作录制.capture", "Notes操作录制.config", "Notes操作录制.record"};
    }

    void reports()
    {
        QFETCH(QString, scenario);
        QFETCH(QStringList, timeline);
        QFETCH(QString, logLine);
        QFETCH(QStringList, leftInDirectory);

        // The Timeline object exists in every scenario; this flag only decides whether the thread
        // is told about it.
        Capture capture(true, scenario != QLatin1String("nowindow"));
        if (scenario == QLatin1String("blocked")) {
            QVERIFY(touch(TestEnv::recordDirectory() + QStringLiteral("blocker")));
            // A directory cannot be created beneath a plain file, so this path stays unusable
            // whatever the permissions are.
            capture.thread.setFilePath(TestEnv::recordDirectory() + QStringLiteral("blocker/records/"));
        } else if (scenario != QLatin1String("nopath")) {
            capture.thread.setFilePath(TestEnv::recordDirectory());
        }
        if (!logLine.isEmpty())
            QTest::ignoreMessage(QtDebugMsg, qPrintable(logLine));

        QScopedPointer<FileSizeLimit> limit;
        // 4100 bytes is 256 whole steps and 4 bytes of the next, so the limit falls inside a step.
        // The size check further down then holds only if no part of that step is left behind.
        if (scenario == QLatin1String("stepsfail"))
            limit.reset(new FileSizeLimit(256 * 16 + 4));
        capture.thread.start();
        // Events are fed only where the row expects the thread to accept them. Elsewhere there is
        // no START_WORKING to wait for, and feeding would log a message that the row does not
        // expect.
        if (timeline.first() == QLatin1String("START_WORKING")) {
            QVERIFY(capture.waitFor(QStringLiteral("START_WORKING")));
            // 1000 steps are 16000 bytes, well past the limit of 4100.
            const int events = scenario == QLatin1String("stepsfail") ? 1000
                                                                      : (scenario == QLatin1String("empty") ? 0 : 1);
            for (int i = 0; i < events; ++i)
                capture.thread.pollingEvent(1, 2, 3, 4);
            // A directory with the description's name makes that file impossible to open for
            // writing. It is made after START_WORKING, once the capture has its path, and appears
            // as the .config entry in the expected listing.
            if (scenario == QLatin1String("descriptionfail"))
                QVERIFY(QDir().mkpath(RecordFiles::descriptionOf(capture.thread.recordingPath())));
        }

        if (scenario == QLatin1String("stepsfail")) {
            QVERIFY(capture.waitFor(QStringLiteral("finished")));
            // Lifted before the checks so that it cannot affect any file written later.
            limit.reset();
            QCOMPARE(QFileInfo(capture.thread.recordingPath()).size(), qint64(256 * 16));
        } else if (scenario == QLatin1String("qthread")) {
            // requestInterruption is not virtual, so the call through the base class sets nothing
            // but QThread's own flag. The capture has to notice that flag without a stopRecord().
            static_cast<QThread&>(capture.thread).requestInterruption();
            QVERIFY(capture.waitFor(QStringLiteral("finished")));
        } else {
            capture.thread.stopRecord();
            // Waiting for a first "finished" also suits the rows where the thread ends by itself,
            // perhaps before the stop request reaches it.
            QVERIFY(capture.waitFor(QStringLiteral("finished")));
        }

        // Compares the full list, so an extra, missing or misplaced report fails, and prints what
        // actually arrived.
        QVERIFY2(capture.window.entries == timeline, qPrintable(capture.window.entries.join(QLatin1Char(' '))));
        QCOMPARE(recordDirectoryEntries(), leftInDirectory);
        // Checks what the events carry: START_WORKING neither package nor id, EMPTY_RECORD the
        // package alone, STOP_RECORDING both.
        for (const HostEvent& e : capture.window.events) {
            switch (e.type) {
            case START_WORKING:
                QCOMPARE(e.packageName, QString());
                QCOMPARE(e.tarvikId, 0);
                break;
            case EMPTY_RECORD:
                QCOMPARE(e.packageName, package);
                QCOMPARE(e.tarvikId, 0);
                break;
            case STOP_RECORDING:
                QCOMPARE(e.packageName, package);
                QCOMPARE(e.tarvikId, tarvikId);
                break;
            default:
                QFAIL("unexpected event");
            }
        }
        if (timeline.contains(QStringLiteral("sigFileWritten")))
            QCOMPARE(capture.writtenDescription, TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.config"));
    }

    // A name is free only when neither the .record nor the .config file exists, and the lowest
    // free number is taken: with the plain name and (2) in use, the result is (1).
    void naming_data()
    {
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("baseName");

        QTest::newRow("first record of the app") << "Notes" << QStringList() << "Notes操作录制";
        QTest::newRow("second record gets (1)")
            << "Notes" << QStringList{"Notes操作录制.record", "Notes操作录制.config"} << "Notes操作录制(1)";
        QTest::newRow("(1) taken too gives (2)")
            << "Notes" << QStringList{"Notes操作录制.record", "Notes操作录制(1).record"} << "Notes操作录制(2)";
        QTest::newRow("gap at (1) reused")
            << "Notes" << QStringList{"Notes操作录制.record", "Notes操作录制(2).record"} << "Notes操作录制(1)";
        QTest::newRow("a stray description is not replaced")
            << "Notes" << QStringList{"Notes操作录制.config"} << "Notes操作录制(1)";
        QTest::newRow("without an app name") << "" << QStringList() << "操作录制";
    }

    void naming()
    {
        QFETCH(QString, appName);
        QFETCH(QStringList, existing);
        QFETCH(QString, baseName);

        const QString dir = TestEnv::recordDirectory();
        // The files must be there before setFilePath, because the name is already checked before
        // the capture starts.
        for (const QString& name : existing)
            QVERIFY(touch(dir + name));
        Capture capture;
        // Replaces the name given by the Capture constructor, and comes before the path since it
        // is part of the file name.
        capture.thread.setAppName(appName);
        capture.thread.setFilePath(dir);
        QCOMPARE(capture.thread.recordingPath(), dir + baseName + QStringLiteral(".record"));
        QVERIFY(capture.start());
        capture.thread.pollingEvent(1, 2, 3, 4);
        QVERIFY(capture.stop());
        QCOMPARE(capture.writtenDescription, dir + baseName + QStringLiteral(".config"));
        QCOMPARE(readSteps(dir + baseName + QStringLiteral(".record")).size(), 1);
        // The files were created empty, so a size other than 0 would mean that the capture wrote
        // into one of them.
        for (const QString& name : existing)
            QCOMPARE(QFileInfo(dir + name).size(), qint64(0));
    }

    void refusesADirectoryWithoutSlash()
    {
        RecordThread thread;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Precondition failed")));
        // recordDirectory() ends in a slash, as file names are appended to it directly; chopped(1)
        // removes it. The path must be refused with a warning and leave recordingPath() empty, not
        // produce a name glued to the directory.
        thread.setFilePath(TestEnv::recordDirectory().chopped(1));
        QCOMPARE(thread.recordingPath(), QString());
    }

    void secondCaptureLeavesTheFirstRecordAlone_data()
    {
        QTest::addColumn<bool>("newFilePath");
        QTest::newRow("restarted without setFilePath") << false;
        QTest::newRow("restarted after setFilePath") << true;
    }

    // Runs the same thread object twice. Whether or not the path is set again, the second run has
    // to pick a new pair of names and count its time from its own start.
    void secondCaptureLeavesTheFirstRecordAlone()
    {
        QFETCH(bool, newFilePath);
        const QString dir = TestEnv::recordDirectory();
        Capture capture;
        capture.thread.setFilePath(dir);
        QVERIFY(capture.start());
        capture.clock = 100;
        capture.thread.pollingEvent(1, 1, 1, 1);
        capture.thread.pollingEvent(2, 2, 2, 2);
        capture.clock = 200;
        QVERIFY(capture.stop());
        const QString firstSteps = dir + QStringLiteral("Notes操作录制.record");
        const QString firstDescription = dir + QStringLiteral("Notes操作录制.config");
        const QByteArray stepBytes = readFile(firstSteps);
        const QByteArray descriptionBytes = readFile(firstDescription);
        QCOMPARE(stepBytes.size(), 32);

        // Between captures nothing is queued for the next one.
        QTest::ignoreMessage(QtDebugMsg, notReady);
        capture.thread.pollingEvent(9, 9, 9, 9);

        if (newFilePath)
            capture.thread.setFilePath(dir);
        // Set before start() because the stamps count from the clock at that moment: the event at
        // 5300 becomes 300 ms, or 300000, and not 5300000.
        capture.clock = 5000;
        QVERIFY(capture.start());
        capture.clock = 5300;
        capture.thread.pollingEvent(3, 3, 3, 3);
        QVERIFY(capture.stop());

        QCOMPARE(capture.writtenDescription, dir + QStringLiteral("Notes操作录制(1).config"));
        const QVector<Step> steps = readSteps(dir + QStringLiteral("Notes操作录制(1).record"));
        QCOMPARE(steps.size(), 1);
        QCOMPARE(int(steps.at(0).type), 3);
        QCOMPARE(steps.at(0).stepId, 300000u);
        // Compares contents and not just sizes, so rewriting the first pair with other data of the
        // same length would fail as well.
        QCOMPARE(readFile(firstSteps), stepBytes);
        QCOMPARE(readFile(firstDescription), descriptionBytes);
    }

    // The capture's state is set when start() returns, before run() begins: an event fed at once
    // is kept and stamped from the start, a pause and a stop given at once are not lost.
    void stateGivenBeforeTheThreadRuns()
    {
        // How far the new thread gets before the calls below varies from run to run, so the test
        // is repeated to meet different orders.
        for (int attempt = 0; attempt < 30; ++attempt) {
            QVERIFY(TestEnv::resetRecordDirectory());
            Capture capture;
            capture.thread.setFilePath(TestEnv::recordDirectory());
            capture.clock = 0;
            // Calls the thread directly, since Capture::start() would wait for START_WORKING and
            // remove the very overlap under test.
            capture.thread.start();
            capture.thread.pollingEvent(1, 0, 0, 0);
            capture.clock = 100;
            capture.thread.pauseRecord(true);
            capture.clock = 600;
            capture.thread.pauseRecord(false);
            capture.clock = 700;
            // 700 less the pause from 100 to 600 is 200 ms, hence the stamp 200000. The stop comes
            // at the same clock value, so the duration is equal to it.
            capture.thread.pollingEvent(2, 0, 0, 0);
            // The stop follows the event at once, so the capture must still write what was queued
            // before it ends.
            capture.thread.stopRecord();
            QVERIFY(capture.waitFor(QStringLiteral("finished")));
            const QVector<Step> steps = readSteps(capture.thread.recordingPath());
            QCOMPARE(steps.size(), 2);
            QCOMPARE(steps.at(0).stepId, 0u);
            QCOMPARE(steps.at(1).stepId, 200000u);
            QCOMPARE(readDescription(capture.writtenDescription).value(keyDuration).toInt(), 200000);
        }
    }

    void stopGivenBeforeTheThreadRuns()
    {
        for (int attempt = 0; attempt < 30; ++attempt) {
            Capture capture;
            capture.thread.setFilePath(TestEnv::recordDirectory());
            capture.thread.start();
            capture.thread.stopRecord();
            QVERIFY(capture.waitFor(QStringLiteral("finished")));
            QVERIFY(capture.window.entries.contains(QStringLiteral("EMPTY_RECORD")));
        }
        // The directory is not reset between attempts, so a file left by any of the thirty would
        // show here.
        QCOMPARE(recordDirectoryEntries(), QStringList());
    }

    void endsItselfAtTheTimeLimit_data()
    {
        QTest::addColumn<qint64>("pausedMs");
        QTest::newRow("never paused") << qint64(0);
        QTest::newRow("paused time does not count") << qint64(2000000);
    }

    void endsItselfAtTheTimeLimit()
    {
        QFETCH(qint64, pausedMs);
        // longestStepTime is in microseconds; dividing drops the remainder and gives the last
        // whole millisecond that a stamp can hold.
        const qint64 lastMs = qint64(RecordThread::longestStepTime / 1000);
        Capture capture;
        capture.thread.setFilePath(TestEnv::recordDirectory());
        QVERIFY(capture.start());
        capture.thread.pollingEvent(1, 0, 0, 0);
        if (pausedMs) {
            capture.clock = 1000;
            capture.thread.pauseRecord(true);
            capture.clock = 1000 + pausedMs;
            capture.thread.pauseRecord(false);
        }
        // Adding the paused time puts the event at the same recorded moment in both rows, exactly
        // on the limit, where it is still accepted.
        capture.clock = lastMs + pausedMs;
        capture.thread.pollingEvent(2, 0, 0, 0);
        QVERIFY(!capture.window.entries.contains(QStringLiteral("finished")));

        // One millisecond more would be 4294968000 microseconds, beyond the 4294967295 that a
        // 32-bit stepId can hold. The event is dropped instead of being stamped with a wrapped
        // value.
        capture.clock = lastMs + pausedMs + 1;
        QTest::ignoreMessage(QtDebugMsg, notReady);
        capture.thread.pollingEvent(3, 0, 0, 0);
        // No stop request: the capture ends on its own and writes what it has.
        QVERIFY(capture.waitFor(QStringLiteral("finished")));
        QVERIFY(capture.window.entries.contains(QStringLiteral("STOP_RECORDING")));

        const QVector<Step> steps = readSteps(capture.thread.recordingPath());
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps.at(0).stepId, 0u);
        // The last whole millisecond below 2^32 microseconds.
        QCOMPARE(steps.at(1).stepId, 4294967000u);
        const int duration = readDescription(capture.writtenDescription).value(keyDuration).toInt();
        QCOMPARE(uint32_t(duration), 4294967000u);
        // The same 32 bits read as a signed number: 4294967000 - 4294967296 = -296. Readers of the
        // description must convert it back to unsigned.
        QCOMPARE(duration, -296);
    }

    // Another record may take the description's name while the capture runs (a pair of the same
    // name imported meanwhile): the capture moves to a free pair and the other record stays whole.
    void descriptionNameTakenDuringTheCapture()
    {
        const QString dir = TestEnv::recordDirectory();
        Capture capture;
        capture.thread.setFilePath(dir);
        QVERIFY(capture.start());
        capture.clock = 100;
        capture.thread.pollingEvent(1, 2, 3, 4);
        const QString takenDescription = dir + QStringLiteral("Notes操作录制.config");
        QCOMPARE(capture.thread.recordingPath(), dir + QStringLiteral("Notes操作录制.record"));
        // The other record has its description under the plain name and its steps under (1), so
        // neither name is free and the capture has to go on to (2).
        const QByteArray foreign = "{\"fileName\":\"" + QFile::encodeName(dir) + "Notes操作录制(1).record\"}";
        const QString foreignSteps = dir + QStringLiteral("Notes操作录制(1).record");
        // Like the captured step but for the stamp, which is 0xAB, or 171, against 100000. If the
        // capture replaced this file, the byte comparison would show it.
        const QByteArray foreignStepBytes = QByteArray::fromHex("0100020003000000AB00000004000000");
        QVERIFY(RecordFiles::writeFileAtomically(foreignSteps, foreignStepBytes));
        QVERIFY(RecordFiles::writeFileAtomically(takenDescription, foreign));
        QVERIFY(capture.stop());

        QCOMPARE(readFile(foreignSteps), foreignStepBytes);

        QCOMPARE(readFile(takenDescription), foreign);
        QCOMPARE(capture.writtenDescription, dir + QStringLiteral("Notes操作录制(2).config"));
        const QString stepFile = dir + QStringLiteral("Notes操作录制(2).record");
        QCOMPARE(readDescription(capture.writtenDescription).value(QStringLiteral("fileName")).toString(), stepFile);
        const QVector<Step> steps = readSteps(stepFile);
        QCOMPARE(steps.size(), 1);
        QCOMPARE(int(steps.at(0).type), 1);
        // The listing proves a move and not a copy: the capture's first .record name is gone, and
        // no sidecar is left.
        QCOMPARE(recordDirectoryEntries(),
                 QStringList({"Notes操作录制(1).record", "Notes操作录制(2).config", "Notes操作录制(2).record",
                              "Notes操作录制.config"}));
    }

    void capturesAMillionSteps()
    {
        const int count = 1000000;
        Capture capture(false);
        capture.thread.setFilePath(TestEnv::recordDirectory());
        QVERIFY(capture.start());
        // The value carries the running number because type has only 16 bits and starts again at 0
        // after 65535. Events are fed without pause to put the queue between the two threads under
        // load.
        for (int i = 0; i < count; ++i)
            capture.thread.pollingEvent(i & 0xffff, 1, i, 0);
        QVERIFY(capture.stop());

        const QString path = capture.thread.recordingPath();
        QCOMPARE(QFileInfo(path).size(), qint64(count) * 16);
        const QVector<Step> steps = readSteps(path);
        QCOMPARE(steps.size(), count);
        for (int i = 1; i < count; ++i) {
            // Stamps may repeat, as many events share a millisecond, but must not go back. QFAIL
            // is reached only on an error, which spares a million separate comparisons.
            if (steps.at(i).value != uint32_t(i) || steps.at(i).stepId < steps.at(i - 1).stepId)
                QFAIL(qPrintable(QStringLiteral("step %1 is out of order").arg(i)));
        }
        QCOMPARE(int(steps.last().type), (count - 1) & 0xffff);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so its moc file has to be included here,
// after the definition.
TARVIK_TEST_MAIN(TestRecordThread)
#include "tst_recordthread.moc"
