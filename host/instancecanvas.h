// The instance screen: a phone-shaped canvas showing an instance of 720 by 1280 pixels, scaled to
// fit. Mouse, touch and a few keys on it become Linux input events (inputEvents); what a replay
// pushes back is drawn over it as touch trails, so a replay visibly redraws what was recorded.
#ifndef TARVIK_HOST_INSTANCECANVAS_H
#define TARVIK_HOST_INSTANCECANVAS_H

#include "inputevent.h"
#include "touchencoder.h"
#include "touchtrails.h"

#include <QtWidgets/QWidget>

class QTouchEvent;

class InstanceCanvas : public QWidget
{
    Q_OBJECT
public:
    explicit InstanceCanvas(QWidget* parent = nullptr);

    // The size of the first instance, the one records are made on.
    static QSize instanceSize() { return QSize(720, 1280); }

    // This canvas's instance: its screen size in instance pixels and its id. A host with several
    // instances shows canvases of different sizes side by side.
    QSize screenSize() const { return m_screen; }
    void setScreenSize(const QSize& size);
    int instanceId() const { return m_instanceId; }
    // Shown in the bezel above the screen with the size; negative shows nothing.
    void setInstanceId(int id);

    // Where the instance screen sits in the widget, and the mapping both ways.
    QRect screenRect() const;
    QPoint toInstance(const QPointF& widgetPosition) const;
    QPointF toWidget(const QPoint& instancePosition) const;

    // Generated input takes the same path as the mouse: encoded, drawn and emitted.
    void inject(const QVector<ContactChange>& changes);
    void injectKey(int qtKey, bool pressed);

    // A new listener (a recording) starts: the next frame names its slot.
    void startListening() { m_encoder.forgetReportedSlot(); }

    void setAppLabel(const QString& label);
    void setDark(bool dark);

    const TouchTrails& liveTrails() const { return m_live; }
    const TouchTrails& replayTrails() const { return m_replayed; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void showReplayed(const InputEvents& events);
    void clearTrails();

Q_SIGNALS:
    void inputEvents(const InputEvents& events);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void emitInput(const InputEvents& events);
    bool handleTouch(QTouchEvent* event);
    QRectF phoneRect() const;
    qreal scale() const;

    QSize m_screen = instanceSize();
    int m_instanceId = -1;
    TouchEncoder m_encoder;
    TouchTrails m_live;
    TouchTrails m_replayed;
    QString m_appLabel;
    bool m_dark = false;
    bool m_mouseDown = false;
};

#endif // TARVIK_HOST_INSTANCECANVAS_H
