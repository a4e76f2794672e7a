/*
 * Draws a phone scaled to the widget and turns mouse, touch and key input on it into Linux input
 * events. One scale, worked out from the widget size, places the phone, its screen and the mapping
 * between widget and instance positions, so that drawing and input agree. Contacts go through the
 * shared m_encoder and keys through KeyEncoder; emitInput then feeds the events to the live
 * trails, asks for a repaint and sends them out as a signal. Replayed events come in by
 * showReplayed, which feeds a second set of trails and sends nothing out.
 */
#include "instancecanvas.h"

#include "keyencoder.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTouchEvent>

#include <algorithm>

namespace {
// The phone around the screen, in instance pixels: side bezels and the taller top and bottom.
constexpr int bezelSide = 40;
constexpr int bezelEnd = 110;
// The mouse is one finger; touch point ids are never negative.
constexpr int mouseContactId = -1;

const QColor liveColour(30, 136, 229);
const QColor replayColour(244, 81, 30);
} // namespace

InstanceCanvas::InstanceCanvas(QWidget* parent)
    : QWidget(parent)
{
    // By the alias the signal names, for queued connections and spies.
    qRegisterMetaType<InputEvents>("InputEvents");
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The 720 by 1280 screen gets 400 by 750, which shows its phone of 800 by 1500 at exactly half
// size.
QSize InstanceCanvas::sizeHint() const
{
    // Side by side, a larger instance screen asks for a wider canvas: 400 pixels per 720.
    return QSize(std::max(160, 400 * m_screen.width() / instanceSize().width()), 750);
}

void InstanceCanvas::setScreenSize(const QSize& size)
{
    // An empty size would leave the mappings dividing by zero, so the old size stays.
    if (size.isEmpty())
        return;
    m_screen = size;
    updateGeometry();
    update();
}

void InstanceCanvas::setInstanceId(int id)
{
    m_instanceId = id;
    update();
}

QSize InstanceCanvas::minimumSizeHint() const
{
    return QSize(160, 300);
}

// Widget pixels per instance pixel. The tighter direction decides, so the whole phone fits: in a
// widget of 600 by 750, a phone of 800 by 1500 gives min(0.75, 0.5) = 0.5.
qreal InstanceCanvas::scale() const
{
    const QSize phone = m_screen + QSize(2 * bezelSide, 2 * bezelEnd);
    return std::min(qreal(width()) / phone.width(), qreal(height()) / phone.height());
}

QRectF InstanceCanvas::phoneRect() const
{
    const qreal s = scale();
    const QSizeF phone = QSizeF(m_screen + QSize(2 * bezelSide, 2 * bezelEnd)) * s;
    return QRectF(QPointF((width() - phone.width()) / 2, (height() - phone.height()) / 2), phone);
}

QRect InstanceCanvas::screenRect() const
{
    const qreal s = scale();
    const QRectF phone = phoneRect();
    // toAlignedRect widens to whole pixels, so this can be a little larger than the scale gives.
    // The mappings use this rectangle's size instead of the scale, which keeps them in step with
    // what is painted.
    return QRectF(phone.topLeft() + QPointF(bezelSide * s, bezelEnd * s), QSizeF(m_screen) * s).toAlignedRect();
}

QPoint InstanceCanvas::toInstance(const QPointF& widgetPosition) const
{
    const QRect screen = screenRect();
    const QSize instance = m_screen;
    if (screen.isEmpty())
        return QPoint();
    // Outside the screen a finger stays at the edge, as on a device.
    const int x = int((widgetPosition.x() - screen.left()) * instance.width() / screen.width());
    const int y = int((widgetPosition.y() - screen.top()) * instance.height() / screen.height());
    // In a widget of 400 by 750 the 720 by 1280 screen starts at (20, 55) and measures 360 by 640,
    // so the widget point (200, 375) becomes (360, 640). Pixels count from zero, hence the limit
    // of size minus one.
    return QPoint(std::max(0, std::min(instance.width() - 1, x)), std::max(0, std::min(instance.height() - 1, y)));
}

QPointF InstanceCanvas::toWidget(const QPoint& instancePosition) const
{
    const QRect screen = screenRect();
    const QSize instance = m_screen;
    // The half aims at the middle of the instance pixel: x 360 lands at 20 + 360.5 * 360 / 720 =
    // 200.25, which toInstance turns back into 360.
    return QPointF(screen.left() + (instancePosition.x() + 0.5) * screen.width() / instance.width(),
                   screen.top() + (instancePosition.y() + 0.5) * screen.height() / instance.height());
}

void InstanceCanvas::setAppLabel(const QString& label)
{
    m_appLabel = label;
    update();
}

void InstanceCanvas::setDark(bool dark)
{
    m_dark = dark;
    update();
}

void InstanceCanvas::emitInput(const InputEvents& events)
{
    if (events.isEmpty())
        return;
    for (const InputEvent& e : events)
        m_live.feed(e);
    update();
    Q_EMIT inputEvents(events);
}

void InstanceCanvas::inject(const QVector<ContactChange>& changes)
{
    // Injected contacts share the encoder with mouse and touch, so their ids must differ from
    // those already in use, the mouse's -1 included.
    emitInput(m_encoder.frame(changes));
}

void InstanceCanvas::injectKey(int qtKey, bool pressed)
{
    emitInput(KeyEncoder::keyEvents(qtKey, pressed));
}

void InstanceCanvas::showReplayed(const InputEvents& events)
{
    bool changed = false;
    // feed stands before the "or", so it runs for every event even once changed is true.
    for (const InputEvent& e : events)
        changed = m_replayed.feed(e) || changed;
    if (changed || !events.isEmpty())
        update();
}

void InstanceCanvas::clearTrails()
{
    m_live.clear();
    m_replayed.clear();
    update();
}

void InstanceCanvas::mousePressEvent(QMouseEvent* event)
{
    // Touch reaches us as touch events; the mouse events Qt makes from it would be a second finger.
    if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press on the bezel leaves m_mouseDown false, so the drag and the release that follow it
    // are ignored too.
    if (!screenRect().contains(event->pos()))
        return;
    m_mouseDown = true;
    emitInput(m_encoder.press(mouseContactId, toInstance(event->localPos())));
}

void InstanceCanvas::mouseMoveEvent(QMouseEvent* event)
{
    // There is no check against the screen here: a drag that leaves it goes on along the edge,
    // where toInstance holds it.
    if (!m_mouseDown || event->source() != Qt::MouseEventNotSynthesized)
        return;
    emitInput(m_encoder.move(mouseContactId, toInstance(event->localPos())));
}

void InstanceCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_mouseDown || event->button() != Qt::LeftButton || event->source() != Qt::MouseEventNotSynthesized)
        return;
    m_mouseDown = false;
    emitInput(m_encoder.release(mouseContactId));
}

