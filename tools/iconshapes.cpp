/*
 * Draws one icon in one colour on a transparent image. drawIcon prepares a painter with a pen as
 * thick as the image size calls for and no fill, then hands it to the function of the wanted shape
 * in a Canvas, which also turns fractions of the image into pixels. The shape functions share that
 * painter, and several leave its pen or brush changed; this is harmless because every image gets
 * its own painter and a single shape.
 */
#include "iconshapes.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace {

// A closed polygon whose corners are cut by quadratic curves of the given radius.
QPainterPath roundedPolygon(const QVector<QPointF>& points, qreal radius)
{
    // Each corner is replaced by a curve that leaves one edge at "from" and joins the next at
    // "to", with the corner itself as control point. Neighbouring points must differ, since the
    // edge lengths are divisors.
    QPainterPath path;
    const int n = points.size();
    for (int i = 0; i < n; ++i) {
        // Adding n keeps the index from going negative: for the first of 3 points it is (0 + 3 -
        // 1) % 3 = 2, the last one.
        const QPointF previous = points[(i + n - 1) % n];
        const QPointF corner = points[i];
        const QPointF next = points[(i + 1) % n];
        const QLineF in(corner, previous);
        const QLineF out(corner, next);
        // At most half of the shorter edge is cut, so the curves at both ends of an edge can't
        // overlap. With radius 5 and an edge of 6 the cut is 3, and the curves meet in the middle.
        const qreal cut = qMin(radius, qMin(in.length(), out.length()) / 2);
        const QPointF from = in.pointAt(cut / in.length());
        const QPointF to = out.pointAt(cut / out.length());
        if (i == 0)
            path.moveTo(from);
        else
            path.lineTo(from);
        path.quadTo(corner, to);
    }
    // Draws the last edge, back to the start of the first curve.
    path.closeSubpath();
    return path;
}

// Holds the painter by reference, so it must not outlive it, and a const Canvas still lets a shape
// change pen and brush.
struct Canvas {
    QPainter& painter;
    qreal w;
    qreal h;
    qreal stroke;

    // Takes fractions from 0 to 1, with y growing downwards: at(0.5, 0.25) in a 46 by 32 image is
    // the pixel position (23, 8).
    QPointF at(qreal x, qreal y) const { return QPointF(x * w, y * h); }
    QPointF centre() const { return QPointF(w / 2, h / 2); }
    // Radius of the largest circle that keeps the whole stroke inside the image.
    qreal circleRadius() const { return qMin(w, h) / 2 - stroke / 2 - 1; }
};

void hexagonRing(const Canvas& c)
{
    const QPointF m = c.centre();
    // The first corner lies at angle 0, so the hexagon is 2 radii wide and sqrt(3) radii high, and
    // the tighter side decides. For 76 by 70 with a stroke of 3.5 that is min(38, 40.4) - 3.5 =
    // 34.5.
    const qreal radius = qMin(c.w / 2, c.h / qSqrt(3.0)) - c.stroke;
    QVector<QPointF> corners;
    for (int i = 0; i < 6; ++i) {
        const qreal angle = qDegreesToRadians(60.0 * i);
        corners << m + QPointF(radius * qCos(angle), radius * qSin(angle));
    }
    c.painter.drawPath(roundedPolygon(corners, radius * 0.25));
    c.painter.drawEllipse(m, radius * 0.36, radius * 0.36);
}

void pencil(const Canvas& c)
{
    const qreal side = qMin(c.w, c.h);
    c.painter.save();
    // The pencil is described lying along the x axis with its tip at the origin, in units of the
    // shorter side. Points are scaled first, then turned so that the body rises to the right, then
    // moved to the tip's place, which is the reverse of the order of these calls.
    c.painter.translate(c.at(0.16, 0.70));
    c.painter.rotate(-45);
    c.painter.scale(side, side);
    QPen pen = c.painter.pen();
    // The scaling enlarges the pen too, so its width is divided beforehand: 3 / 60 = 0.05 units
    // become 3 pixels again.
    pen.setWidthF(c.stroke / side);
    c.painter.setPen(pen);
    const qreal half = 0.085;
    c.painter.drawPath(roundedPolygon(
        {QPointF(0, 0), QPointF(0.16, -half), QPointF(0.78, -half), QPointF(0.78, half), QPointF(0.16, half)}, 0.02));
    c.painter.drawLine(QPointF(0.16, -half), QPointF(0.16, half));
    c.painter.drawLine(QPointF(0.66, -half), QPointF(0.66, half));
    // Brings back pixel coordinates and the normal pen, which the line under the pencil needs.
    c.painter.restore();
    c.painter.drawLine(c.at(0.12, 0.88), c.at(0.88, 0.88));
}

void playTriangle(const Canvas& c)
{
    // The margin is counted in pixels from the stroke, not as a fraction, so the thick outline
    // stays inside the image.
    const qreal m = c.stroke;
    c.painter.drawPath(roundedPolygon(
        {QPointF(m + 1, m + 2), QPointF(c.w - m - 1, c.h / 2), QPointF(m + 1, c.h - m - 2)}, c.stroke * 1.5));
}

void folder(const Canvas& c)
{
    c.painter.drawPath(roundedPolygon(
        {c.at(0.08, 0.18), c.at(0.40, 0.18), c.at(0.48, 0.30), c.at(0.92, 0.30), c.at(0.92, 0.84), c.at(0.08, 0.84)},
        c.stroke));
    c.painter.drawLine(c.at(0.08, 0.42), c.at(0.92, 0.42));
}

