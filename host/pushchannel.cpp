#include "pushchannel.h"

#include "interface.h"

#include <QtCore/QDebug>

#include <mutex>
#include <vector>

namespace {
// Shared by the callback (any thread) and the channel (GUI thread), all under one lock.
struct ChannelState {
    std::mutex mutex;
    PushChannel* receiver = nullptr;
    QVector<PushedEvent> pending;
    bool drainQueued = false;
};

ChannelState& state()
{
    static ChannelState s;
    return s;
}
} // namespace

PushChannel::PushChannel(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<QVector<PushedEvent>>();
    ChannelState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.receiver)
        qWarning("A second push channel takes over from the first");
    s.receiver = this;
    s.pending.clear();
    s.drainQueued = false;
}

PushChannel::~PushChannel()
{
    ChannelState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.receiver == this) {
        s.receiver = nullptr;
        s.pending.clear();
        s.drainQueued = false;
    }
}

void* PushChannel::callback(int type, int code, int value, int eventType)
{
    const auto now = std::chrono::steady_clock::now();
    ChannelState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.receiver)
        return nullptr;
    s.pending.push_back(PushedEvent{InputEvent{type, code, value, eventType}, now});
    // One queued drain per batch: a replay pushing every millisecond does not flood the event loop.
    // Posting under the lock keeps the receiver alive: its destructor takes the same lock, and a
    // posted call to a destroyed object is discarded by Qt.
    if (!s.drainQueued) {
        s.drainQueued = true;
        QMetaObject::invokeMethod(s.receiver, "drain", Qt::QueuedConnection);
    }
    return nullptr;
}

void* PushChannel::callbackAddress()
{
    PushEventCallback function = &PushChannel::callback;
    return reinterpret_cast<void*>(function);
}

void PushChannel::drain()
{
    QVector<PushedEvent> batch;
    {
        ChannelState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.receiver != this)
            return;
        batch.swap(s.pending);
        s.drainQueued = false;
    }
    if (!batch.isEmpty())
        Q_EMIT pushed(batch);
}
