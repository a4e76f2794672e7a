// How a worker thread reaches the host main window. The window belongs to the host and may be
// destroyed at any moment on the GUI thread, so a worker never posts to it directly: it posts to a
// relay that lives on the GUI thread as long as the application, and the relay looks at a guarded
// pointer to the window there and delivers the event only while the window still exists.
#ifndef TARVIK_HOSTWINDOWCHANNEL_H
#define TARVIK_HOSTWINDOWCHANNEL_H

#include <QtCore/QEvent>
#include <QtCore/QPointer>

class QObject;

class HostWindowChannel
{
public:
    // GUI thread, while no worker uses the channel (before the thread starts).
    void setWindow(QObject* window);
    bool hasWindow() const;

    // Any thread. Takes the event; it is delivered on the GUI thread in the order of posting,
    // after everything the worker emitted or posted before it, or dropped when the window (or the
    // application) is gone by then.
    void post(QEvent* event) const;

private:
    QPointer<QObject> m_window;
    QObject* m_relay = nullptr;
};

#endif // TARVIK_HOSTWINDOWCHANNEL_H
