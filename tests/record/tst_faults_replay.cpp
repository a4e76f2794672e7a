// Replays of step files and descriptions that are not what they should be: files that change
// size while the replay reads them, and things that are no regular file at all. The replay always
// ends, pushes only whole steps that were in the file, in order, and reports its end.
#include "faultfixture.h"
#include "hostwindow.h"
#include "logcapture.h"
#include "pushrecorder.h"
#include "record/playrecordthread.h"
#include "testenv.h"

#include <QtCore/QDir>
#include <QtTest/QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Step i carries the value i, so a step pushed from anywhere else than its place shows. The steps
// are positions (ABS_MT_POSITION_X): they press nothing, so the replay's end releases nothing.
QByteArray numberedSteps(int count)
{
    QVector<FixtureStep> steps;
    for (int i = 0; i < count; ++i)
        steps.push_back({3, 53, uint32_t(i), 0, 4});
    return encodeSteps(steps);
}

struct Replay {
    HostWindow window;
    PlayRecordThread thread;

    explicit Replay(const QString& description)
    {
        thread.setFileName(description);
        thread.setMainUI(&window);
        thread.registerCallback(&PushRecorder::callback);
    }

    // Ends by itself within the time, and its end has been posted.
    bool runToEnd(int ms = 20000)
    {
        thread.start();
        return thread.wait(ms) && QTest::qWaitFor([this] { return window.count(STOP_PLAYRECORDING) == 1; }, ms);
    }
};

} // namespace

