// The replay thread driven as its owners drive it: record file pairs in the record directory, a
// host window collecting the posted events and a push callback recording what reaches the instance.
#include "logcapture.h"
#include "record/playrecordthread.h"

#include "hostwindow.h"
#include "pushrecorder.h"
#include "recordfixture.h"
#include "heldinput.h"
#include "replaytestclock.h"
#include "testenv.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtTest/QSignalSpy>

#include <chrono>
#include <atomic>
#include <climits>
#include <mutex>
#include <random>
#include <thread>

using Clock = std::chrono::steady_clock;

namespace {

// Time-based checks allow this much slack: machines are shared and may have two cores.
const int slackMs = 80;

// Gives a signed, fractional number of milliseconds: a `to` earlier than `from` comes out
// negative. Callers that check a tolerance therefore wrap the result in qAbs before comparing it
// with slackMs.
double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}


// One emission of a signal: the number it carried and when it arrived, on both time scales. `at`
// is filled in either mode, while clockUs is -1 on a replay without a test clock, so exact
// schedule checks must use clockUs and slack-based checks must use `at`.
struct Mark {
    int value;
    Clock::time_point at;
    qint64 clockUs; // the test clock's reading, on a replay that runs on one
};

// Chooses what drives a Replay's schedule. With TestClock a test moves time itself and can compare
// due times to the exact microsecond; with RealClock the replay really sleeps, so timing checks
// need slackMs.
enum class On {
    RealClock,
    TestClock
};

// A replay thread with its host window and a record of its signals. On the real clock the times
// are taken where the signals are emitted; on the test clock they are the clock's readings.
class Replay
{
public:
    // The members are destroyed in reverse order, so the clock goes before the thread it was built
    // on, and the window the thread posts to goes last. Keep the window declared ahead of the
    // thread.
    HostWindow window;
    PlayRecordThread thread;
    // Null when the replay runs on the real clock. mark() and the constructor test this pointer to
    // tell the two modes apart, so a test may use it only after asking for On::TestClock.
    std::unique_ptr<ReplayTestClock> clock;

    // Wires the thread up but does not start it, so a test can still set the instance id, add
    // connections or pause first. With withHost false neither the window nor a callback is
    // registered, and the signals are still recorded. On the test clock pushes go to the clock's
    // own callback, so such tests read clock->pushes() and not PushRecorder.
    explicit Replay(const QString& descriptionPath, bool withHost = true, On on = On::RealClock)
    {
        thread.setFileName(descriptionPath);
        if (on == On::TestClock)
            clock.reset(new ReplayTestClock(thread));
        if (withHost) {
            thread.setMainUI(&window);
            thread.registerCallback(clock ? &ReplayTestClock::callback : &PushRecorder::callback);
        }
        // These connections name no receiver, so the lambdas run in whichever thread emits the
        // signal, not in the one that reads the lists. That is why the access to the lists goes
        // through m_mutex.
        QObject::connect(&thread, &PlayRecordThread::roundComplete, [this](int round) { mark(&m_rounds, round); });
        QObject::connect(&thread, &PlayRecordThread::repeatTime, [this](int times) { mark(&m_repeatTimes, times); });
        QObject::connect(&thread, &PlayRecordThread::sigThreadEnd, [this](const QString& fileName) {
            // mark() takes m_mutex itself and the mutex is not recursive, so it has to return
            // before the lock below is taken. Swapping the two lines would deadlock the thread
            // that reports its end.
            mark(&m_ends, 0);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_endFileNames << fileName;
        });
    }

    // Stops the run and waits for it before any member is destroyed. The signal lambdas use
    // m_mutex and the lists, which are declared after the thread and so die before it. This also
    // covers a test that returns early from a failed check with the replay still running; for a
    // thread that was never started, wait() returns at once.
    ~Replay()
    {
        thread.requestInterruption();
        thread.wait();
    }

    void start()
    {
        startedAt = Clock::now();
        thread.start();
    }

    QVector<Mark> rounds() const { return marks(m_rounds); }
    QVector<Mark> repeatTimes() const { return marks(m_repeatTimes); }
    QVector<Mark> ends() const { return marks(m_ends); }
    // Copies under the lock and detaches there, so the caller holds its own data. Without detach()
    // the implicitly shared list would still point at the buffer that m_endFileNames uses when the
    // copy leaves the lock.
    QStringList endFileNames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList copy = m_endFileNames;
        copy.detach();
        return copy;
    }

    Clock::time_point startedAt;

private:
    // The one place where a signal is stamped. It can run on the replay thread while the test
    // reads the lists, hence the lock. The number is stored as given; signals that carry none,
    // such as the end of the thread, pass 0.
    void mark(QVector<Mark>* list, int value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        list->push_back({value, Clock::now(), clock ? clock->now() : -1});
    }

    // Takes the list by reference so that nothing is read from it until the lock is held; a
    // by-value parameter would be copied before that. The result is a snapshot, and two calls in
    // one loop can see different lengths while the replay still runs.
    QVector<Mark> marks(const QVector<Mark>& list) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QVector<Mark> copy = list;
        copy.detach();
        return copy;
    }

    mutable std::mutex m_mutex;
    QVector<Mark> m_rounds;
    QVector<Mark> m_repeatTimes;
    QVector<Mark> m_ends;
    QStringList m_endFileNames;
};

// The path ends with a separator: callers append a bare file name to it, as in recordDir() +
// "bad.record".
QString recordDir()
{
    return TestEnv::recordDirectory();
}

// Position steps (ABS_MT_POSITION_X): they press nothing, so a replay of them ends with no release.
QVector<FixtureStep> stepsAt(const QList<int>& milliseconds)
{
    // Step values count up from 0 in list order, so a test can tell from a push which step it was.
    // stepsAt({500, 1500}) gives value 0 at 500000 µs and value 1 at 1500000 µs. Times are held in
    // 32 bits, which limits a step to about 4294967 ms.
    QVector<FixtureStep> steps;
    int n = 0;
    for (int ms : milliseconds)
        steps.push_back({3, 53, uint32_t(n++), uint32_t(ms) * 1000u, 1});
    return steps;
}

// The description's path, or an empty string when it could not be written.
[[nodiscard]] QString writeDescription(const QString& base, const QByteArray& contents)
{
    // Writes only the description, byte for byte, so broken JSON can be given on purpose. No step
    // file is made: a test that wants one writes it itself, and one that does not gets a
    // description naming a file that is absent.
    const QString path = recordDir() + base + QStringLiteral(".config");
    return writeBytes(path, contents) ? path : QString();
}

// The settings that are laid over a captured description. Hours, minute and second together are
// the pause between rounds, not a time of day. Nothing is clamped here, so out-of-range numbers
// reach the loader as they are.
QJsonObject replaySettings(int repeatTimes, bool manualStop, int hours, int minute, int second)
{
    QJsonObject o;
    o.insert(keyRepeatTimes, repeatTimes);
    o.insert(keyManualStops, manualStop);
    o.insert(keyHours, hours);
    o.insert(keyMinute, minute);
    o.insert(keySecond, second);
    return o;
}

// The package name the tests expect in descriptions built by the record fixture. It has to stay
// equal to what the fixture writes, since posted events and loaded information are compared with
// it.
const QString package = QStringLiteral("com.example.notes");

// Drops the time stamps so that the tail of a run can be compared with an expected release list.
// With `from` equal to the number of pushes the result is empty, which is the expected outcome
// when nothing was held at the end.
HeldInput::Pushes pushesFrom(const QVector<TimedPush>& pushes, int from)
{
    HeldInput::Pushes result;
    for (int i = from; i < pushes.size(); ++i)
        result.push_back({pushes.at(i).type, pushes.at(i).code, pushes.at(i).value, pushes.at(i).eventType});
    return result;
}

} // namespace

// Most tests follow one path: write a record pair, build a Replay on the test clock, move time
// with runUntil(), call a slot at that moment, finish with runToEnd() and compare pushes, signals
// and host events with a worked-out schedule. The real clock is kept for what a simulated one
// cannot show, such as waking a sleeping thread or changes landing at arbitrary moments. Host
// events are posted, so they are checked with a retry loop or after sending posted events.
class PlayRecordThreadTest : public QObject
{
    Q_OBJECT

private slots:
    // Done once ahead of all tests, since they read the log through the shared LogCapture instance
    // and init() only empties it.
    void initTestCase() { LogCapture::install(); }

