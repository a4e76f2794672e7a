/*
 * Carries replayed events from whatever thread the plugin pushes on to the GUI thread. The
 * callbacks are plain functions without an object, so they reach the channel through one static
 * state. receive() stamps and queues an event and wakes the event loop through an eventfd; the
 * notifier then runs drain(), which emits the whole batch. One channel receives at a time, the one
 * created last.
 */
#include "pushchannel.h"

#include "interface.h"

#include <QtCore/QDebug>
#include <QtCore/QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>

namespace {
// Shared by the callback (any thread) and the channel (GUI thread), all under one lock.
struct ChannelState {
    std::mutex mutex;
    PushChannel* receiver = nullptr;
    int wakeFd = -1;
    QVector<PushedEvent> pending;
    // True from the write to the descriptor until drain() has taken the batch; events pushed in
    // between join it without a write.
    bool wakeSent = false;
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
    // Non-blocking, because the read loop below ends on a failing read: the first read returns the
    // count and resets it, and the next would otherwise block the GUI thread.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        qWarning("Push channel: no eventfd, replayed events will not be shown");
        return;
    }
    m_notifier = new QSocketNotifier(m_wakeFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        std::uint64_t count = 0;
        while (read(m_wakeFd, &count, sizeof count) == sizeof count) {
        }
        // Must follow the reading. Draining first could let the loop swallow a wake-up sent just
        // after, leaving events queued with wakeSent set and no further write.
        drain();
    });

    ChannelState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.receiver)
        qWarning("A second push channel takes over from the first");
    s.receiver = this;
    s.wakeFd = m_wakeFd;
    s.pending.clear();
    s.wakeSent = false;
}

PushChannel::~PushChannel()
{
    {
        ChannelState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        // A later channel may have taken over, and its state must survive this one's end.
        if (s.receiver == this) {
            s.receiver = nullptr;
            s.wakeFd = -1;
            s.pending.clear();
            s.wakeSent = false;
        }
    }
    // No pusher writes to the descriptor any more: each writes only under the lock, to the
    // descriptor of the receiver it found there.
    delete m_notifier;
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

void* PushChannel::callback(int type, int code, int value, int eventType)
{
    return receive(0, type, code, value, eventType);
}

// The callback signature has no room for an instance number, so each instance gets a function of
// its own with the number compiled in.
template <int Instance> void* PushChannel::instanceCallback(int type, int code, int value, int eventType)
{
    return receive(Instance, type, code, value, eventType);
}

void* PushChannel::receive(int instance, int type, int code, int value, int eventType)
{
    // Taken before the lock, so waiting for it does not shift the time.
    const auto now = std::chrono::steady_clock::now();
    ChannelState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.receiver)
        return nullptr;
    s.pending.push_back(PushedEvent{InputEvent{type, code, value, eventType}, now, instance});
    // One wake-up per batch: a replay pushing every millisecond does not flood the event loop.
    if (!s.wakeSent) {
        s.wakeSent = true;
        const std::uint64_t one = 1;
        if (write(s.wakeFd, &one, sizeof one) != sizeof one)
            s.wakeSent = false; // the counter is full, so a wake-up is pending anyway
    }
    return nullptr;
}

void* PushChannel::callbackAddress()
{
    PushEventCallback function = &PushChannel::callback;
    return reinterpret_cast<void*>(function);
}

void* PushChannel::instanceCallbackAddress(int instance)
{
    static const PushEventCallback functions[maxInstances] = {
        &instanceCallback<0>, &instanceCallback<1>, &instanceCallback<2>, &instanceCallback<3>,
        &instanceCallback<4>, &instanceCallback<5>, &instanceCallback<6>, &instanceCallback<7>};
    if (instance < 0 || instance >= maxInstances)
        return nullptr;
    return reinterpret_cast<void*>(functions[instance]);
}

void PushChannel::drain()
{
    QVector<PushedEvent> batch;
    {
        ChannelState& s = state();
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.receiver != this)
            return;
        // The swap keeps the lock short, and the signal goes out after its release: a slot that
        // led back into receive() would otherwise deadlock.
        batch.swap(s.pending);
        s.wakeSent = false;
    }
    if (!batch.isEmpty())
        Q_EMIT pushed(batch);
}