class TestFaultsReplay : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        PushRecorder::instance().clear();
    }

    // The step file's name flips, by rename(), between the record's own step file and a symbolic
    // link to a file outside, while the same record is replayed again and again: a replay pushes
    // the record's steps or refuses the link, never the outside file's bytes.
    void linkSwappedInDuringReplaysIsNeverPlayed()
    {
        const QString dir = TestEnv::recordDirectory();
        const QString outsideFolder = QDir::homePath() + QStringLiteral("/outside/");
        QVERIFY(QDir().mkpath(outsideFolder));
        const QString outside = outsideFolder + QStringLiteral("secret.record");
        QVERIFY(writeBytes(outside, encodeSteps({{9, 99, 999, 0, 9}})));
        const QString description = writeRecordPair(dir, QStringLiteral("Game"), {{3, 53, 7, 0, 4}}, 0);
        const QString own = dir + QStringLiteral(".own");
        QVERIFY(QFile::copy(dir + QStringLiteral("Game.record"), own));

        const QByteArray target = QFile::encodeName(dir + QStringLiteral("Game.record"));
        const QByteArray ownName = QFile::encodeName(own);
        const QByteArray outsideName = QFile::encodeName(outside);
        const QByteArray fileTemp = QFile::encodeName(dir + QStringLiteral(".file"));
        const QByteArray linkTemp = QFile::encodeName(dir + QStringLiteral(".link"));
        std::atomic<bool> stop{false};
        std::thread swapper([&] {
            while (!stop.load()) {
                ::unlink(fileTemp.constData());
                if (::link(ownName.constData(), fileTemp.constData()) == 0)
                    ::rename(fileTemp.constData(), target.constData());
                ::unlink(linkTemp.constData());
                if (::symlink(outsideName.constData(), linkTemp.constData()) == 0)
                    ::rename(linkTemp.constData(), target.constData());
            }
        });

        int played = 0;
        int refused = 0;
        for (int i = 0; i < 300 || (i < 5000 && (played == 0 || refused == 0)); ++i) {
            const int before = PushRecorder::instance().count();
            Replay replay(description);
            if (!replay.runToEnd())
                break;
            if (PushRecorder::instance().count() == before)
                ++refused;
            else
                ++played;
        }
        stop = true;
        swapper.join();
        int outsidePushes = 0;
        for (const PushedEvent& e : PushRecorder::instance().events())
            outsidePushes += e.type == 9 || e.value == 999 ? 1 : 0;
        qInfo("%d replays played the record, %d refused the link", played, refused);
        QCOMPARE(outsidePushes, 0);
        QVERIFY(played > 0);
        QVERIFY(refused > 0);
    }

    // A writer keeps growing and shrinking the step file, through sizes that are whole steps and
    // sizes that are not, while replays load it again and again.
    void stepFileChangesSizeWhileLoading()
    {
        const int fullSteps = 100;
        const QByteArray full = numberedSteps(fullSteps) + QByteArray(8, '\x01');
        const QString description = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Moving"), {}, 0);
        QVERIFY(!description.isEmpty());
        const QString stepFile = TestEnv::recordDirectory() + QStringLiteral("Moving.record");

        std::atomic<bool> stop{false};
        std::atomic<int> changes{0};
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(stepFile).constData(), O_WRONLY);
            if (fd < 0)
                return;
            // Growing writes the very bytes that belong at each offset, and shrinking only cuts:
            // whatever a reader catches at an offset is always the file's own byte for it.
            const off_t sizes[] = {1600, 808, 800, 16, 0};
            while (!stop) {
                if (::pwrite(fd, full.constData(), size_t(full.size()), 0) != full.size())
                    break;
                for (off_t size : sizes) {
                    if (::ftruncate(fd, size) != 0)
                        break;
                    ++changes;
                }
            }
            ::close(fd);
        });

        int played = 0;
        int refused = 0;
        for (int i = 0; i < 60; ++i) {
            PushRecorder::instance().clear();
            Replay replay(description);
            QVERIFY2(replay.runToEnd(), qPrintable(QStringLiteral("replay %1 did not end").arg(i)));
            const QVector<PushedEvent> pushes = PushRecorder::instance().events();
            // A read that races a write may see the bytes before they land (zeros), never others.
            for (int k = 0; k < pushes.size(); ++k) {
                const PushedEvent& e = pushes.at(k);
                QVERIFY2((e.value == k && e.type == 3 && e.code == 53 && e.eventType == 4)
                             || (e.value == 0 || e.type == 0 || e.code == 0 || e.eventType == 0),
                         qPrintable(QStringLiteral("step %1 pushed as %2 %3 %4 %5")
                                        .arg(k)
                                        .arg(e.type)
                                        .arg(e.code)
                                        .arg(e.value)
                                        .arg(e.eventType)));
            }
            QVERIFY(pushes.size() <= fullSteps);
            if (replay.window.count(START_WORKING) == 1) {
                ++played;
            } else {
                ++refused;
                QVERIFY(pushes.isEmpty());
            }
        }
        stop = true;
        writer.join();
        QVERIFY(changes > 0);
        qInfo("%d replays played, %d refused a step file of no whole steps", played, refused);
    }

    // Things where a step file should be that a reader must not wait on or read forever.
    void stepFileIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("directory") << "directory";
        QTest::newRow("link to an endless device") << "device";
    }

    void stepFileIsNoRegularFile()
    {
        QFETCH(QString, kind);
        const QString description = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Odd"),
                                                    {{1, 2, 3, 0, 4}}, 1000);
        QVERIFY(!description.isEmpty());
        const QString stepFile = TestEnv::recordDirectory() + QStringLiteral("Odd.record");
        QVERIFY(QFile::remove(stepFile));
        const QByteArray native = QFile::encodeName(stepFile);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(native.constData(), 0644), 0);
        else if (kind == QLatin1String("directory"))
            QVERIFY(QDir().mkpath(stepFile));
        else
            QCOMPARE(::symlink("/dev/zero", native.constData()), 0);

        LogCapture log;
        Replay replay(description);
        QVERIFY(replay.runToEnd());
        QCOMPARE(replay.window.count(START_WORKING), 0);
        QCOMPARE(PushRecorder::instance().count(), 0);
        QVERIFY(log.contains(QStringLiteral("Exception when read file.")));
    }

    void descriptionIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("directory") << "directory";
    }

    void descriptionIsNoRegularFile()
    {
        QFETCH(QString, kind);
        const QString description = TestEnv::recordDirectory() + QStringLiteral("Odd.config");
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(description).constData(), 0644), 0);
        else
            QVERIFY(QDir().mkpath(description));

        LogCapture log;
        Replay replay(description);
        QVERIFY(replay.runToEnd());
        QCOMPARE(replay.window.count(START_WORKING), 0);
        QVERIFY(log.contains(QStringLiteral("Read file error: File can not be read")));
    }
};

TARVIK_TEST_MAIN(TestFaultsReplay)
#include "tst_faults_replay.moc"
