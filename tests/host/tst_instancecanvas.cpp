// The instance screen turns mouse and touch input into input events in instance pixels, and
// draws what a replay pushes as trails.
#include "instancecanvas.h"
#include "testenv.h"

#include <QtCore/QtMath>
#include <QtGui/QMouseEvent>
#include <QtGui/QTouchDevice>
#include <QtTest/QSignalSpy>

using namespace LinuxInput;

namespace {
// Flattens the spied signals into one stream. Each call carries a batch as its first argument, and
// the batches are joined in the order they were emitted.
InputEvents collected(const QSignalSpy& spy)
{
    InputEvents all;
    for (const QList<QVariant>& call : spy)
        all << call.at(0).value<InputEvents>();
    return all;
}

// Keeps x and y separately, so an axis that sent no later event holds its older value. All slots
// are mixed, and an axis that never appears stays at -1.
QPoint lastPosition(const InputEvents& events)
{
    QPoint p(-1, -1);
    for (const InputEvent& e : events) {
        if (e.type == EV_ABS && e.code == ABS_MT_POSITION_X)
            p.setX(e.value);
        if (e.type == EV_ABS && e.code == ABS_MT_POSITION_Y)
            p.setY(e.value);
    }
    return p;
}

// The value compared is built with the Touch kind, so this helper is for finger events; key events
// of the instance are compared directly.
int countOf(const InputEvents& events, int type, int code, int value)
{
    return events.count(InputEvent{type, code, value, int(InputKind::Touch)});
}
} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, where there is one. The expected numbers assume an instance screen of 720 by 1280.
class TestInstanceCanvas : public QObject
{
    Q_OBJECT

private:
    // Owned by the test and valid only between init() and cleanup().
    InstanceCanvas* m_canvas = nullptr;

