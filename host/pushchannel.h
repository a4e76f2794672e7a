// The host's push callback. The plugin calls it from its replay threads (and from the GUI thread),
// so it only appends the event with its arrival time to a locked queue and asks the channel, a
// GUI-thread object, to drain the queue once; widgets are touched only there, never from the
// caller's thread. Without a channel the events are dropped.
#ifndef TARVIK_HOST_PUSHCHANNEL_H
#define TARVIK_HOST_PUSHCHANNEL_H

#include "inputevent.h"

#include <QtCore/QObject>
#include <QtCore/QVector>

#include <chrono>

struct PushedEvent {
    InputEvent event;
    std::chrono::steady_clock::time_point at; // taken on the pushing thread
};

class PushChannel : public QObject
{
    Q_OBJECT
public:
    // One channel at a time receives the pushes: the plain callback has no context of its own.
    explicit PushChannel(QObject* parent = nullptr);
    ~PushChannel() override;

    // The function handed to the plugin (REGISTER_PUSHCALLBACK); safe to call from any thread.
    static void* callback(int type, int code, int value, int eventType);
    static void* callbackAddress();

Q_SIGNALS:
    // GUI thread, in push order; every batch holds what arrived since the last one.
    void pushed(const QVector<PushedEvent>& events);

private Q_SLOTS:
    void drain();
};

Q_DECLARE_METATYPE(PushedEvent)

#endif // TARVIK_HOST_PUSHCHANNEL_H