void wasteBin(const Canvas& c)
{
    c.painter.drawLine(c.at(0.14, 0.24), c.at(0.86, 0.24));
    // The handle and the body are left open at the top, where the lid line at 0.24 already closes
    // them.
    QPainterPath handle;
    handle.moveTo(c.at(0.38, 0.24));
    handle.lineTo(c.at(0.38, 0.12));
    handle.lineTo(c.at(0.62, 0.12));
    handle.lineTo(c.at(0.62, 0.24));
    c.painter.drawPath(handle);
    QPainterPath body;
    body.moveTo(c.at(0.24, 0.24));
    body.lineTo(c.at(0.30, 0.88));
    body.lineTo(c.at(0.70, 0.88));
    body.lineTo(c.at(0.76, 0.24));
    c.painter.drawPath(body);
    c.painter.drawLine(c.at(0.43, 0.40), c.at(0.43, 0.72));
    c.painter.drawLine(c.at(0.57, 0.40), c.at(0.57, 0.72));
}

void circleOutline(const Canvas& c)
{
    const qreal r = c.circleRadius();
    c.painter.drawEllipse(c.centre(), r, r);
}

void circlePause(const Canvas& c)
{
    circleOutline(c);
    const QPointF m = c.centre();
    const qreal d = 2 * c.circleRadius();
    QPen pen = c.painter.pen();
    // Thickened only after the ring is drawn, so the ring keeps the normal width and just the two
    // bars are heavier.
    pen.setWidthF(c.stroke * 1.4);
    c.painter.setPen(pen);
    for (qreal dx : {-0.12 * d, 0.12 * d})
        c.painter.drawLine(m + QPointF(dx, -0.17 * d), m + QPointF(dx, 0.17 * d));
}

void circlePlay(const Canvas& c)
{
    circleOutline(c);
    const QPointF m = c.centre();
    const qreal d = 2 * c.circleRadius();
    // The tip reaches further from the centre (0.2) than the left edge (0.11), which puts the
    // triangle's centre of gravity almost on that of the circle.
    c.painter.drawPath(roundedPolygon(
        {m + QPointF(-0.11 * d, -0.19 * d), m + QPointF(0.2 * d, 0), m + QPointF(-0.11 * d, 0.19 * d)}, c.stroke));
}

void circleStop(const Canvas& c)
{
    circleOutline(c);
    const qreal side = 0.6 * c.circleRadius();
    // Set after the outline; a brush set earlier would fill the whole circle.
    c.painter.setBrush(c.painter.pen().color());
    c.painter.drawRoundedRect(QRectF(c.centre() - QPointF(side / 2, side / 2), QSizeF(side, side)), c.stroke / 2,
                              c.stroke / 2);
}

void dot(const Canvas& c)
{
    const qreal r = qMin(c.w, c.h) / 2 - 1;
    // Without a pen only the brush colours the dot, so the caller has to set it. No stroke sticks
    // out either, hence a margin of just 1 pixel.
    c.painter.setPen(Qt::NoPen);
    c.painter.drawEllipse(c.centre(), r, r);
}

void ringDot(const Canvas& c)
{
    c.painter.setBrush(Qt::NoBrush);
    circleOutline(c);
    // The colour is taken from the pen before the pen is switched off below, which would lose it.
    c.painter.setBrush(c.painter.pen().color());
    const qreal r = 0.45 * c.circleRadius();
    c.painter.setPen(Qt::NoPen);
    c.painter.drawEllipse(c.centre(), r, r);
}

void triangle(const Canvas& c, bool up)
{
    // Since y grows downwards, the tip of an upward triangle has the smaller value. Only the brush
    // set by the caller gives it colour.
    const qreal top = up ? 0.25 : 0.75;
    const qreal base = up ? 0.75 : 0.25;
    c.painter.setPen(Qt::NoPen);
    c.painter.drawPolygon(QPolygonF({c.at(0.5, top), c.at(0.78, base), c.at(0.22, base)}));
}

void videoCamera(const Canvas& c)
{
    c.painter.drawRoundedRect(QRectF(c.at(0.06, 0.18), c.at(0.66, 0.82)), c.h * 0.1, c.h * 0.1);
    c.painter.drawPath(roundedPolygon({c.at(0.72, 0.5), c.at(0.94, 0.26), c.at(0.94, 0.74)}, c.stroke));
}

} // namespace

QImage drawIcon(IconShape shape, int width, int height, const QColor& colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A twentieth of the shorter side, but at least 2 pixels: 76 by 70 gives 3.5, while 20 by 20
    // would give 1 and gets 2.
    const qreal stroke = qMax(2.0, qMin(width, height) / 20.0);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const Canvas c{painter, qreal(width), qreal(height), stroke};

    switch (shape) {
    case IconShape::HexagonRing:
        hexagonRing(c);
        break;
    case IconShape::Pencil:
        pencil(c);
        break;
    case IconShape::PlayTriangle:
        playTriangle(c);
        break;
    case IconShape::Folder:
        folder(c);
        break;
    case IconShape::WasteBin:
        wasteBin(c);
        break;
    case IconShape::CirclePause:
        circlePause(c);
        break;
    case IconShape::CirclePlay:
        circlePlay(c);
        break;
    case IconShape::CircleStop:
        circleStop(c);
        break;
    case IconShape::Dot:
        // Shapes drawn without a pen need their fill set here, as the brush starts out empty.
        painter.setBrush(colour);
        dot(c);
        break;
    case IconShape::Ring:
        circleOutline(c);
        break;
    case IconShape::RingDot:
        ringDot(c);
        break;
    case IconShape::TriangleUp:
        painter.setBrush(colour);
        triangle(c, true);
        break;
    case IconShape::TriangleDown:
        painter.setBrush(colour);
        triangle(c, false);
        break;
    case IconShape::VideoCamera:
        videoCamera(c);
        break;
    }
    // Painting has to be finished before the image is converted. The conversion turns
    // premultiplied colours, which suit the painter, into plain ARGB.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}
