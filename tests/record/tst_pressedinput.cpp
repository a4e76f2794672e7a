// What a replay holds down, from the events it pushed, and the frames that release it.
#include "record/pressedinput.h"
#include "testenv.h"

#include <QtTest/QtTest>

using Events = QVector<QVector<int>>;

// Each row feeds its events to track() in order and states exactly what releaseEvents() must then
// answer.
class TestPressedInput : public QObject
{
    Q_OBJECT
private slots:
    // A row's event is {type, code, value, eventType}, the argument order of track(), so each
    // needs all four numbers.
    void releaseOf_data()
    {
        QTest::addColumn<Events>("pushed");
        QTest::addColumn<Events>("release");

        QTest::newRow("nothing pushed") << Events() << Events();
        QTest::newRow("position and frame only") << Events{{3, 53, 10, 1}, {0, 0, 0, 1}} << Events();
        // No slot was chosen, yet the release names slot 0: a finger belongs to slot 0 until a
        // slot event says otherwise.
        QTest::newRow("finger in slot 0 without a slot event")
            << Events{{3, 57, 4, 1}, {1, 330, 1, 1}, {0, 0, 0, 1}}
            << Events{{3, 47, 0, 1}, {3, 57, -1, 1}, {1, 330, 0, 1}, {0, 0, 0, 1}};
        QTest::newRow("finger lifted, then a new one in slot 2")
            << Events{{3, 57, 4, 1}, {3, 57, -1, 1}, {3, 47, 2, 1}, {3, 57, 5, 1}, {0, 0, 0, 1}}
            << Events{{3, 47, 2, 1}, {3, 57, -1, 1}, {0, 0, 0, 1}};
        QTest::newRow("finger tool button alone") << Events{{1, 325, 1, 6}} << Events{{1, 325, 0, 6}, {0, 0, 0, 6}};
        // Value 2 must leave the key held and still give one release, not two.
        QTest::newRow("key held by auto-repeat")
            << Events{{1, 30, 1, 2}, {1, 30, 2, 2}} << Events{{1, 30, 0, 2}, {0, 0, 0, 2}};
        QTest::newRow("key pressed and let go") << Events{{1, 30, 1, 2}, {1, 30, 0, 2}} << Events();
        QTest::newRow("two keys, one frame each, in code order")
            << Events{{1, 42, 1, 3}, {1, 30, 1, 2}} << Events{{1, 30, 0, 2}, {0, 0, 0, 2}, {1, 42, 0, 3}, {0, 0, 0, 3}};
        // A finger that follows slot 64 or -1 must be dropped, not credited to the slot chosen
        // before.
        QTest::newRow("reserved key code and codes past the tables")
            << Events{{1, 0, 1, 1},  {1, 0x300, 1, 1}, {1, -5, 1, 1}, {3, 47, 64, 1},
                      {3, 57, 9, 1}, {3, 47, -1, 1},   {3, 57, 9, 1}}
            << Events();
        // Releases repeat the eventType of their press: 7 for the finger, 8 for the button. The
        // frame closing both takes 7, while key 17 gets its own frame with 9.
        QTest::newRow("kinds of the steps that pressed")
            << Events{{3, 47, 1, 7}, {3, 57, 3, 7}, {1, 330, 1, 8}, {1, 17, 1, 9}}
            << Events{{3, 47, 1, 7}, {3, 57, -1, 7}, {1, 330, 0, 8}, {0, 0, 0, 7}, {1, 17, 0, 9}, {0, 0, 0, 9}};
    }

    void releaseOf()
    {
        QFETCH(Events, pushed);
        PressedInput pressed;
        for (const QVector<int>& e : pushed)
            pressed.track(e[0], e[1], e[2], e[3]);
        Events release;
        for (const PressedInput::Event& e : pressed.releaseEvents())
            release.push_back({e.type, e.code, e.value, e.eventType});
        QTEST(release, "release");
        // The yes/no answer has to agree with the list.
        QCOMPARE(pressed.anyPressed(), !release.isEmpty());
        pressed.clear();
        QVERIFY(pressed.releaseEvents().empty());
    }
};

TARVIK_TEST_MAIN(TestPressedInput)
#include "tst_pressedinput.moc"
