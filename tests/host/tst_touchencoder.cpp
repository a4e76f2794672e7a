// Contacts become multi-touch protocol B frames, and reading the frames back gives the trails.
#include "keyencoder.h"
#include "testenv.h"
#include "touchencoder.h"
#include "touchtrails.h"

using namespace LinuxInput;

namespace {
// Expected events carry the Touch kind as well, because the comparison covers all four fields of
// an event.
InputEvent abs(int code, int value)
{
    return InputEvent{EV_ABS, code, value, int(InputKind::Touch)};
}
InputEvent touchKey(int value)
{
    return InputEvent{EV_KEY, BTN_TOUCH, value, int(InputKind::Touch)};
}
// Touch frames use the default kind. The key test passes the Key kind, since a report must have
// the same kind as the events it closes.
InputEvent syn(int kind = int(InputKind::Touch))
{
    return InputEvent{EV_SYN, SYN_REPORT, 0, kind};
}
ContactChange down(int id, int x, int y)
{
    return ContactChange{id, ContactChange::Pressed, QPoint(x, y)};
}
ContactChange moved(int id, int x, int y)
{
    return ContactChange{id, ContactChange::Moved, QPoint(x, y)};
}
// A lift has no place of its own, so the point stays (0, 0); the expected frames contain no
// position event for it.
ContactChange up(int id)
{
    return ContactChange{id, ContactChange::Released, QPoint()};
}
using Frames = QVector<QVector<ContactChange>>;
} // namespace

// Frames is a list of frames, each a list of contact changes that happen together. Declaring it
// lets a data column hold a whole sequence.
Q_DECLARE_METATYPE(Frames)

namespace QTest {
// QCOMPARE uses this to print both lists when they differ, each event as (type,code,value,kind).
// It must be in namespace QTest and be seen before the first comparison of InputEvents. Qt Test
// frees the text with delete[], which is why it is copied with qstrdup.
template <> char* toString(const InputEvents& events)
{
    QStringList parts;
    for (const InputEvent& e : events)
        parts << QStringLiteral("(%1,%2,%3,%4)").arg(e.type).arg(e.code).arg(e.value).arg(e.kind);
    return qstrdup(qPrintable(parts.join(QLatin1Char(' '))));
}
} // namespace QTest

