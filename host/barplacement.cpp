#include "barplacement.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QWidget>

#include <algorithm>

BarPlacement::BarPlacement(QWidget* canvas, QObject* parent)
    : QObject(parent)
    , m_canvas(canvas)
{
}

void BarPlacement::add(QWidget* bar)
{
    if (!bar)
        return;
    for (const QPointer<QWidget>& known : m_bars) {
        if (known == bar)
            return;
    }
    m_bars.erase(std::remove_if(m_bars.begin(), m_bars.end(), [](const QPointer<QWidget>& b) { return b.isNull(); }),
                 m_bars.end());
    m_bars << bar;
    bar->installEventFilter(this);
    // The bar is the window's: a window manager keeps it above the window, also after a click there.
    bar->winId();
    m_canvas->window()->winId();
    if (bar->windowHandle())
        bar->windowHandle()->setTransientParent(m_canvas->window()->windowHandle());
    placeAll();
}

void BarPlacement::place(QWidget* bar, int index)
{
    // Centred near the top of the canvas, one below the other when several runs go on.
    const QPoint top = m_canvas->mapToGlobal(QPoint(m_canvas->width() / 2, 0));
    const QSize size = bar->size();
    bar->move(top.x() - size.width() / 2, top.y() + 12 + index * (size.height() + 6));
}

void BarPlacement::placeAll()
{
    int index = 0;
    for (const QPointer<QWidget>& bar : m_bars) {
        if (bar && bar->isVisible())
            place(bar, index++);
    }
}

QVector<QWidget*> BarPlacement::visibleBars() const
{
    QVector<QWidget*> bars;
    for (const QPointer<QWidget>& bar : m_bars) {
        if (bar && bar->isVisible())
            bars << bar.data();
    }
    return bars;
}

bool BarPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        placeAll();
        // Offscreen windows have no stacking order to change.
        auto* bar = qobject_cast<QWidget*>(watched);
        if (bar && QGuiApplication::platformName() != QLatin1String("offscreen"))
            bar->raise();
    } else if (event->type() == QEvent::Hide) {
        placeAll();
    }
    return QObject::eventFilter(watched, event);
}
