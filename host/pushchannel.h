// The host's push callback. The plugin calls it from its replay threads (and from the GUI thread),
// so it only appends the event with its arrival time to a locked queue and wakes the channel, a
// GUI-thread object, through an eventfd once per batch; the channel drains the queue on the GUI
// thread, and widgets are touched only there. The wake-up is a plain file descriptor, not a
// posted Qt event, so no Qt lock is taken on the pushing thread. Without a channel the events
// are dropped.
#ifndef TARVIK_HOST_PUSHCHANNEL_H
#define TARVIK_HOST_PUSHCHANNEL_H

#include "inputevent.h"

#include <QtCore/QObject>
#include <QtCore/QVector>

#include <chrono>

struct PushedEvent {
    InputEvent event;
    std::chrono::steady_clock::time_point at; // taken on the pushing thread
    int instance = 0;                         // which instance's callback received it
};

class QSocketNotifier;

class PushChannel : public QObject
{
    Q_OBJECT
public:
    // One channel at a time receives the pushes: the plain callback has no context of its own.
    explicit PushChannel(QObject* parent = nullptr);
    ~PushChannel() override;

    // The function handed to the plugin (REGISTER_PUSHCALLBACK); safe to call from any thread.
    // It is the first instance's.
    static void* callback(int type, int code, int value, int eventType);
    static void* callbackAddress();

    // One function per instance a replay may push into (REGISTER_INSTANCE_PUSHCALLBACK): the
    // plain callback carries no context, so the instance is told by which function is called.
    static constexpr int maxInstances = 8;
    static void* instanceCallbackAddress(int instance);

Q_SIGNALS:
    // GUI thread, in push order; every batch holds what arrived since the last one.
    void pushed(const QVector<PushedEvent>& events);

private:
    template <int Instance> static void* instanceCallback(int type, int code, int value, int eventType);
    static void* receive(int instance, int type, int code, int value, int eventType);
    void drain();

    int m_wakeFd = -1;
    QSocketNotifier* m_notifier = nullptr;
};

Q_DECLARE_METATYPE(PushedEvent)

#endif // TARVIK_HOST_PUSHCHANNEL_H