// Checks the way from contacts and keys to input events, and with TouchTrails the way back. A
// TouchEncoder remembers slots, tracking ids and positions between calls, so each test makes its
// own encoder and the order of calls within a test matters.
class TestTouchEncoder : public QObject
{
    Q_OBJECT

private slots:
    // The frames of a row go one after another through a single encoder; the expected list is
    // everything it returns, joined together.
    void encodesFrames_data()
    {
        QTest::addColumn<Frames>("frames");
        QTest::addColumn<InputEvents>("expected");

        // The caller's finger id 7 does not show up in the events: the contact gets slot 0 and
        // tracking id 0. No slot event is sent, because slot 0 is the current one at the start.
        // The touch key comes after the contact's events and before the report.
        QTest::newRow("tap: tracking id, position, touch down, then lift and touch up")
            << Frames{{down(7, 100, 200)}, {up(7)}}
            << InputEvents{abs(ABS_MT_TRACKING_ID, 0),
                           abs(ABS_MT_POSITION_X, 100),
                           abs(ABS_MT_POSITION_Y, 200),
                           touchKey(1),
                           syn(),
                           abs(ABS_MT_TRACKING_ID, -1),
                           touchKey(0),
                           syn()};
        // Each move is compared with the last position: from (10, 20) to (11, 20) only X is sent,
        // then to (11, 25) only Y.
        QTest::newRow("drag reports only the coordinate that changed")
            << Frames{{down(1, 10, 20)}, {moved(1, 11, 20)}, {moved(1, 11, 25)}}
            << InputEvents{abs(ABS_MT_TRACKING_ID, 0),
                           abs(ABS_MT_POSITION_X, 10),
                           abs(ABS_MT_POSITION_Y, 20),
                           touchKey(1),
                           syn(),
                           abs(ABS_MT_POSITION_X, 11),
                           syn(),
                           abs(ABS_MT_POSITION_Y, 25),
                           syn()};
        // With nothing changed even the closing report is left out, so the expected list ends with
        // the first frame.
        QTest::newRow("a move to the same place makes no frame")
            << Frames{{down(1, 10, 20)}, {moved(1, 10, 20)}}
            << InputEvents{abs(ABS_MT_TRACKING_ID, 0), abs(ABS_MT_POSITION_X, 10), abs(ABS_MT_POSITION_Y, 20),
                           touchKey(1), syn()};
        // A slot event is sent only when the slot differs from the last one named. Finger 2 left
        // slot 1 current, so the move of finger 1 has to name slot 0 first, or its X of 12 would
        // be read as finger 2's.
        QTest::newRow("a second finger takes slot 1 and a new tracking id, without a second touch down")
            << Frames{{down(1, 10, 20)}, {down(2, 30, 40)}, {moved(1, 12, 20)}}
            << InputEvents{abs(ABS_MT_TRACKING_ID, 0),
                           abs(ABS_MT_POSITION_X, 10),
                           abs(ABS_MT_POSITION_Y, 20),
                           touchKey(1),
                           syn(),
                           abs(ABS_MT_SLOT, 1),
                           abs(ABS_MT_TRACKING_ID, 1),
                           abs(ABS_MT_POSITION_X, 30),
                           abs(ABS_MT_POSITION_Y, 40),
                           syn(),
                           abs(ABS_MT_SLOT, 0),
                           abs(ABS_MT_POSITION_X, 12),
                           syn()};
        // The touch key marks the change between no finger and some finger, not each contact. It
        // is sent once after both presses and once after both lifts, each time just before the
        // single report.
        QTest::newRow("two fingers in one frame share one report")
            << Frames{{down(1, 10, 20), down(2, 30, 40)}, {up(1), up(2)}}
            << InputEvents{abs(ABS_MT_TRACKING_ID, 0),
                           abs(ABS_MT_POSITION_X, 10),
                           abs(ABS_MT_POSITION_Y, 20),
                           abs(ABS_MT_SLOT, 1),
                           abs(ABS_MT_TRACKING_ID, 1),
                           abs(ABS_MT_POSITION_X, 30),
                           abs(ABS_MT_POSITION_Y, 40),
                           touchKey(1),
                           syn(),
                           abs(ABS_MT_SLOT, 0),
                           abs(ABS_MT_TRACKING_ID, -1),
                           abs(ABS_MT_SLOT, 1),
                           abs(ABS_MT_TRACKING_ID, -1),
                           touchKey(0),
                           syn()};
        // The first finger's lift ends with a report but no touch key, as finger 2 is still down.
        // That lift left slot 0 current, so the third finger needs no slot event. Its tracking id
        // is 2, because ids count on while slots are reused.
        QTest::newRow("a lifted slot is reused by the next finger with a new tracking id")
            << Frames{{down(1, 1, 1)}, {down(2, 2, 2)}, {up(1)}, {down(3, 3, 3)}}
            << InputEvents{abs(ABS_MT_TRACKING_ID, 0),
                           abs(ABS_MT_POSITION_X, 1),
                           abs(ABS_MT_POSITION_Y, 1),
                           touchKey(1),
                           syn(),
                           abs(ABS_MT_SLOT, 1),
                           abs(ABS_MT_TRACKING_ID, 1),
                           abs(ABS_MT_POSITION_X, 2),
                           abs(ABS_MT_POSITION_Y, 2),
                           syn(),
                           abs(ABS_MT_SLOT, 0),
                           abs(ABS_MT_TRACKING_ID, -1),
                           syn(),
                           abs(ABS_MT_TRACKING_ID, 2),
                           abs(ABS_MT_POSITION_X, 3),
                           abs(ABS_MT_POSITION_Y, 3),
                           syn()};
        QTest::newRow("moves and lifts of unknown fingers are ignored")
            << Frames{{moved(9, 5, 5)}, {up(9)}} << InputEvents{};
    }

    void encodesFrames()
    {
        QFETCH(Frames, frames);
        QFETCH(InputEvents, expected);
        TouchEncoder encoder;
        InputEvents actual;
        // The encoder lives outside the loop, so each frame builds on the state left by the one
        // before.
        for (const QVector<ContactChange>& frame : frames)
            actual << encoder.frame(frame);
        QCOMPARE(actual, expected);
    }

    // Fills each slot, then presses one finger more. That press must return no events and must not
    // be counted. The extra id 99 has to differ from the ids 0 to slotCount - 1 already in use.
    void ignoresFingersBeyondTheSlots()
    {
        TouchEncoder encoder;
        for (int id = 0; id < TouchEncoder::slotCount; ++id)
            encoder.press(id, QPoint(id, id));
        QVERIFY(encoder.press(99, QPoint(5, 5)).isEmpty());
        QCOMPARE(encoder.activeContacts(), TouchEncoder::slotCount);
        // Every finger lifts in one frame, which ends the touch once.
        const InputEvents lift = encoder.releaseAll();
        // Each slot needs its own lift with tracking id -1, while the touch key and the report
        // belong to the whole frame.
        QCOMPARE(lift.count(abs(ABS_MT_TRACKING_ID, -1)), TouchEncoder::slotCount);
        QCOMPARE(lift.count(touchKey(0)), 1);
        QCOMPARE(lift.last(), syn());
    }