    // A move with the left button held, as the window system reports it.
    void dragTo(const QPoint& at)
    {
        // A move changes no button, so the button is NoButton, while the buttons state still has
        // to hold the left one for it to count as a drag.
        QMouseEvent move(QEvent::MouseMove, at, m_canvas->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(m_canvas, &move);
    }

    // Turns fractions of the drawn screen into a widget pixel, rounding down. On a screen 393
    // pixels wide, 0.999 gives offset 392, the last column, so fractions below 1 stay inside.
    QPoint widgetPoint(qreal fx, qreal fy) const
    {
        const QRect s = m_canvas->screenRect();
        return QPoint(s.left() + int(fx * s.width()), s.top() + int(fy * s.height()));
    }

private slots:
    // Runs before each test and each data row, so fingers and trails of one row cannot reach the
    // next.
    void init()
    {
        qRegisterMetaType<InputEvents>();
        m_canvas = new InstanceCanvas;
        m_canvas->resize(400, 700);
        m_canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas));
    }

    void cleanup()
    {
        delete m_canvas;
        m_canvas = nullptr;
    }

    // One size is limited by its width, the other by its height: 300 wide allows at most about 533
    // high, and 500 high allows at most about 281 wide.
    void keepsThePhoneShapeWhenResized_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("tall") << QSize(300, 900);
        QTest::newRow("wide") << QSize(900, 500);
    }

    void keepsThePhoneShapeWhenResized()
    {
        QFETCH(QSize, size);
        m_canvas->resize(size);
        const QRect screen = m_canvas->screenRect();
        QVERIFY(QRect(QPoint(0, 0), size).contains(screen));
        // Whole pixels cannot hold the ratio exactly: 500 by 281 gives 1.7794 instead of 1.7778.
        QVERIFY(qAbs(qreal(screen.height()) / screen.width() - 1280.0 / 720.0) < 0.02);
        // toWidget() returns a fractional point, so the round trip can be exact although the
        // screen is drawn smaller than the instance.
        QCOMPARE(m_canvas->toInstance(m_canvas->toWidget(QPoint(360, 640))), QPoint(360, 640));
    }

    void mouseDragBecomesOneFinger_data()
    {
        QTest::addColumn<qreal>("fx");
        QTest::addColumn<qreal>("fy");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("centre of the screen") << 0.5 << 0.5 << QPoint(360, 640);
        QTest::newRow("top left corner") << 0.0 << 0.0 << QPoint(0, 0);
        QTest::newRow("near the bottom right") << 0.999 << 0.999 << QPoint(719, 1279);
    }

    void mouseDragBecomesOneFinger()
    {
        QFETCH(qreal, fx);
        QFETCH(qreal, fy);
        QFETCH(QPoint, expected);
        QSignalSpy spy(m_canvas, &InstanceCanvas::inputEvents);
        // The press is away from every row's target, so the position found at the end must come
        // from the drag.
        QTest::mousePress(m_canvas, Qt::LeftButton, Qt::NoModifier, widgetPoint(0.3, 0.3));
        dragTo(widgetPoint(fx, fy));
        QTest::mouseRelease(m_canvas, Qt::LeftButton, Qt::NoModifier, widgetPoint(fx, fy));
        const InputEvents events = collected(spy);
        // One pixel of the scaled screen covers about two instance pixels.
        const int tolerance = qCeil(720.0 / m_canvas->screenRect().width()) + 1;
        const QPoint last = lastPosition(events);
        // manhattanLength() adds the errors of both axes, hence twice the tolerance. A screen 360
        // wide gives 720 / 360 + 1 = 3 per axis, so a sum of up to 6 passes.
        QVERIFY2((last - expected).manhattanLength() <= 2 * tolerance,
                 qPrintable(QStringLiteral("%1,%2").arg(last.x()).arg(last.y())));
        // The whole gesture is one contact: one touch down, one up, and one tracking id of -1,
        // which ends a contact in the Linux multitouch protocol. The closing sync completes the
        // last frame.
        QCOMPARE(countOf(events, EV_KEY, BTN_TOUCH, 1), 1);
        QCOMPARE(countOf(events, EV_KEY, BTN_TOUCH, 0), 1);
        QCOMPARE(countOf(events, EV_ABS, ABS_MT_TRACKING_ID, -1), 1);
        QCOMPARE(events.last().type, int(EV_SYN));
        QCOMPARE(m_canvas->liveTrails().trails().size(), 1);
    }

    // Counts signals rather than events, so even an empty batch would fail. The left click misses
    // the screen by five pixels; the right click hits its centre but is the wrong button.
    void ignoresPressesBesideTheScreen()
    {
        QSignalSpy spy(m_canvas, &InstanceCanvas::inputEvents);
        const QRect screen = m_canvas->screenRect();
        QTest::mousePress(m_canvas, Qt::LeftButton, Qt::NoModifier, QPoint(screen.center().x(), screen.top() - 5));
        QTest::mouseRelease(m_canvas, Qt::LeftButton, Qt::NoModifier, QPoint(screen.center().x(), screen.top() - 5));
        QTest::mousePress(m_canvas, Qt::RightButton, Qt::NoModifier, screen.center());
        QTest::mouseRelease(m_canvas, Qt::RightButton, Qt::NoModifier, screen.center());
        QCOMPARE(spy.count(), 0);
    }

    void aDragLeavingTheScreenStaysAtItsEdge()
    {
        QSignalSpy spy(m_canvas, &InstanceCanvas::inputEvents);
        QTest::mousePress(m_canvas, Qt::LeftButton, Qt::NoModifier, widgetPoint(0.5, 0.5));
        // The target is 40 pixels past the right edge. The finger stays down and its x is held at
        // 719, the last column of a 720 wide screen.
        dragTo(QPoint(m_canvas->screenRect().right() + 40, m_canvas->screenRect().center().y()));
        QCOMPARE(lastPosition(collected(spy)).x(), 719);
    }

    void touchPointsBecomeSlots()
    {
        QTouchDevice* device = QTest::createTouchDevice();
        QSignalSpy spy(m_canvas, &InstanceCanvas::inputEvents);
        // The temporary sequence sends its touch event when it is destroyed at the end of the
        // statement. Both fingers therefore share one event, and the three statements give three
        // signals.
        QTest::touchEvent(m_canvas, device)
            .press(0, widgetPoint(0.25, 0.5), m_canvas)
            .press(1, widgetPoint(0.75, 0.5), m_canvas);
        QTest::touchEvent(m_canvas, device)
            .move(0, widgetPoint(0.25, 0.6), m_canvas)
            .move(1, widgetPoint(0.75, 0.6), m_canvas);
        QTest::touchEvent(m_canvas, device)
            .release(0, widgetPoint(0.25, 0.6), m_canvas)
            .release(1, widgetPoint(0.75, 0.6), m_canvas);
        const InputEvents events = collected(spy);
        QCOMPARE(spy.count(), 3);
        // Each frame moves both fingers, slot 0 first, so each names slot 1 again.
        QCOMPARE(countOf(events, EV_ABS, ABS_MT_SLOT, 1), 3);
        QCOMPARE(countOf(events, EV_ABS, ABS_MT_TRACKING_ID, 0), 1);
        QCOMPARE(countOf(events, EV_ABS, ABS_MT_TRACKING_ID, 1), 1);
        QCOMPARE(countOf(events, EV_ABS, ABS_MT_TRACKING_ID, -1), 2);
        // BTN_TOUCH stands for the whole panel: it goes down with the first finger and up with the
        // last, not once per finger.
        QCOMPARE(countOf(events, EV_KEY, BTN_TOUCH, 1), 1);
        QCOMPARE(countOf(events, EV_KEY, BTN_TOUCH, 0), 1);
        // Qt's mouse events made from the touch are no extra finger.
        QCOMPARE(m_canvas->liveTrails().trails().size(), 2);
    }

    // Escape arrives as BACK, pressed at index 0 and released at index 2. The total of four events
    // is why F7 is expected to add nothing.
    void keysOfTheInstanceReachIt()
    {
        QSignalSpy spy(m_canvas, &InstanceCanvas::inputEvents);
        QTest::keyClick(m_canvas, Qt::Key_Escape);
        QTest::keyClick(m_canvas, Qt::Key_F7);
        const InputEvents events = collected(spy);
        QCOMPARE(events.size(), 4);
        QCOMPARE(events.at(0), (InputEvent{EV_KEY, KEY_BACK, 1, int(InputKind::Key)}));
        QCOMPARE(events.at(2), (InputEvent{EV_KEY, KEY_BACK, 0, int(InputKind::Key)}));
    }

    void drawsReplayedEventsAsTrails()
    {
        TouchEncoder encoder;
        InputEvents stream = encoder.press(1, QPoint(100, 300));
        // The stroke runs level from x 100 to x 620, so (360, 300) is its midpoint.
        for (int x = 110; x <= 620; x += 10)
            stream << encoder.move(1, QPoint(x, 300));
        stream << encoder.release(1);
        // Grabbed before the push, as the reference for both the changed and the unchanged pixel.
        const QImage before = m_canvas->grab().toImage();
        m_canvas->showReplayed(stream);
        const QImage after = m_canvas->grab().toImage();
        QCOMPARE(m_canvas->replayTrails().trails().size(), 1);
        // Along the stroke the screen now shows the replay colour; away from it nothing changed.
        const QPoint onStroke = m_canvas->toWidget(QPoint(360, 300)).toPoint();
        const QPoint away = m_canvas->toWidget(QPoint(360, 900)).toPoint();
        QVERIFY(before.pixel(onStroke) != after.pixel(onStroke));
        const QColor stroke = after.pixelColor(onStroke);
        QVERIFY2(stroke.red() > 200 && stroke.blue() < 100, qPrintable(stroke.name()));
        QCOMPARE(after.pixel(away), before.pixel(away));

        // Clearing has to empty the list and also bring back the old picture; both are checked.
        m_canvas->clearTrails();
        QVERIFY(m_canvas->replayTrails().trails().isEmpty());
        QCOMPARE(m_canvas->grab().toImage().pixel(onStroke), before.pixel(onStroke));
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here.
TARVIK_TEST_MAIN(TestInstanceCanvas)
#include "tst_instancecanvas.moc"
