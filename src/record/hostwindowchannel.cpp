#include "record/hostwindowchannel.h"

#include "record/handoff.h"
#include "record/processstate.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QObject>

#include <memory>

namespace {

// An event for the host window on its way through the GUI thread's queue.
class Parcel : public QEvent
{
public:
    static QEvent::Type parcelType()
    {
        static const int type = QEvent::registerEventType();
        return QEvent::Type(type);
    }

    Parcel(const QPointer<QObject>& window, QEvent* event)
        : QEvent(parcelType())
        , window(window)
        , event(event)
    {
    }

    QPointer<QObject> window;
    std::unique_ptr<QEvent> event;
};

class Relay : public QObject
{
public:
    using QObject::QObject;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != Parcel::parcelType())
            return QObject::event(e);
        auto* parcel = static_cast<Parcel*>(e);
        TARVIK_HANDOFF_ACQUIRE(parcel);
        if (parcel->window)
            QCoreApplication::sendEvent(parcel->window.data(), parcel->event.get());
        return true;
    }
};

// One relay per application, made on the GUI thread and gone with the application.
QObject* relay()
{
    QPointer<QObject>& instance = ProcessState::hostWindowRelay();
    QCoreApplication* application = QCoreApplication::instance();
    if (!instance && application)
        instance = new Relay(application);
    return instance.data();
}

} // namespace

void HostWindowChannel::setWindow(QObject* window)
{
    m_window = window;
    m_relay = window ? relay() : nullptr;
}

bool HostWindowChannel::hasWindow() const
{
    return m_relay != nullptr;
}

void HostWindowChannel::post(QEvent* event) const
{
    if (!m_relay) {
        delete event;
        return;
    }
    // Copying the guarded pointer only touches its atomically counted block; whether the window
    // still lives is asked on the GUI thread alone, where it is destroyed.
    auto* parcel = new Parcel(m_window, event);
    TARVIK_HANDOFF_RELEASE(event);
    TARVIK_HANDOFF_RELEASE(parcel);
    QCoreApplication::postEvent(m_relay, parcel);
}