    // The encoder leaves out a slot that it has already named, which a listener that joins later
    // cannot know. After forgetReportedSlot() the next press names slot 0 again, although it was
    // the last slot used; without that call the press would begin with the tracking id.
    void namesTheSlotAgainForANewListener()
    {
        TouchEncoder encoder;
        encoder.press(1, QPoint(1, 1));
        encoder.release(1);
        encoder.forgetReportedSlot();
        QCOMPARE(encoder.press(1, QPoint(2, 2)).first(), abs(ABS_MT_SLOT, 0));
    }

    void encodesKeysOfTheKeyDevice_data()
    {
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("linuxCode");
        QTest::newRow("escape is the back key") << int(Qt::Key_Escape) << int(KEY_BACK);
        QTest::newRow("home") << int(Qt::Key_Home) << int(KEY_HOMEPAGE);
        QTest::newRow("return") << int(Qt::Key_Return) << int(KEY_ENTER);
        // A code of 0 marks a key without a counterpart; the test then expects no events for
        // either the press or the release.
        QTest::newRow("a key the instance does not get") << int(Qt::Key_F7) << 0;
    }

    void encodesKeysOfTheKeyDevice()
    {
        QFETCH(int, qtKey);
        QFETCH(int, linuxCode);
        const InputEvents down = KeyEncoder::keyEvents(qtKey, true);
        const InputEvents released = KeyEncoder::keyEvents(qtKey, false);
        if (linuxCode == 0) {
            QVERIFY(down.isEmpty());
            QVERIFY(released.isEmpty());
            return;
        }
        const int kind = int(InputKind::Key);
        // A key change is a complete frame of its own: the key event with value 1 for down or 0
        // for up, then a report.
        QCOMPARE(down, (InputEvents{InputEvent{EV_KEY, linuxCode, 1, kind}, syn(kind)}));
        QCOMPARE(released, (InputEvents{InputEvent{EV_KEY, linuxCode, 0, kind}, syn(kind)}));
    }

    // Encodes a short session with two fingers, a third finger and a key, then feeds the events
    // one by one to TouchTrails, which has to rebuild the paths from slots and tracking ids alone.
    void readsTheStreamBackIntoTrails()
    {
        TouchEncoder encoder;
        TouchTrails trails;
        InputEvents stream;
        stream << encoder.frame({down(1, 10, 10), down(2, 500, 500)});
        // Finger 1 goes in five steps from (10, 10) to (15, 20), and finger 2 from x 500 to 495.
        for (int i = 1; i <= 5; ++i)
            stream << encoder.frame({moved(1, 10 + i, 10 + 2 * i), moved(2, 500 - i, 500)});
        stream << encoder.frame({up(1)});
        stream << encoder.frame({down(3, 300, 300)}); // takes slot 0 again
        // A key in the same stream must not start or extend a trail; it shows up only in
        // lastKeyCode().
        stream << KeyEncoder::keyEvents(Qt::Key_Escape, true);
        for (const InputEvent& e : stream)
            trails.feed(e);

        // Three trails come from two slots. The third finger reuses slot 0, but its new tracking
        // id starts a new trail instead of adding to the first one.
        QCOMPARE(trails.trails().size(), 3);
        const TouchTrail& first = trails.trails().at(0);
        // One point for the press and one for each of the five moves. X and Y both change in each
        // move, yet they make one point together.
        QCOMPARE(first.points.size(), 6);
        QCOMPARE(first.points.first(), QPoint(10, 10));
        QCOMPARE(first.points.last(), QPoint(15, 20));
        QVERIFY(!first.active);
        QCOMPARE(trails.trails().at(1).points.last(), QPoint(495, 500));
        QVERIFY(trails.trails().at(1).active);
        QCOMPARE(trails.trails().at(2).points, QVector<QPoint>{QPoint(300, 300)});
        QCOMPARE(trails.lastKeyCode(), int(KEY_BACK));
    }

    // Feeds 40 taps more than TouchTrails keeps. The size must stop at maxTrails, and the newest
    // trail must still be there at the end.
    void keepsABoundedNumberOfTrails()
    {
        TouchEncoder encoder;
        TouchTrails trails;
        for (int i = 0; i < TouchTrails::maxTrails + 40; ++i) {
            for (const InputEvent& e : encoder.press(1, QPoint(i % 720, 3)) + encoder.release(1))
                trails.feed(e);
        }
        QCOMPARE(trails.trails().size(), TouchTrails::maxTrails);
        // The last tap has i = maxTrails + 39. As x changes with each tap, this position shows
        // that the last trail is the newest one.
        QCOMPARE(trails.trails().last().points.first(), QPoint((TouchTrails::maxTrails + 39) % 720, 3));
    }
};

TARVIK_TEST_MAIN(TestTouchEncoder)
#include "tst_touchencoder.moc"