    // The recorder and the log are shared by the whole process. Without clearing them here, counts
    // and searches in one test would also see what an earlier test pushed or logged.
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        PushRecorder::instance().clear();
        LogCapture::instance().clear();
    }

    // `extra` replaces keys of a captured description; the other columns are what the loader must
    // make of the result. Rows that leave a key alone expect the captured value: a 1 s interval,
    // one round, a width of 720.
    void loadsRecordInformation_data()
    {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<qulonglong>("duration");
        QTest::addColumn<uint>("repeatTimes");
        QTest::addColumn<qulonglong>("width");

        QTest::newRow("as a capture writes it") << QJsonObject() << 0 << 0 << 1 << 2000000ull << 1u << 720ull;
        QTest::newRow("settings panel values")
            << replaySettings(999, true, 23, 59, 59) << 23 << 59 << 59 << 2000000ull << 999u << 720ull;
        // Each interval part is kept in 8 bits: 300 - 256 = 44, 261 - 256 = 5, and -1 becomes 255.
        QTest::newRow("hours 300 keeps the low 8 bits")
            << QJsonObject{{keyHours, 300}, {keyMinute, 261}, {keySecond, -1}} << 44 << 5 << 255 << 2000000ull << 1u
            << 720ull;
        // Duration is an unsigned 32-bit count of microseconds, so -1 reads as 4294967295, about
        // 71.6 minutes. The next row does the same with INT_MIN, which gives 2147483648.
        QTest::newRow("negative duration is taken modulo 2^32")
            << QJsonObject{{keyDuration, -1}} << 0 << 0 << 1 << 4294967295ull << 1u << 720ull;
        QTest::newRow("most negative duration")
            << QJsonObject{{keyDuration, INT_MIN}} << 0 << 0 << 1 << 2147483648ull << 1u << 720ull;
        // The same -1 widens differently by field: repeatTimes is 32 bits wide and becomes
        // 4294967295, while width is a size_t and takes that type's largest value.
        QTest::newRow("negative repeatTimes and width") << QJsonObject{{keyRepeatTimes, -1}, {keyWidth, -1}} << 0 << 0
                                                        << 1 << 2000000ull << 4294967295u << qulonglong(size_t(-1));
    }

    // Loads without starting the thread: init() is called directly, so the information and the
    // repeatTime signal are there as soon as it returns. The QTEST lines compare with the column
    // of the given name in the current row.
    void loadsRecordInformation()
    {
        QFETCH(QJsonObject, extra);
        const QString path = writeRecordPair(recordDir(), QStringLiteral("Notes"), stepsAt({500}), 2000000, extra);
        QVERIFY(!path.isEmpty());
        PlayRecordThread thread;
        // There is no information object until the first init(); callers have to expect null
        // before that.
        QVERIFY(!thread.recordInfo());
        thread.setTarvikId(7);
        thread.setFileName(path);
        // The spy must exist before init(), because the signal is emitted during the load and
        // would otherwise be missed.
        QSignalSpy repeatSpy(&thread, &PlayRecordThread::repeatTime);
        thread.init();

        const auto info = thread.recordInfo();
        QVERIFY(info);
        QTEST(int(info->hours), "hours");
        QTEST(int(info->minute), "minute");
        QTEST(int(info->second), "second");
        QTEST(qulonglong(info->duration), "duration");
        QTEST(uint(info->repeatTimes), "repeatTimes");
        QTEST(qulonglong(info->width), "width");
        QCOMPARE(info->height, size_t(1280));
        QCOMPARE(info->manualStop, extra.value(keyManualStops).toBool());
        QCOMPARE(info->dataFileName, recordDir() + QStringLiteral("Notes.record"));
        QCOMPARE(info->packageName, package);
        QCOMPARE(info->name, QStringLiteral("Notes"));
        QCOMPARE(info->recordDate, QStringLiteral("2026-12-22 10:00:00"));
        QCOMPARE(info->tarvikId, 7); // the thread's instance id, not the description's
        QCOMPARE(repeatSpy.count(), 1);
        // The signal carries an int while the field is unsigned. For the row with -1 the field
        // holds 4294967295 and both sides of this comparison are -1.
        QCOMPARE(repeatSpy.at(0).at(0).toInt(), int(info->repeatTimes));
    }

    // A wrongly typed key does not make the whole description invalid: information is still
    // produced, with that field at its empty value. No conversion is tried, so the text "2000000"
    // is not a duration and the number 1 is not a true manual stop. A fraction is not rounded
    // either: a width of 720.5 reads as 0, not 720.
    void keysOfTheWrongTypeReadAsEmpty()
    {
        const QJsonObject description{{keyFileName, 5},
                                      {keyDuration, QStringLiteral("2000000")},
                                      {keyRepeatTimes, true},
                                      {keyManualStops, 1},
                                      {keyHours, QStringLiteral("2")},
                                      {keyPackageName, QJsonArray{1}},
                                      {keyWidth, 720.5},
                                      {keyDataTime, QJsonObject{}}};
        PlayRecordThread thread;
        const QString path = writeDescription(QStringLiteral("wrong"), QJsonDocument(description).toJson());
        QVERIFY(!path.isEmpty());
        thread.setFileName(path);
        thread.init();
        const auto info = thread.recordInfo();
        QVERIFY(info);
        QVERIFY(info->dataFileName.isEmpty());
        QCOMPARE(info->duration, 0u);
        QCOMPARE(info->repeatTimes, 0u);
        QCOMPARE(info->manualStop, false);
        QCOMPARE(int(info->hours), 0);
        QVERIFY(info->packageName.isEmpty());
        QCOMPARE(info->width, size_t(0));
        QVERIFY(info->recordDate.isEmpty());
    }

    // `kind` says what to put at the path: nothing, a directory or a file with `contents`. An
    // empty file and plain text fail while parsing. An array parses but is no object, and an
    // object without keys is refused with the same message as the array.
    void refusedDescriptionClearsTheRecordInformation_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("logLine");

        const QString notExists = QStringLiteral("Read file error: File not exsits!");
        const QString parseFailed = QStringLiteral("Read file error: Parse json file failed!");
        const QString invalid = QStringLiteral("Parse json error: Invalid json object.");
        QTest::newRow("missing") << "missing" << QByteArray() << notExists;
        QTest::newRow("unreadable") << "directory" << QByteArray()
                                    << QStringLiteral("Read file error: File can not be read");
        QTest::newRow("empty") << "file" << QByteArray("") << parseFailed;
        QTest::newRow("not JSON") << "file" << QByteArray("fileName=x.record") << parseFailed;
        QTest::newRow("array") << "file" << QByteArray("[{\"duration\": 5}]") << invalid;
        QTest::newRow("empty object") << "file" << QByteArray("{}") << invalid;
    }

    // A thread that already loaded a good description must not keep any of it after a refused one,
    // or the next replay would run with the old file name and settings. The first load therefore
    // uses values that all differ from the empty ones: 4 rounds, a manual stop and an interval of
    // 1:02:03.
    void refusedDescriptionClearsTheRecordInformation()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, contents);
        QFETCH(QString, logLine);

        PlayRecordThread thread;
        const QString earlier = writeRecordPair(recordDir(), QStringLiteral("earlier"), stepsAt({0}), 1000,
                                                replaySettings(4, true, 1, 2, 3));
        QVERIFY(!earlier.isEmpty());
        thread.setFileName(earlier);
        thread.init();
        QCOMPARE(thread.recordInfo()->repeatTimes, 4u);

        const QString path = recordDir() + QStringLiteral("refused.config");
        if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("file"))
            QVERIFY(writeBytes(path, contents));
        thread.setFileName(path);
        // Created after the first init(), so that the single emission counted below belongs to the
        // refused load. It reports 0 rounds, which tells a listener that the earlier figure of 4
        // no longer holds.
        QSignalSpy repeatSpy(&thread, &PlayRecordThread::repeatTime);
        // This does more than silence the message: the test fails if exactly this debug line does
        // not appear during the test.
        QTest::ignoreMessage(QtDebugMsg, logLine.toUtf8().constData());
        thread.init();

        const auto info = thread.recordInfo();
        QVERIFY(info->dataFileName.isEmpty());
        QCOMPARE(info->repeatTimes, 0u);
        QCOMPARE(info->duration, 0u);
        QCOMPARE(info->manualStop, false);
        QCOMPARE(int(info->hours) + int(info->minute) + int(info->second), 0);
        QVERIFY(info->packageName.isEmpty());
        QCOMPARE(repeatSpy.count(), 1);
        QCOMPARE(repeatSpy.at(0).at(0).toInt(), 0);
    }

    // `size` matters only for the rows of kind "file". A step takes 16 bytes, so 33 is two steps
    // and one byte, and 17 is one step and one byte. Both must be refused as a whole, without
    // playing the complete steps in front.
    void refusedStepFileEndsAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("size");

        QTest::newRow("missing") << "missing" << 0;
        QTest::newRow("33 bytes") << "file" << 33;
        QTest::newRow("17 bytes") << "file" << 17;
        QTest::newRow("a directory") << "directory" << 0;
        QTest::newRow("description refused") << "no description" << 0;
    }

    // Whatever is wrong with the files, the owner gets the same ending: one stop event, one end
    // signal with the description's path, no push and no start event. An owner that waits for the
    // end is thus never left hanging by a bad record.
    void refusedStepFileEndsAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(int, size);

        const QString stepPath = recordDir() + QStringLiteral("bad.record");
        // The description is valid and names stepPath whether or not anything will exist there.
        // Only the last kind replaces the path, with one to a description that was never written.
        QString path = writeDescription(QStringLiteral("bad"),
                                        QJsonDocument(captureDescription(stepPath, 1000000)).toJson());
        QVERIFY(!path.isEmpty());
        if (kind == QLatin1String("file"))
            QVERIFY(writeBytes(stepPath, QByteArray(size, '\x01')));
        else if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(stepPath));
        else if (kind == QLatin1String("no description"))
            path = recordDir() + QStringLiteral("absent.config");

        Replay replay(path);
        replay.thread.setTarvikId(7);
        replay.start();
        QVERIFY(replay.thread.wait(10000));
        // The list must hold the stop event alone. A start event in front of it would mean the
        // replay had announced itself before it knew that the steps could be read.
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), QList<int>{STOP_PLAYRECORDING}, 5000);

        QCOMPARE(PushRecorder::instance().count(), 0);
        QCOMPARE(replay.endFileNames(), QStringList{path});
        const HostEvent end = replay.window.events.at(0);
        QCOMPARE(end.tarvikId, 7);
        // The package name comes from the description, so it is empty when the description itself
        // was refused. The instance id is set on the thread and is reported in both cases.
        QCOMPARE(end.packageName, kind == QLatin1String("no description") ? QString() : package);
        QVERIFY(LogCapture::instance().contains(QStringLiteral("Exception when read file.")));
        QVERIFY(!LogCapture::instance().contains(QStringLiteral("Start play recording")));
    }

    // A step of round r is due at its own time plus (r - 1) times the duration and interval
    // together. A round is over at r times the duration, interval not counted, or at its last push
    // if that is later.
    void roundSchedule_data()
    {
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<QList<int>>("stepMs");
        QTest::addColumn<int>("repeatTimes");
        QTest::addColumn<int>("intervalSeconds");
        QTest::addColumn<QList<int>>("pushMs");
        QTest::addColumn<QList<int>>("roundMs");
        QTest::addColumn<int>("endMs");

        // Rounds start 2000 + 1000 ms apart, so the step at 500 goes out at 500, 3500 and 6500.
        // Round 1 ends at its length, 2000. Round 2 would end at 4000, but its last push is at
        // 4500, so it is reported then; round 3 ends with its push at 7500, past 6000.
        QTest::newRow("three rounds, 1 s apart")
            << 2000 << QList<int>{500, 1500} << 3 << 1 << QList<int>{500, 1500, 3500, 4500, 6500, 7500}
            << QList<int>{2000, 4500} << 7500;
        // The last push is at 1500, yet the replay stays until the full 2000 ms have passed. No
        // round report is sent, since reports announce a following round.
        QTest::newRow("one round ends at the duration")
            << 2000 << QList<int>{500, 1500} << 1 << 1 << QList<int>{500, 1500} << QList<int>{} << 2000;
        QTest::newRow("three rounds, no interval")
            << 200 << QList<int>{50, 150} << 3 << 0 << QList<int>{50, 150, 250, 350, 450, 550} << QList<int>{200, 400}
            << 600;
        // The step at 300 of round 1 and the step at 0 of round 2 are due at the same moment. Both
        // must go out, in that order, with the round report at 300 as well.
        QTest::newRow("steps on the round edges")
            << 300 << QList<int>{0, 300} << 2 << 0 << QList<int>{0, 300, 300, 600} << QList<int>{300} << 600;
    }

    // Runs on the test clock, so pushes, reports and the end are compared exactly, with no slack.
    // Pushes must match in number, order and time.
    void roundSchedule()
    {
        QFETCH(int, durationMs);
        QFETCH(QList<int>, stepMs);
        QFETCH(int, repeatTimes);
        QFETCH(int, intervalSeconds);
        QFETCH(QList<int>, pushMs);
        QFETCH(QList<int>, roundMs);
        QFETCH(int, endMs);

        const QString path = writeRecordPair(recordDir(), QStringLiteral("schedule"), stepsAt(stepMs),
                                             uint32_t(durationMs) * 1000u,
                                             replaySettings(repeatTimes, false, 0, 0, intervalSeconds));
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        replay.start();
        // The limit is a minute of clock time past the expected end. It leaves room for a late end
        // to be seen and reported by the exact checks below instead of by a failed run.
        QVERIFY(replay.clock->runToEnd((endMs + 60000) * usPerMs));

        const QVector<TimedPush> pushes = replay.clock->pushes();
        QCOMPARE(pushes.size(), pushMs.size());
        for (int i = 0; i < pushes.size(); ++i) {
            // Values restart with each round, so with two steps the pushes carry 0, 1, 0, 1 and so
            // on.
            QCOMPARE(pushes.at(i).value, i % stepMs.size());
            QCOMPARE(pushes.at(i).atUs, qint64(pushMs.at(i)) * usPerMs);
        }
        const QVector<Mark> rounds = replay.rounds();
        QCOMPARE(rounds.size(), roundMs.size());
        for (int i = 0; i < rounds.size(); ++i) {
            // A report carries the number of the round about to begin, so the first one says 2.
            // Three rounds give two reports, 2 and 3, and the end takes the place of a third.
            QCOMPARE(rounds.at(i).value, i + 2);
            QCOMPARE(rounds.at(i).clockUs, qint64(roundMs.at(i)) * usPerMs);
        }
        QCOMPARE(replay.ends().size(), 1);
        QCOMPARE(replay.ends().at(0).clockUs, qint64(endMs) * usPerMs);
        QCOMPARE(replay.repeatTimes().size(), 1);
        QCOMPARE(replay.repeatTimes().at(0).value, repeatTimes);
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}), 5000);
        const QStringList log = LogCapture::instance().lines();
        QVERIFY(log.indexOf(QStringLiteral("Play record thread started"))
                < log.indexOf(QStringLiteral("Start play recording")));
        QVERIFY(log.indexOf(QStringLiteral("Start play recording"))
                < log.indexOf(QStringLiteral("End of play reocrd")));
    }

    // Records imported from other tools carry times in microseconds: each step goes out at its own
    // microsecond, not at the next whole millisecond; a pause is counted to the microsecond too.
    void microsecondSchedule_data()
    {
        // All times here are in microseconds except the interval, which a description holds in
        // whole seconds. A pauseAtUs of -1 leaves the pause out, and resumeAtUs is then not used.
        QTest::addColumn<int>("durationUs");
        QTest::addColumn<QList<int>>("stepUs");
        QTest::addColumn<int>("repeatTimes");
        QTest::addColumn<int>("intervalSeconds");
        QTest::addColumn<int>("pauseAtUs"); // -1: no pause
        QTest::addColumn<int>("resumeAtUs");
        QTest::addColumn<QList<int>>("pushUs");
        QTest::addColumn<QList<int>>("roundUs");
        QTest::addColumn<int>("endUs");

        // Ten steps from 16000 to 16900 µs, all within one millisecond. Rounding up to whole
        // milliseconds would send nine of them together at 17000.
        QList<int> burst;
        for (int i = 0; i < 10; ++i)
            burst << 16000 + 100 * i;
        QTest::newRow("a burst of ten steps 100 us apart")
            << 32000 << burst << 1 << 0 << -1 << -1 << burst << QList<int>{} << 32000;
        QTest::newRow("steps 1 us apart") << 1000 << QList<int>{0, 1, 2, 999} << 1 << 0 << -1 << -1
                                          << QList<int>{0, 1, 2, 999} << QList<int>{} << 1000;
        // Rounds start at 0, 1500 and 3000, so the step at 250 goes out at 250, 1750 and 3250.
        // Rounding the round length to whole milliseconds would shift the later rounds.
        QTest::newRow("rounds of 1.5 ms")
            << 1500 << QList<int>{250, 1250} << 3 << 0 << -1 << -1 << QList<int>{250, 1250, 1750, 2750, 3250, 4250}
            << QList<int>{1500, 3000} << 4500;
        // The 900 µs round counts as 1000, so round 2 starts at 1000 + 1000000 and its steps go
        // out at 1001100 and 1001899. Its length is over at 2000, long before, so the replay ends
        // with the last push.
        QTest::newRow("a round shorter than 1 ms lasts 1 ms, the interval added")
            << 900 << QList<int>{100, 899} << 2 << 1 << -1 << -1 << QList<int>{100, 899, 1001100, 1001899}
            << QList<int>{1000} << 1001899;
        // The pause lasts 20471 - 16150 = 4321 µs. The steps at 16000 and 16100 are already out;
        // the one at 16200 moves to 20521, the last from 16900 to 21221, and the end from 32000 to
        // 36321.
        QTest::newRow("a pause of 4,321 us inside a burst")
            << 32000 << burst << 1 << 0 << 16150 << 20471
            << QList<int>{16000, 16100, 20521, 20621, 20721, 20821, 20921, 21021, 21121, 21221} << QList<int>{}
            << 36321;
    }

    // Like roundSchedule, with times given in microseconds and an optional pause. The clock has to
    // be brought to the pause time before the slot is called, because the pause is counted from
    // the clock's reading at that moment, and likewise for the resume.
    void microsecondSchedule()
    {
        QFETCH(int, durationUs);
        QFETCH(QList<int>, stepUs);
        QFETCH(int, repeatTimes);
        QFETCH(int, intervalSeconds);
        QFETCH(int, pauseAtUs);
        QFETCH(int, resumeAtUs);
        QFETCH(QList<int>, pushUs);
        QFETCH(QList<int>, roundUs);
        QFETCH(int, endUs);

        QVector<FixtureStep> steps;
        for (int us : stepUs)
            steps.push_back({3, 53, uint32_t(steps.size()), uint32_t(us), 1});
        const QString path = writeRecordPair(recordDir(), QStringLiteral("imported"), steps, uint32_t(durationUs),
                                             replaySettings(repeatTimes, false, 0, 0, intervalSeconds));
        Replay replay(path, true, On::TestClock);
        replay.start();
        if (pauseAtUs >= 0) {
            QVERIFY(replay.clock->runUntil(pauseAtUs));
            replay.thread.slotPausePaly(true);
            QVERIFY(replay.clock->runUntil(resumeAtUs));
            replay.thread.slotPausePaly(false);
        }
        QVERIFY(replay.clock->runToEnd(qint64(endUs) + 60000 * usPerMs));

        const QVector<TimedPush> pushes = replay.clock->pushes();
        QCOMPARE(pushes.size(), pushUs.size());
        for (int i = 0; i < pushes.size(); ++i) {
            QCOMPARE(pushes.at(i).value, i % stepUs.size());
            QCOMPARE(pushes.at(i).atUs, qint64(pushUs.at(i)));
        }
        const QVector<Mark> rounds = replay.rounds();
        QCOMPARE(rounds.size(), roundUs.size());
        for (int i = 0; i < rounds.size(); ++i)
            QCOMPARE(rounds.at(i).clockUs, qint64(roundUs.at(i)));
        QCOMPARE(replay.ends().size(), 1);
        QCOMPARE(replay.ends().at(0).clockUs, qint64(endUs));
    }

    // The same schedule on the real clock, with the slack a shared machine needs.
    void roundScheduleOnTheRealClock()
    {
        // Three rounds of 200 ms with no interval: 50 and 150, then the same plus 200 and plus
        // 400.
        const QList<int> pushMs{50, 150, 250, 350, 450, 550};
        const QString path = writeRecordPair(recordDir(), QStringLiteral("schedule"), stepsAt({50, 150}), 200000,
                                             replaySettings(3, false, 0, 0, 0));
        QVERIFY(!path.isEmpty());
        Replay replay(path);
        replay.start();
        QVERIFY(replay.thread.wait(10000));

        const QVector<PushedEvent> pushes = PushRecorder::instance().events();
        QCOMPARE(pushes.size(), pushMs.size());
        // Times are measured from the first push, not from start(), so that starting the thread
        // and loading the record do not count. Push i is then expected at pushMs[i] - 50.
        const Clock::time_point origin = pushes.at(0).at;
        for (int i = 0; i < pushes.size(); ++i) {
            QCOMPARE(pushes.at(i).value, i % 2);
            // The callback runs on the replay thread, not on the owner's, so a callback has to be
            // ready for that.
            QVERIFY(pushes.at(i).thread != QThread::currentThreadId());
            const double expected = pushMs.at(i) - pushMs.at(0);
            QVERIFY2(qAbs(msBetween(origin, pushes.at(i).at) - expected) < slackMs,
                     qPrintable(QStringLiteral("push %1 at %2 ms, expected %3")
                                    .arg(i)
                                    .arg(msBetween(origin, pushes.at(i).at))
                                    .arg(expected)));
        }
        // Round reports reach the owner's thread through its event loop, coalesced: a busy owner
        // may see only the latest round, never an older one after a newer.
        QTRY_VERIFY_WITH_TIMEOUT(!replay.rounds().isEmpty() && replay.rounds().last().value == 3, 5000);
        for (int i = 1; i < replay.rounds().size(); ++i)
            QVERIFY(replay.rounds().at(i).value > replay.rounds().at(i - 1).value);
        QVERIFY(replay.rounds().first().value >= 2);
        // The end is due 3 x 200 = 600 ms into the replay, which is 550 ms after the first push at
        // 50.
        QVERIFY(qAbs(msBetween(origin, replay.ends().at(0).at) - (600 - pushMs.at(0))) < slackMs);
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}), 5000);
    }

    // The first step is out at 200 before the pause begins at 300. The pause lasts until 1300, so
    // everything still to come moves by 1000 ms: the step at 800 goes out at 1800, and the end
    // moves from 1000 to 2000.
    void pauseWithAccountingShiftsLaterPushes()
    {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("pause"), stepsAt({200, 800}), 1000000);
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        replay.thread.setTarvikId(7);
        replay.start();
        QVERIFY(replay.clock->runUntil(300 * usPerMs));
        QCOMPARE(replay.clock->pushes().size(), 1);

        replay.thread.slotPausePaly(true);
        QVERIFY(replay.clock->runUntil(1300 * usPerMs)); // paused for 1 s
        QCOMPARE(replay.clock->pushes().size(), 1);
        replay.thread.slotPausePaly(false);
        QVERIFY(replay.clock->runToEnd(10000 * usPerMs));

        const QVector<TimedPush> pushes = replay.clock->pushes();
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(pushes.at(0).atUs, 200ll * usPerMs);
        QCOMPARE(pushes.at(1).atUs, 1800ll * usPerMs);
        QCOMPARE(replay.ends().at(0).clockUs, 2000ll * usPerMs);

        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(),
                                  (QList<int>{START_WORKING, PAUSE_PLAYRECORD, PAUSE_PLAYRECORD, STOP_PLAYRECORDING}),
                                  5000);
        // Starts at 1 because the start event is not part of this check. The pause, resume and
        // stop events must name the package and the instance, since the host uses one window for
        // them.
        for (int i = 1; i < 4; ++i) {
            QCOMPARE(replay.window.events.at(i).packageName, package);
            QCOMPARE(replay.window.events.at(i).tarvikId, 7);
        }
        // Pausing and resuming post the same event type; messageType tells them apart, 1 for a
        // pause and 0 for a resume.
        QCOMPARE(replay.window.events.at(1).messageType, 1);
        QCOMPARE(replay.window.events.at(2).messageType, 0);
    }

    // A resume with no pause counted adds nothing: the steps keep their times.
    void resumeWithoutACountedPauseAddsNothing_data()
    {
        // `before` is what happens ahead of the resume. A resume inside the loop is still reported
        // to the host, which gives the one pause event. When pause and resume both come before
        // start(), the host hears of neither.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QList<int>>("events");

        const QList<int> reported{START_WORKING, PAUSE_PLAYRECORD, STOP_PLAYRECORDING};
        QTest::newRow("resume without pause") << "nothing" << reported;
        QTest::newRow("resume after a pause without accounting") << "pausePlay" << reported;
        QTest::newRow("resume before the start") << "before start" << QList<int>{START_WORKING, STOP_PLAYRECORDING};
    }

    // In each case the steps stay at 200 and 800 and the end at 1000. In the pausePlay row the
    // replay is held from 500 to 600 without counting it; the accounting resume then lifts the
    // hold, but must not add those 100 ms or a stretch measured from some earlier moment.
    void resumeWithoutACountedPauseAddsNothing()
    {
        QFETCH(QString, before);
        const QString path = writeRecordPair(recordDir(), QStringLiteral("resume"), stepsAt({200, 800}), 1000000);
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        if (before == QLatin1String("before start")) {
            replay.thread.slotPausePaly(true);
            replay.thread.slotPausePaly(false);
        }
        replay.start();
        QVERIFY(replay.clock->runUntil(500 * usPerMs));
        if (before == QLatin1String("pausePlay")) {
            replay.thread.pausePlay(true);
            QVERIFY(replay.clock->runUntil(600 * usPerMs));
        }
        if (before != QLatin1String("before start"))
            replay.thread.slotPausePaly(false);
        QVERIFY(replay.clock->runToEnd(10000 * usPerMs));

        const QVector<TimedPush> pushes = replay.clock->pushes();
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(pushes.at(0).atUs, 200ll * usPerMs);
        QCOMPARE(pushes.at(1).atUs, 800ll * usPerMs);
        QCOMPARE(replay.ends().at(0).clockUs, 1000ll * usPerMs);
        // Waits for the number of events first, three or two by row, because QTEST on the next
        // line compares once and does not retry.
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types().size(), 2 + int(before != QLatin1String("before start")), 5000);
        QTEST(replay.window.types(), "events");
    }

    // A pause that arrives while the record loads (or right after start(), before run() begins)
    // takes effect when the loop starts and is reported like any pause; its length counts from
    // there, so a resume adds only the time the loop was held.
    void pauseWhileLoadingTakesEffect_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("at the end of the load") << "loaded";
        QTest::newRow("right after start") << "at once";
    }

    // Nothing may go out while the replay is held from its very beginning, even with a step due at
    // 10 ms. After the resume at 2000 the steps follow at 2010 and 2500, their own times plus the
    // 2000 held.
    void pauseWhileLoadingTakesEffect()
    {
        QFETCH(QString, when);
        const QString path = writeRecordPair(recordDir(), QStringLiteral("early"), stepsAt({10, 500}), 1000000);
        QVERIFY(!path.isEmpty());
        // Repeated because the pause races the new thread in the "at once" row: it can arrive
        // before run() begins, during the load or after it. The result must be the same for each
        // of these.
        for (int attempt = 0; attempt < 30; ++attempt) {
            Replay replay(path, true, On::TestClock);
            if (when == QLatin1String("loaded")) {
                // Emitted at the end of the load, on the replay thread, before the loop starts.
                QObject::connect(
                    &replay.thread, &PlayRecordThread::repeatTime, &replay.thread,
                    [&replay] { replay.thread.slotPausePaly(true); }, Qt::DirectConnection);
            }
            replay.start();
            if (when == QLatin1String("at once"))
                replay.thread.slotPausePaly(true);
            // Two seconds pass on the clock, far beyond both steps' own times. The empty push list
            // below thus shows that the pause holds, not merely that time was too short.
            QVERIFY(replay.clock->runUntil(2000 * usPerMs));
            QCOMPARE(replay.clock->pushes().size(), 0);
            QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, PAUSE_PLAYRECORD}), 5000);
            QCOMPARE(replay.window.events.at(1).messageType, 1);

            replay.thread.slotPausePaly(false);
            QVERIFY(replay.clock->runToEnd(10000 * usPerMs));
            const QVector<TimedPush> pushes = replay.clock->pushes();
            QCOMPARE(pushes.size(), 2);
            QCOMPARE(pushes.at(0).atUs, 2010ll * usPerMs);
            QCOMPARE(pushes.at(1).atUs, 2500ll * usPerMs);
            QTRY_COMPARE_WITH_TIMEOUT(
                replay.window.types(),
                (QList<int>{START_WORKING, PAUSE_PLAYRECORD, PAUSE_PLAYRECORD, STOP_PLAYRECORDING}), 5000);
            PushRecorder::instance().clear();
        }
    }

    // A step must never go out against the old pause time while a resume is being counted: the
    // replay waits for a step that a pause has moved, and is resumed many times over.
    void resumeNeverReleasesAStepEarly()
    {
        // Each resume leaves the second step 50 ms away: the clock stands at 150 + 40 n after n
        // pauses while the step is due at 200 + 40 n. After 30 pauses the total is 1200 ms, so the
        // step goes out at 1400 and the replay ends at 1500.
        const QString path = writeRecordPair(recordDir(), QStringLiteral("resumes"), stepsAt({100, 200}), 300000);
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        replay.start();
        QVERIFY(replay.clock->runUntil(150 * usPerMs));
        qint64 paused = 0;
        for (int i = 0; i < 30; ++i) {
            replay.thread.slotPausePaly(true);
            QVERIFY(replay.clock->runUntil(replay.clock->now() + 40 * usPerMs));
            paused += 40;
            replay.thread.slotPausePaly(false);
            // Lets the replay act on the resume without moving time, so that a step released too
            // early would already be in the list when it is counted.
            QVERIFY(replay.clock->settle());
            QCOMPARE(replay.clock->pushes().size(), 1);
        }
        QVERIFY(replay.clock->runToEnd(10000 * usPerMs));
        const QVector<TimedPush> pushes = replay.clock->pushes();
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(pushes.at(1).atUs, (200 + paused) * usPerMs);
        QCOMPARE(replay.ends().at(0).clockUs, (300 + paused) * usPerMs);
    }

    // pausePlay() holds the pushes but lets the schedule run on. The step due at 800 is held until
    // the resume at 1000 and goes out at that moment; the end is not moved, so the replay finishes
    // at 1000 too. Unlike slotPausePaly() it posts no pause event to the host.
    void pauseWithoutAccountingReleasesDueSteps()
    {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("pause"), stepsAt({200, 800}), 1000000);
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        replay.start();
        QVERIFY(replay.clock->runUntil(300 * usPerMs));
        QCOMPARE(replay.clock->pushes().size(), 1);

        replay.thread.pausePlay(true);
        QVERIFY(replay.clock->runUntil(1000 * usPerMs)); // past the second step's due time
        QCOMPARE(replay.clock->pushes().size(), 1);
        replay.thread.pausePlay(false);
        QVERIFY(replay.clock->runToEnd(10000 * usPerMs));

        const QVector<TimedPush> pushes = replay.clock->pushes();
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(pushes.at(1).atUs, 1000ll * usPerMs); // at once
        QCOMPARE(replay.ends().at(0).clockUs, 1000ll * usPerMs);
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}), 5000);
    }

    // If the flag set here survived start(), the replay would hold its only step and the wait
    // below would run out. It also shows that a pause with no replay running sends the host
    // nothing.
    void pauseOutsideTheLoopPostsNothing()
    {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("idle"), stepsAt({0}), 20000);
        QVERIFY(!path.isEmpty());
        Replay replay(path);
        replay.thread.slotPausePaly(true); // not running yet: flag only, and the start clears it
        replay.start();
        QVERIFY(replay.thread.wait(10000));
        QCOMPARE(PushRecorder::instance().count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}), 5000);
    }

    // A manual stop wins over repeatTimes, as the row with 2 shows by going past two rounds.
    // Without a manual stop, 0 also means no limit, and -1 becomes 4294967295 when loaded, so it
    // does not end the replay in this test.
    void runsUntilStopped_data()
    {
        QTest::addColumn<int>("repeatTimes");
        QTest::addColumn<bool>("manualStop");

        QTest::newRow("manual stop") << 1 << true;
        QTest::newRow("manual stop ignores repeatTimes") << 2 << true;
        QTest::newRow("repeatTimes 0") << 0 << false;
        QTest::newRow("negative repeatTimes") << -1 << false;
    }

    // Rounds of 100 ms with one step at 10. By 450 the step has gone out at 10, 110, 210, 310 and
    // 410, which makes five pushes, and four reports came at 100 to 400 with the values 2 to 5.
    void runsUntilStopped()
    {
        QFETCH(int, repeatTimes);
        QFETCH(bool, manualStop);

        const QString path = writeRecordPair(recordDir(), QStringLiteral("loop"), stepsAt({10}), 100000,
                                             replaySettings(repeatTimes, manualStop, 0, 0, 0));
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        replay.start();
        QVERIFY(replay.clock->runUntil(450 * usPerMs));
        QVERIFY(replay.thread.isRunning());
        replay.thread.slotStopPlay();
        // The limit is the clock's present reading, so the stop has to take effect at once. The
        // end is at 450 and not at 500, where the fifth round would have finished.
        QVERIFY(replay.clock->runToEnd(450 * usPerMs));

        const QVector<Mark> rounds = replay.rounds();
        QCOMPARE(rounds.size(), 4);
        for (int i = 0; i < rounds.size(); ++i) {
            QCOMPARE(rounds.at(i).value, i + 2);
            QCOMPARE(rounds.at(i).clockUs, (100ll * (i + 1)) * usPerMs);
        }
        QCOMPARE(replay.clock->pushes().size(), 5);
        QCOMPARE(replay.ends().at(0).clockUs, 450ll * usPerMs);
        QCOMPARE(replay.endFileNames(), QStringList{path});
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}), 5000);
    }

    void stopWakesASleepingReplay_data()
    {
        QTest::addColumn<QString>("how");

        QTest::newRow("stopPlay") << "stopPlay";
        QTest::newRow("slotStopPlay") << "slotStopPlay";
        QTest::newRow("requestInterruption") << "requestInterruption";
        QTest::newRow("interruption through a QThread pointer") << "QThread";
        QTest::newRow("stop while paused") << "paused";
    }

    // Uses the real clock, because the point is that a thread truly asleep is woken. The only step
    // is due after 30 s and the record lasts 60 s, so a stop that merely set a flag would be
    // noticed far too late.
    void stopWakesASleepingReplay()
    {
        QFETCH(QString, how);

        const QString path = writeRecordPair(recordDir(), QStringLiteral("long"), stepsAt({30000}), 60000000);
        QVERIFY(!path.isEmpty());
        Replay replay(path);
        replay.start();
        qint64 until = 0;
        // Waits until the replay reports that it is sleeping, and until when, before stopping it.
        // Without this the stop could arrive during the load and the test would not exercise the
        // wake-up.
        QTRY_VERIFY_WITH_TIMEOUT(replay.thread.waitsForTesting(&until), 5000);
        QCOMPARE(until, 30000ll * usPerMs);
        if (how == QLatin1String("paused")) {
            // A paused replay has no due time to wake for, so it sleeps without a deadline. A stop
            // is then the only thing left in this test that can end it.
            replay.thread.slotPausePaly(true);
            QTRY_VERIFY_WITH_TIMEOUT(replay.thread.waitsForTesting(&until), 5000);
            QCOMPARE(until, ReplayTestClock::noDeadline);
        }

        // requestInterruption() is not virtual in QThread, so the call through a QThread pointer
        // in the last branch runs the base version and skips anything the derived class does. It
        // has to wake the replay all the same. The slot called by name runs at once, since the
        // thread object belongs to the test's thread.
        if (how == QLatin1String("stopPlay") || how == QLatin1String("paused"))
            replay.thread.stopPlay();
        else if (how == QLatin1String("slotStopPlay"))
            QVERIFY(QMetaObject::invokeMethod(&replay.thread, "slotStopPlay"));
        else if (how == QLatin1String("requestInterruption"))
            replay.thread.requestInterruption();
        else
            static_cast<QThread*>(&replay.thread)->requestInterruption();

        QVERIFY(replay.thread.wait(5000)); // instead of the 30 s until the step is due
        QCOMPARE(PushRecorder::instance().count(), 0);
        QCOMPARE(replay.ends().size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.count(STOP_PLAYRECORDING), 1, 5000);
        QVERIFY(LogCapture::instance().contains(QStringLiteral("End of play reocrd")));
    }

    void stopWhileLoadingIsKept()
    {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("early"), stepsAt({0}), 5000000);
        QVERIFY(!path.isEmpty());
        // The connection below must be direct. The thread object belongs to the test's thread, so
        // an automatic connection would queue the call there, and the test is blocked in wait()
        // and would not deliver it.
        Replay replay(path);
        // Emitted at the end of the load, on the replay thread, before the loop starts.
        QObject::connect(
            &replay.thread, &PlayRecordThread::repeatTime, &replay.thread, [&replay] { replay.thread.stopPlay(); },
            Qt::DirectConnection);
        replay.start();
        // The record lasts 5 s, so this 2 s wait fails if the stop made during the load is
        // forgotten when the loop starts. The step at 0 must not go out either, although it is due
        // at once.
        QVERIFY(replay.thread.wait(2000));
        QCOMPARE(PushRecorder::instance().count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}), 5000);
    }

    // Two hours are 7200000 ms, so the second push is due at 10 + 7200000 + 100 = 7200110 ms. In
    // microseconds that is more than 32 bits can hold, so a schedule computed in 32 bits would
    // send it far too early.
    void twoHourLoopIntervalHoldsTheNextRound()
    {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("hours"), stepsAt({10}), 100000,
                                             replaySettings(2, false, 2, 0, 0));
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        replay.start();
        const qint64 secondPush = 10 + 7200000 + 100;
        // One microsecond before the due time the step must still be held. The report of round 2
        // has been out since 100 ms: it marks the end of round 1, not the end of the interval.
        QVERIFY(replay.clock->runUntil(secondPush * usPerMs - 1));
        QCOMPARE(replay.clock->pushes().size(), 1);
        QCOMPARE(replay.rounds().size(), 1);
        QCOMPARE(replay.rounds().at(0).value, 2);
        QCOMPARE(replay.rounds().at(0).clockUs, 100ll * usPerMs);
        QVERIFY(replay.clock->runToEnd((secondPush + 1000) * usPerMs));
        QCOMPARE(replay.clock->pushes().size(), 2);
        QCOMPARE(replay.clock->pushes().at(1).atUs, secondPush * usPerMs);
        QCOMPARE(replay.ends().at(0).clockUs, secondPush * usPerMs); // its round's length has long passed
    }

    // `interval` and `due` are in microseconds. A step is due at stepId + (round - 1) x (round
    // length + interval), where the round length is the duration but at least 1000.
    void scheduleArithmetic_data()
    {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<uint>("duration");
        QTest::addColumn<uint>("stepId");
        QTest::addColumn<qlonglong>("round");
        QTest::addColumn<qlonglong>("interval");
        QTest::addColumn<qlonglong>("due");

        QTest::newRow("first round is the step time")
            << 0 << 0 << 1 << 2000000u << 500000u << 1ll << 1000000ll << 500000ll;
        // 1500000 + 2 x (2000000 + 1000000) = 7500000, the same figure as the last push of the
        // first roundSchedule row.
        QTest::newRow("text example, third round")
            << 0 << 0 << 1 << 2000000u << 1500000u << 3ll << 1000000ll << 7500000ll;
        QTest::newRow("two hours") << 2 << 0 << 0 << 100000u << 10000u << 2ll << 7200000000ll
                                   << 10000ll + 7200000000ll + 100000ll;
        // The largest interval the 8-bit parts allow: 255 x 3600 + 255 x 60 + 255 = 933555 s. The
        // extra 1000 is the shortest round length, used since the duration is 0.
        QTest::newRow("largest interval, no duration")
            << 255 << 255 << 255 << 0u << 0u << 2ll << 933555000000ll << 933555000000ll + 1000ll;
        QTest::newRow("no duration, no interval: rounds 1 ms apart") << 0 << 0 << 0 << 0u << 0u << 3ll << 0ll << 2000ll;
        QTest::newRow("duration below 1 ms") << 0 << 0 << 0 << 999u << 5u << 2ll << 0ll << 1005ll;
        // The step time and two full rounds add up to 12884901885 µs, about three times what 32
        // bits hold, so the sum must be made in 64 bits.
        QTest::newRow("longest duration, no wrap")
            << 0 << 0 << 0 << 4294967295u << 4294967295u << 3ll << 0ll << 3ll * 4294967295ll;
    }

    void scheduleArithmetic()
    {
        QFETCH(int, hours);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(uint, duration);
        QFETCH(uint, stepId);
        QFETCH(qlonglong, round);

        // The schedule functions need only the interval parts and the duration, so they are
        // checked on a bare information object, with no thread and no files.
        PlayRecordThreadPrivate info;
        info.hours = uint8_t(hours);
        info.minute = uint8_t(minute);
        info.second = uint8_t(second);
        info.duration = duration;
        QTEST(qlonglong(ReplaySchedule::loopInterval(info)), "interval");
        QTEST(qlonglong(ReplaySchedule::dueTime(stepId, round, info)), "due");
        // roundEnd leaves the interval out: it is the round length times the round number. With an
        // interval set, a later round's last push can therefore lie beyond its roundEnd, and the
        // replay then ends with that push.
        QCOMPARE(qlonglong(ReplaySchedule::roundEnd(round, info)), qMax(qlonglong(duration), 1000ll) * round);
    }

    // No steps is not an error: the replay starts, waits one duration and ends. Neither the 3
    // rounds nor the manual stop apply, so there is no endless loop of empty rounds and no round
    // report.
    void emptyStepFileEndsAfterTheDuration()
    {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("empty"), {}, 300000,
                                             replaySettings(3, true, 0, 0, 0));
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        replay.start();
        QVERIFY(replay.clock->runToEnd(10000 * usPerMs));
        QCOMPARE(replay.clock->pushes().size(), 0);
        QCOMPARE(replay.ends().at(0).clockUs, 300ll * usPerMs);
        QVERIFY(replay.rounds().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}), 5000);
    }

    // Type and code are expected as unsigned 16-bit numbers, so 65535 and 32768 stay positive,
    // while value and event type are signed, so -1 and INT_MIN come through as negatives.
    void stepValuesReachTheCallback_data()
    {
        QTest::addColumn<QByteArray>("step");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("eventType");

        QTest::newRow("(3, 57, -1, 1) at one second")
            << QByteArray::fromHex("03003900FFFFFFFF40420F0001000000") << 3 << 57 << -1 << 1;
        QTest::newRow("high bits") << QByteArray::fromHex("FFFF00800000008000000000FFFFFFFF") << 65535 << 32768
                                   << INT_MIN << -1;
    }

    // The bytes go into the step file as they stand, without encodeSteps(). An error made alike in
    // the fixture's encoder and in the reader would otherwise cancel out and stay hidden.
    void stepValuesReachTheCallback()
    {
        QFETCH(QByteArray, step);
        const QString stepPath = recordDir() + QStringLiteral("values.record");
        QVERIFY(writeBytes(stepPath, step));
        const QString description = writeDescription(QStringLiteral("values"),
                                                     QJsonDocument(captureDescription(stepPath, 1000000)).toJson());
        QVERIFY(!description.isEmpty());
        Replay replay(description, true, On::TestClock);
        replay.start();
        QVERIFY(replay.clock->runToEnd(10000 * usPerMs));

        const QVector<TimedPush> pushes = replay.clock->pushes();
        QCOMPARE(pushes.size(), 1);
        QTEST(pushes.at(0).type, "type");
        QTEST(pushes.at(0).code, "code");
        QTEST(pushes.at(0).value, "value");
        QTEST(pushes.at(0).eventType, "eventType");
    }

    // A null `second` means that no file is written, the word "valid" asks for a proper record
    // pair, and anything else is written as the description's contents.
    void reusedThreadReplaysOnlyWhatItLoaded_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("pushes");
        QTest::addColumn<QList<int>>("events");

        const QList<int> refused{STOP_PLAYRECORDING};
        QTest::newRow("second description missing") << QByteArray() << 0 << refused;
        QTest::newRow("second description not JSON") << QByteArray("{\"fileName\":") << 0 << refused;
        QTest::newRow("second description empty object") << QByteArray("{}") << 0 << refused;
        QTest::newRow("second description valid")
            << QByteArray("valid") << 2 << QList<int>{START_WORKING, STOP_PLAYRECORDING};
    }

    // The first record is replayed to its end, then the same thread gets another file. If the
    // steps of the first run were kept, a refused second description would push the old step
    // again; with a valid one the count is the 2 steps of the new record alone.
    void reusedThreadReplaysOnlyWhatItLoaded()
    {
        QFETCH(QByteArray, second);
        const QString first = writeRecordPair(recordDir(), QStringLiteral("first"), stepsAt({0}), 20000);
        QVERIFY(!first.isEmpty());
        Replay replay(first);
        replay.start();
        QVERIFY(replay.thread.wait(10000));
        QCOMPARE(PushRecorder::instance().count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.events.size(), 2, 5000);
        // Cleared only after both events of the first run have arrived. One still on its way would
        // otherwise land in the second run's list.
        replay.window.events.clear();
        PushRecorder::instance().clear();

        QString next = recordDir() + QStringLiteral("second.config");
        if (second == "valid") {
            next = writeRecordPair(recordDir(), QStringLiteral("second"), stepsAt({0, 5}), 20000);
            QVERIFY(!next.isEmpty());
        } else if (!second.isNull()) {
            QVERIFY(writeBytes(next, second));
        }
        replay.thread.setFileName(next);
        replay.start();
        QVERIFY(replay.thread.wait(10000));

        QTEST(PushRecorder::instance().count(), "pushes");
        // One event is expected for a refused description and two for a valid one. The count is
        // awaited first because QTEST does not retry.
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types().size(), 2 - int(second != "valid"), 5000);
        QTEST(replay.window.types(), "events");
        // The Replay object is not rebuilt between the runs, so its end list holds both, each with
        // the file that was set at the time.
        QCOMPARE(replay.endFileNames(), (QStringList{first, next}));
    }

    // The replay thread runs no event loop: every run, the second one on the same thread too,
    // starts with a dispatcher that does nothing instead of the full one Qt would make for it on
    // the way to the replay clock, and its signals and events still reach the owner.
    void everyRunStartsWithAnIdleDispatcher()
    {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("idle"), stepsAt({0, 50}), 100000);
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        // The second pass matters because a dispatcher set for one run does not have to be there
        // in the next, so the thread has to provide it each time.
        for (int run = 1; run <= 2; ++run) {
            replay.start();
            // Waits until the replay has settled inside its run, so that the dispatcher is looked
            // at while the thread is using it.
            QVERIFY(replay.clock->settle());
            const QAbstractEventDispatcher* dispatcher = replay.thread.eventDispatcher();
            QVERIFY(dispatcher);
            // Checked by class name through the meta-object, which needs no access to Qt's private
            // dispatcher classes.
            QVERIFY(!dispatcher->inherits("QEventDispatcherUNIX"));
            QVERIFY(!dispatcher->inherits("QEventDispatcherGlib"));
            // The limit is counted from the present reading, because the clock does not start
            // again at 0 for the second run.
            QVERIFY(replay.clock->runToEnd(replay.clock->now() + 10000 * usPerMs));
            QTRY_COMPARE_WITH_TIMEOUT(replay.ends().size(), run, 5000);
        }
        QCOMPARE(replay.repeatTimes().size(), 2);
        QCOMPARE(replay.clock->pushes().size(), 4);
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(),
                                  (QList<int>{START_WORKING, STOP_PLAYRECORDING, START_WORKING, STOP_PLAYRECORDING}),
                                  5000);
        for (const QString& line : LogCapture::instance().lines())
            QVERIFY2(!line.contains(QLatin1String("EventDispatcher")), qPrintable(line));
    }

    // Both the callback and the window are optional. The schedule is kept without them, so the end
    // still comes at 100 ms and is still signalled, with nobody to push to.
    void runsWithoutCallbackOrWindow()
    {
        const QString path = writeRecordPair(recordDir(), QStringLiteral("bare"), stepsAt({0, 50}), 100000);
        QVERIFY(!path.isEmpty());
        Replay replay(path, false, On::TestClock);
        replay.start();
        QVERIFY(replay.clock->runToEnd(10000 * usPerMs));
        QCOMPARE(PushRecorder::instance().count(), 0);
        QCOMPARE(replay.clock->pushes().size(), 0);
        QCOMPARE(replay.ends().size(), 1);
        QCOMPARE(replay.ends().at(0).clockUs, 100ll * usPerMs);
        // Delivers whatever is waiting, so that the empty event list below means nothing was
        // posted, not that it has not arrived yet.
        QCoreApplication::sendPostedEvents();
        QVERIFY(replay.window.events.isEmpty());
    }

    // Calls pushEvent() directly on a thread that was never started; the callback then runs in the
    // caller's thread. With no callback the push is dropped quietly.
    void pushEventCallsTheCallbackUnlessPaused()
    {
        PlayRecordThread thread;
        thread.pushEvent(1, 2, 3, 4); // no callback yet
        QCOMPARE(PushRecorder::instance().count(), 0);

        thread.registerCallback(&PushRecorder::callback);
        QTest::ignoreMessage(QtWarningMsg, "Precondition failed: nullptr != callback");
        // A null callback is refused with a warning and the one registered before stays in place,
        // which the next push proves by arriving. A null window is refused in the same way.
        thread.registerCallback(nullptr);
        QTest::ignoreMessage(QtWarningMsg, "Precondition failed: nullptr != w");
        thread.setMainUI(nullptr);

        thread.pushEvent(1, 2, -3, 4);
        const QVector<PushedEvent> pushes = PushRecorder::instance().events();
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.at(0).value, -3);
        QCOMPARE(pushes.at(0).thread, QThread::currentThreadId());

        // A push made while paused is dropped, not stored: after the resume the count goes from 1
        // to 2 for the new push alone.
        thread.pausePlay(true);
        thread.pushEvent(1, 2, 3, 4);
        QCOMPARE(PushRecorder::instance().count(), 1);
        thread.pausePlay(false);
        thread.pushEvent(1, 2, 3, 4);
        QCOMPARE(PushRecorder::instance().count(), 2);
    }

    // A replay that ends with anything pressed releases exactly that, in frames, through the
    // callback and before it reports its end; one that ends with nothing pressed adds nothing.
    void endReleasesWhatIsHeld_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("stopAtMs");
        QTest::addColumn<bool>("fingersLift");
        QTest::addColumn<HeldInput::Pushes>("release");

        // When both kinds are held, the fingers are lifted first and the key is let go after them.
        // The order is part of the comparison.
        const HeldInput::Pushes both = HeldInput::fingersLifted() + HeldInput::keyLetGo();
        QTest::newRow("stopPlay at 1 s") << "stopPlay" << 1000 << true << both;
        QTest::newRow("slotStopPlay at 1 s") << "slotStopPlay" << 1000 << true << both;
        QTest::newRow("interruption at 1 s") << "requestInterruption" << 1000 << true << both;
        QTest::newRow("thread destroyed at 1 s") << "destroyed" << 1000 << true << both;
        QTest::newRow("stopped while paused at 1 s") << "paused" << 1000 << true << both;
        // By 4 s the record itself has let go of the key, so only the fingers are left to release.
        // Releasing the key again would be an extra push and fail the test.
        QTest::newRow("stopPlay at 4 s, key let go") << "stopPlay" << 4000 << true << HeldInput::fingersLifted();
        QTest::newRow("record ends with the fingers down") << "end" << 0 << false << HeldInput::fingersLifted();
        QTest::newRow("record ends with nothing down") << "end" << 0 << true << HeldInput::Pushes();
    }

    // Built without the Replay helper, because one row deletes the thread while it runs and the
    // clock has to outlive it so that its pushes can be read afterwards.
    void endReleasesWhatIsHeld()
    {
        QFETCH(QString, how);
        QFETCH(int, stopAtMs);
        QFETCH(bool, fingersLift);
        QFETCH(HeldInput::Pushes, release);

        const QVector<FixtureStep> steps = HeldInput::steps(fingersLift);
        const QString path = writeRecordPair(recordDir(), QStringLiteral("held"), steps, HeldInput::durationUs);
        QVERIFY(!path.isEmpty());
        auto* thread = new PlayRecordThread;
        ReplayTestClock clock(*thread);
        HostWindow window;
        thread->setFileName(path);
        thread->setMainUI(&window);
        thread->registerCallback(&ReplayTestClock::callback);
        // Written on the replay thread and read here, hence atomic. The -1 shows a missing end
        // signal, and the direct connection takes the count at the very moment the end is
        // reported, not later.
        std::atomic<int> pushesAtEnd{-1};
        QObject::connect(
            thread, &PlayRecordThread::sigThreadEnd, thread, [&] { pushesAtEnd = clock.pushes().size(); },
            Qt::DirectConnection);
        thread->start();

        int before = 0;
        if (how == QLatin1String("end")) {
            QVERIFY(clock.runToEnd(60000 * usPerMs));
            // All steps have been pushed when the record ends by itself, so whatever follows them
            // is the release.
            before = steps.size();
        } else {
            QVERIFY(clock.runUntil(stopAtMs * usPerMs));
            if (how == QLatin1String("paused")) {
                thread->slotPausePaly(true); // a pause leaves the instance as it is
                QVERIFY(clock.runUntil((stopAtMs + 500) * usPerMs));
            }
            before = clock.pushes().size();
            // Makes sure the stop falls between the presses and the end of the record. Otherwise
            // nothing might be held and the comparison below would say little.
            QVERIFY(before > HeldInput::pressSteps && before < steps.size());
            if (how == QLatin1String("stopPlay") || how == QLatin1String("paused"))
                thread->stopPlay();
            else if (how == QLatin1String("slotStopPlay"))
                QVERIFY(QMetaObject::invokeMethod(thread, "slotStopPlay"));
            else if (how == QLatin1String("requestInterruption"))
                thread->requestInterruption();
        }
        if (how == QLatin1String("destroyed")) {
            // Deleting a running thread must stop it, let it release what is held and wait for it.
            // The null pointer makes the later delete harmless in this row.
            delete thread;
            thread = nullptr;
        } else {
            QVERIFY(thread->wait(10000));
        }

        const QVector<TimedPush> pushes = clock.pushes();
        QCOMPARE(pushesFrom(pushes, before), release);
        QCOMPARE(pushesAtEnd.load(), pushes.size()); // all of it before the end is reported
        // Releases go out at the moment of the end, not at some later step's time: 5500 ms when
        // the record runs out, the stop time otherwise, and 500 ms more when it was paused first.
        for (int i = before; i < pushes.size(); ++i)
            QCOMPARE(
                pushes.at(i).atUs,
                (how == QLatin1String("end") ? 5500ll : qint64(stopAtMs + (how == QLatin1String("paused") ? 500 : 0)))
                    * usPerMs);
        delete thread;
        QTRY_COMPARE_WITH_TIMEOUT(window.types().count(STOP_PLAYRECORDING), 1, 5000);
        QCOMPARE(window.types().last(), int(STOP_PLAYRECORDING));
    }

    // With no callback the end pushes nothing either (and nothing is left to release next time).
    void endWithoutCallbackPushesNothing()
    {
        // The fingers are left down at the end of this record, so a release would be due if
        // anything had reached an instance.
        const QString path = writeRecordPair(recordDir(), QStringLiteral("held"), HeldInput::steps(false),
                                             HeldInput::durationUs);
        QVERIFY(!path.isEmpty());
        Replay replay(path, false, On::TestClock);
        replay.start();
        QVERIFY(replay.clock->runToEnd(60000 * usPerMs));
        QCOMPARE(replay.clock->pushes().size(), 0);
    }

    // A description with no duration, one step at 0 and no interval that runs until stopped:
    // rounds of at least 1 ms, and a busy owner gets one report carrying the latest round, not a
    // queue of them.
    void roundsWithoutDurationDoNotFlood()
    {
        const QString stepPath = recordDir() + QStringLiteral("flood.record");
        QVERIFY(writeBytes(stepPath, encodeSteps(stepsAt({0}))));
        QJsonObject description = captureDescription(stepPath, 0, replaySettings(1, true, 0, 0, 0));
        // Removes the key altogether instead of leaving it at 0. The missing duration reads as 0,
        // and each round then lasts the shortest length, 1 ms.
        description.remove(keyDuration);
        const QString path = writeDescription(QStringLiteral("flood"), QJsonDocument(description).toJson());
        QVERIFY(!path.isEmpty());
        Replay replay(path, true, On::TestClock);
        int reports = 0;
        QObject::connect(&replay.thread, &PlayRecordThread::roundComplete, [&reports] { ++reports; });
        replay.start();
        // The owner's thread does not look at its events while the replay runs 2 s of rounds.
        qint64 until = 0;
        for (int ms = 0; ms < 2000; ++ms) {
            // KeepPosted leaves the events for this thread undelivered, which plays the part of an
            // owner too busy to look. With the usual settling the reports would be delivered one
            // by one.
            QVERIFY(replay.clock->settle(&until, ReplayTestClock::KeepPosted));
            QCOMPARE(until, qint64(ms + 1) * usPerMs); // one round per millisecond
            replay.clock->advanceTo((ms + 1) * usPerMs);
        }
        // Lets the round that begins at 2000 ms push its step before the stop. That is round 2001,
        // so there are 2001 pushes, and the single report delivered carries 2001.
        QVERIFY(replay.clock->settle(&until, ReplayTestClock::KeepPosted));
        // 2000 rounds have been completed, but nothing has been handed to this thread yet.
        QCOMPARE(reports, 0);
        replay.thread.stopPlay();
        QVERIFY(replay.thread.wait(10000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(reports, 1);
        QCOMPARE(replay.rounds().last().value, 2001);
        QCOMPARE(replay.clock->pushes().size(), 2001); // the step once per round
    }

    // Steps 50 µs apart keep the replay in the last stretch before a due step, where it spins
    // rather than sleeps, nearly all the time: pauses, resumes and stops that arrive there (at
    // varied moments, many times over) lose no step, repeat none and keep the order.
    void changesAmidDenseStepsKeepEveryStep_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("pauses and resumes with accounting") << "slotPausePaly";
        QTest::newRow("pauses and resumes without accounting") << "pausePlay";
        QTest::newRow("a stop") << "stop";
    }

    // Runs on the real clock, since the spinning and the races with it do not happen on a
    // simulated one. Each step carries its own index, so a lost, doubled or swapped step shows at
    // the first push whose value differs from its place.
    void changesAmidDenseStepsKeepEveryStep()
    {
        QFETCH(QString, how);
        const int count = 1000;
        QVector<FixtureStep> steps;
        // Steps lie at 1000, 1050 and so on up to 50950 µs, and the record lasts 51000.
        for (int i = 0; i < count; ++i)
            steps.push_back({3, 53, uint32_t(i), uint32_t(1000 + 50 * i), 1});
        const QString path = writeRecordPair(recordDir(), QStringLiteral("dense"), steps, 1000u + 50u * count);
        // The fixed seed repeats the same sequence of delays in each run of the test. Delays of 0
        // to 120 µs cover more than two gaps between steps, so changes land at different points of
        // a gap.
        std::mt19937 random(28);
        std::uniform_int_distribution<int> jitterUs(0, 120);
        for (int attempt = 0; attempt < 10; ++attempt) {
            PushRecorder::instance().clear();
            Replay replay(path);
            replay.start();
            QTRY_VERIFY_WITH_TIMEOUT(PushRecorder::instance().count() > 0, 5000);
            if (how == QLatin1String("stop")) {
                // Up to 12 ms after the first push, which is well inside the 51 ms record, so the
                // stop is aimed at the middle of the steps.
                std::this_thread::sleep_for(std::chrono::microseconds(jitterUs(random) * 100));
                replay.thread.stopPlay();
            } else {
                for (int i = 0; i < 20 && replay.thread.isRunning(); ++i) {
                    const bool accounted = how == QLatin1String("slotPausePaly");
                    accounted ? replay.thread.slotPausePaly(true) : replay.thread.pausePlay(true);
                    std::this_thread::sleep_for(std::chrono::microseconds(jitterUs(random)));
                    accounted ? replay.thread.slotPausePaly(false) : replay.thread.pausePlay(false);
                    std::this_thread::sleep_for(std::chrono::microseconds(jitterUs(random)));
                }
            }
            QVERIFY(replay.thread.wait(10000));
            const QVector<PushedEvent> pushes = PushRecorder::instance().events();
            // A pause only delays steps, so all 1000 must arrive. After a stop a shorter run is
            // right, but it must still be an unbroken beginning of the record.
            if (how != QLatin1String("stop"))
                QCOMPARE(pushes.size(), count);
            QVERIFY(!pushes.isEmpty() && pushes.size() <= count);
            for (int i = 0; i < pushes.size(); ++i) {
                if (pushes.at(i).value != i)
                    QFAIL(qPrintable(QStringLiteral("attempt %1: push %2 carries step %3")
                                         .arg(attempt)
                                         .arg(i)
                                         .arg(pushes.at(i).value)));
            }
            QCOMPARE(replay.ends().size(), 1);
        }
    }

    void millionStepsReplay()
    {
        // The steps come in four blocks of 250000, due at 0, 1000, 2000 and 3000 µs, in a record
        // of 5 ms. No replay can keep up with that, so this shows that steps which are overdue are
        // still sent, once each and in order, and not skipped to catch up.
        const int count = 1000000;
        QVector<FixtureStep> steps;
        steps.reserve(count);
        for (int i = 0; i < count; ++i)
            steps.push_back({1, 0, uint32_t(i), uint32_t(i / (count / 4)) * 1000u, 0});
        const QString path = writeRecordPair(recordDir(), QStringLiteral("million"), steps, 5000);
        QVERIFY(!path.isEmpty());
        Replay replay(path);
        replay.start();
        // The limit is generous because pushing a million steps takes as long as the machine
        // needs, far beyond the record's own 5 ms.
        QVERIFY(replay.thread.wait(120000));

        const QVector<PushedEvent> pushes = PushRecorder::instance().events();
        QCOMPARE(pushes.size(), count);
        for (int i = 0; i < count; ++i) {
            if (pushes.at(i).value != i)
                QFAIL(qPrintable(QStringLiteral("push %1 carries step %2").arg(i).arg(pushes.at(i).value)));
        }
        QTRY_COMPARE_WITH_TIMEOUT(replay.window.types(), (QList<int>{START_WORKING, STOP_PLAYRECORDING}), 5000);
    }
};

TARVIK_TEST_MAIN(PlayRecordThreadTest)
#include "tst_playrecordthread.moc"