void InstanceCanvas::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat counts as no events, so a held key sends one press and, through keyReleaseEvent,
    // one release. With an empty list the key goes to QWidget, which lets a parent widget have it.
    const InputEvents events = event->isAutoRepeat() ? InputEvents() : KeyEncoder::keyEvents(event->key(), true);
    if (events.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    emitInput(events);
}

void InstanceCanvas::keyReleaseEvent(QKeyEvent* event)
{
    const InputEvents events = event->isAutoRepeat() ? InputEvents() : KeyEncoder::keyEvents(event->key(), false);
    if (events.isEmpty()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    emitInput(events);
}

bool InstanceCanvas::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return handleTouch(static_cast<QTouchEvent*>(event));
    default:
        return QWidget::event(event);
    }
}

bool InstanceCanvas::handleTouch(QTouchEvent* event)
{
    // Qt sends the updates of a touch only to a widget that accepted its beginning.
    event->accept();
    if (event->type() == QEvent::TouchCancel) {
        // A cancelled touch brings no release of its own, so the contacts are let go here.
        emitInput(m_encoder.releaseAll());
        return true;
    }
    // The points of one Qt event are gathered into one frame, so fingers that move together are
    // reported together.
    QVector<ContactChange> changes;
    for (const QTouchEvent::TouchPoint& point : event->touchPoints()) {
        ContactChange change;
        change.contactId = point.id();
        change.position = toInstance(point.pos());
        if (point.state() == Qt::TouchPointPressed) {
            // Only a landing finger is checked; one that is already down may wander off the screen
            // and stays at its edge.
            if (!screenRect().contains(point.pos().toPoint()))
                continue;
            change.state = ContactChange::Pressed;
        } else if (point.state() == Qt::TouchPointMoved) {
            change.state = ContactChange::Moved;
        } else if (point.state() == Qt::TouchPointReleased) {
            change.state = ContactChange::Released;
        } else {
            continue;
        }
        changes << change;
    }
    emitInput(m_encoder.frame(changes));
    return true;
}

void InstanceCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = scale();
    const QRectF phone = phoneRect();
    const QRect screen = screenRect();

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_dark ? QColor(58, 58, 62) : QColor(38, 38, 42));
    painter.drawRoundedRect(phone, 70 * s, 70 * s);
    // Speaker slit and home indicator: enough to read as a phone.
    painter.setBrush(QColor(90, 90, 96));
    painter.drawRoundedRect(QRectF(phone.center().x() - 60 * s, phone.top() + 48 * s, 120 * s, 12 * s), 6 * s, 6 * s);
    painter.drawEllipse(QPointF(phone.center().x(), phone.bottom() - 44 * s), 24 * s, 24 * s);

    const QColor screenColour = m_dark ? QColor(32, 33, 36) : QColor(250, 250, 250);
    const QColor gridColour = m_dark ? QColor(52, 54, 58) : QColor(232, 232, 236);
    painter.setBrush(screenColour);
    painter.drawRect(screen);
    painter.setPen(QPen(gridColour, 1));
    // An eight by eight grid on every screen size, so the same gesture crosses the same cells.
    for (int i = 1; i < 8; ++i) {
        // Multiplying first keeps the rounding from adding up: on a height of 854 the third line
        // is at 854 * 3 / 8 = 320, while 854 / 8 * 3 would give 318.
        const int x = m_screen.width() * i / 8;
        const int y = m_screen.height() * i / 8;
        painter.drawLine(toWidget(QPoint(x, 0)), toWidget(QPoint(x, m_screen.height() - 1)));
        painter.drawLine(toWidget(QPoint(0, y)), toWidget(QPoint(m_screen.width() - 1, y)));
    }

    painter.setClipRect(screen);
    if (!m_appLabel.isEmpty()) {
        painter.setPen(m_dark ? QColor(200, 200, 205) : QColor(90, 90, 96));
        QFont font = painter.font();
        font.setPixelSize(std::max(9, int(34 * s)));
        painter.setFont(font);
        painter.drawText(screen.adjusted(0, int(24 * s), 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_appLabel);
    }

    const auto drawTrails = [&](const TouchTrails& trails, const QColor& colour, qreal widthPx) {
        painter.setPen(QPen(colour, std::max(1.5, widthPx * s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        for (const TouchTrail& trail : trails.trails()) {
            // Every trail must hold at least one point, since first() and last() may not be called
            // on an empty list.
            QPainterPath path(toWidget(trail.points.first()));
            for (int i = 1; i < trail.points.size(); ++i)
                path.lineTo(toWidget(trail.points.at(i)));
            // A path of one point has no line to stroke, so a tap is drawn as a point, which the
            // round cap makes a dot.
            if (trail.points.size() == 1)
                painter.drawPoint(toWidget(trail.points.first()));
            else
                painter.drawPath(path);
        }
        painter.setPen(Qt::NoPen);
        QColor dot = colour;
        dot.setAlpha(110);
        painter.setBrush(dot);
        for (const TouchTrail& trail : trails.trails()) {
            if (trail.active)
                painter.drawEllipse(toWidget(trail.points.last()), 34 * s, 34 * s);
        }
    };
    // The wider live line goes first, so a replay that matches it lies on top and leaves both
    // colours visible: 7 and 3.5 pixels wide at a scale of 0.5.
    drawTrails(m_live, liveColour, 14);
    drawTrails(m_replayed, replayColour, 7);

    // Which colour is which, in the bezel below the screen.
    painter.setClipping(false);
    QFont legendFont = painter.font();
    legendFont.setPixelSize(std::max(8, int(24 * s)));
    painter.setFont(legendFont);
    if (m_instanceId >= 0) {
        painter.setPen(QColor(200, 200, 205));
        const QRectF top(phone.left(), phone.top() + 64 * s, phone.width(), screen.top() - phone.top() - 64 * s);
        painter.drawText(top, Qt::AlignCenter,
                         tr("instance %1 · %2×%3").arg(m_instanceId).arg(m_screen.width()).arg(m_screen.height()));
    }
    // The legend takes 8 to 36 units below the screen and so clears the home indicator, whose
    // circle starts at 110 - 44 - 24 = 42.
    const QRectF legend(phone.left(), screen.bottom() + 8 * s, phone.width(), 28 * s);
    painter.setPen(liveColour.lighter(130));
    // This word ends 60 units left of the middle and the next starts 40 left of it, which leaves a
    // gap of 20.
    painter.drawText(legend.adjusted(0, 0, -phone.width() / 2 - 60 * s, 0), Qt::AlignRight | Qt::AlignVCenter,
                     tr("input"));
    painter.setPen(replayColour.lighter(120));
    painter.drawText(legend.adjusted(phone.width() / 2 - 40 * s, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("replayed"));
    painter.setClipRect(screen);

    if (m_replayed.lastKeyCode() != 0) {
        painter.setPen(replayColour);
        painter.drawText(screen.adjusted(0, 0, 0, -int(20 * s)), Qt::AlignHCenter | Qt::AlignBottom,
                         tr("key %1").arg(m_replayed.lastKeyCode()));
    }
}
