// The push callback is called from replay threads: it must take events from any number of
// threads at once, lose none, keep each thread's order and hand them to the GUI thread only.
#include "mainwindow.h"
#include "instancecanvas.h"
#include "pushchannel.h"
#include "scriptedprompts.h"
#include "testenv.h"
#include "touchencoder.h"

#include <atomic>
#include <thread>
#include <vector>

class TestPushChannel : public QObject
{
    Q_OBJECT

private slots:
    void deliversEveryPushInOrderOnTheGuiThread()
    {
        PushChannel channel;
        constexpr int threads = 8;
        constexpr int pushesPerThread = 3000;
        QVector<QVector<int>> received(threads);
        bool onGuiThread = true;
        int total = 0;
        connect(&channel, &PushChannel::pushed, this, [&](const QVector<PushedEvent>& events) {
            onGuiThread = onGuiThread && QThread::currentThread() == qApp->thread();
            for (const PushedEvent& e : events) {
                received[e.event.code] << e.event.value; // code names the thread, value counts its pushes
                ++total;
            }
        });
        std::vector<std::thread> pushers;
        for (int t = 0; t < threads; ++t) {
            pushers.emplace_back([t] {
                for (int i = 0; i < pushesPerThread; ++i)
                    PushChannel::callback(3, t, i, 0);
            });
        }
        for (std::thread& pusher : pushers)
            pusher.join();
        QTRY_COMPARE_WITH_TIMEOUT(total, threads * pushesPerThread, 10000);
        QVERIFY(onGuiThread);
        for (int t = 0; t < threads; ++t) {
            QCOMPARE(received.at(t).size(), pushesPerThread);
            for (int i = 0; i < pushesPerThread; ++i)
                QCOMPARE(received.at(t).at(i), i);
        }
    }

    void stampsEachPushOnItsThread()
    {
        PushChannel channel;
        QVector<PushedEvent> events;
        connect(&channel, &PushChannel::pushed, this, [&](const QVector<PushedEvent>& batch) { events << batch; });
        const auto before = std::chrono::steady_clock::now();
        std::thread([] { PushChannel::callback(1, 2, 3, 4); }).join();
        const auto after = std::chrono::steady_clock::now();
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 1, 5000);
        QCOMPARE(events.first().event, (InputEvent{1, 2, 3, 4}));
        QVERIFY(events.first().at >= before && events.first().at <= after);
    }

    void dropsPushesWhenNoChannelListens()
    {
        QVERIFY(PushChannel::callback(1, 2, 3, 4) == nullptr);
        // The channel goes while a replay thread keeps pushing: nothing crashes, and what was
        // waiting for the old channel is not handed to the next one.
        std::atomic<bool> stop{false};
        std::atomic<int> pushes{0};
        auto* channel = new PushChannel;
        std::thread pusher([&] {
            while (!stop) {
                PushChannel::callback(1, 2, 3, 4);
                ++pushes;
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(pushes > 1000, 5000);
        delete channel;
        const int afterDelete = pushes;
        QTRY_VERIFY_WITH_TIMEOUT(pushes > afterDelete + 1000, 5000);
        stop = true;
        pusher.join();

        PushChannel next;
        int delivered = 0;
        connect(&next, &PushChannel::pushed, this,
                [&](const QVector<PushedEvent>& batch) { delivered += batch.size(); });
        QCoreApplication::processEvents();
        QCOMPARE(delivered, 0);
        PushChannel::callback(9, 9, 9, 9);
        QTRY_COMPARE_WITH_TIMEOUT(delivered, 1, 5000);
    }

    void replayedPushesAreDrawnOnTheCanvas()
    {
        ScriptedPrompts prompts;
        MainWindow window(nullptr, &prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A replay thread pushing a stroke, step by step, as the plugin does.
        std::thread replay([] {
            TouchEncoder encoder;
            InputEvents stream = encoder.press(1, QPoint(100, 200));
            for (int y = 210; y <= 800; y += 10)
                stream << encoder.move(1, QPoint(100, y));
            stream << encoder.release(1);
            for (const InputEvent& e : stream)
                PushChannel::callback(e.type, e.code, e.value, e.kind);
        });
        replay.join();
        QTRY_COMPARE_WITH_TIMEOUT(window.canvas()->replayTrails().trails().size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(window.canvas()->replayTrails().trails().first().points.size(), 61, 5000);
        QVERIFY(!window.canvas()->replayTrails().trails().first().active);
        // Nothing of a replay is taken for input of a recording.
        QVERIFY(window.canvas()->liveTrails().trails().isEmpty());
    }
};

TARVIK_TEST_MAIN(TestPushChannel)
#include "tst_pushchannel.moc"
