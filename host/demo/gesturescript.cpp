/*
 * Builds a fixed gesture as a list of frames in time order, scaled to the screen it is given.
 * drawnGesture() carries one clock through the whole list, adding 16 ms per move and longer rests
 * between the parts, and stamps each frame with the sum. starPath() supplies the one-finger part
 * in fractional coordinates, and clampTo() turns every pressed or moved position into a pixel on
 * the screen. recordingSnapshotFrame() relies on the layout of that list, so the two must change
 * together.
 */
#include "gesturescript.h"

#include <QtCore/QtMath>

namespace {
constexpr int frameMs = 16; // about 60 frames a second, as a touch screen reports
constexpr int starFinger = 1;
constexpr int leftFinger = 2;
constexpr int rightFinger = 3;

QPoint clampTo(const QSize& screen, const QPointF& p)
{
    return QPoint(qBound(0, qRound(p.x()), screen.width() - 1), qBound(0, qRound(p.y()), screen.height() - 1));
}

// The outline of a five-pointed star, point by point, as a finger would draw it in one stroke.
QVector<QPointF> starPath(const QPointF& centre, qreal radius, int pointsPerEdge)
{
    QVector<QPointF> corners;
    for (int i = 0; i <= 5; ++i) {
        // Each corner lies 144 degrees on from the last, which skips one tip and makes the edges
        // cross. Five steps are 720 degrees, two full turns, so corner 5 falls on corner 0, the
        // top tip, and closes the outline.
        const qreal angle = -M_PI / 2 + i * 4 * M_PI / 5;
        corners << centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
    }
    QVector<QPointF> path;
    for (int edge = 0; edge < 5; ++edge) {
        for (int step = 0; step < pointsPerEdge; ++step) {
            // t stays below 1, so a corner shared by two edges appears once, as the start of the
            // later one. With 14 points per edge that gives 70 points, and the closing corner
            // makes 71.
            const qreal t = qreal(step) / pointsPerEdge;
            path << corners.at(edge) * (1 - t) + corners.at(edge + 1) * t;
        }
    }
    path << corners.last();
    return path;
}
} // namespace

QVector<GestureFrame> GestureScript::drawnGesture(const QSize& screen)
{
    QVector<GestureFrame> frames;
    int at = 0;
    const QPointF starCentre(screen.width() * 0.5, screen.height() * 0.36);
    const QVector<QPointF> star = starPath(starCentre, screen.width() * 0.34, 14);
    frames << GestureFrame{
        at, {ContactChange{starFinger, ContactChange::Pressed, clampTo(screen, star.first())}}, 0, false};
    for (int i = 1; i < star.size(); ++i) {
        at += frameMs;
        frames << GestureFrame{
            at, {ContactChange{starFinger, ContactChange::Moved, clampTo(screen, star.at(i))}}, 0, false};
    }
    at += frameMs;
    // A release carries an empty point, so the place where the finger lifted is that of its last
    // move.
    frames << GestureFrame{at, {ContactChange{starFinger, ContactChange::Released, QPoint()}}, 0, false};

    // Two fingers at once, spreading apart along two arcs below the star.
    at += 240;
    const QPointF pinchCentre(screen.width() * 0.5, screen.height() * 0.76);
    const int pinchSteps = 36;
    const auto fingerAt = [&](int step, bool left) {
        const qreal t = qreal(step) / pinchSteps;
        // On a screen 1000 wide the left finger goes from x 440 to 140 and the right one from 560
        // to 860.
        const qreal spread = screen.width() * (0.06 + 0.30 * t);
        const qreal lift = std::sin(t * M_PI) * screen.height() * 0.08;
        return clampTo(screen, pinchCentre + QPointF(left ? -spread : spread, left ? -lift : lift));
    };
    frames << GestureFrame{at,
                           {ContactChange{leftFinger, ContactChange::Pressed, fingerAt(0, true)},
                            ContactChange{rightFinger, ContactChange::Pressed, fingerAt(0, false)}},
                           0,
                           false};
    for (int step = 1; step <= pinchSteps; ++step) {
        at += frameMs;
        frames << GestureFrame{at,
                               {ContactChange{leftFinger, ContactChange::Moved, fingerAt(step, true)},
                                ContactChange{rightFinger, ContactChange::Moved, fingerAt(step, false)}},
                               0,
                               false};
    }
    // The fingers lift one after the other: the second frame ends the touch.
    at += frameMs;
    frames << GestureFrame{at, {ContactChange{leftFinger, ContactChange::Released, QPoint()}}, 0, false};
    at += frameMs;
    frames << GestureFrame{at, {ContactChange{rightFinger, ContactChange::Released, QPoint()}}, 0, false};

    at += 200;
    frames << GestureFrame{at, {}, Qt::Key_Back, true};
    at += 80;
    frames << GestureFrame{at, {}, Qt::Key_Back, false};
    return frames;
}

int GestureScript::recordingSnapshotFrame(const QVector<GestureFrame>& frames)
{
    // Halfway through the two-finger part: the star is done and both fingers are down.
    int lastTwoFinger = 0;
    for (int i = 0; i < frames.size(); ++i) {
        if (frames.at(i).changes.size() == 2)
            lastTwoFinger = i;
    }
    // The last two-finger frame is step 36 of the spread, so 18 frames back is step 18. The count
    // is half of pinchSteps and must follow it. With no two-finger frame the result is 0.
    return qMax(0, lastTwoFinger - 18);
}
