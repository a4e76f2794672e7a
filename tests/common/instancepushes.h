// Push callbacks of several instances for tests: plain functions (the host contract has no
// context argument), one per instance slot, that record every call in one sequence in the order
// the calls happened, with the slot that received it. Safe from any thread.
#ifndef TARVIK_INSTANCEPUSHES_H
#define TARVIK_INSTANCEPUSHES_H

#include "interface.h"

#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <condition_variable>
#include <mutex>

struct InstancePush {
    int slot;
    QVector<int> event; // type, code, value, eventType
};

class InstancePushes
{
public:
    static constexpr int slotCount = 8;

    static InstancePushes& instance()
    {
        static InstancePushes pushes;
        return pushes;
    }

    static PushEventCallback callback(int slot)
    {
        static const PushEventCallback callbacks[slotCount] = {&push<0>, &push<1>, &push<2>, &push<3>,
                                                               &push<4>, &push<5>, &push<6>, &push<7>};
        return callbacks[slot];
    }
    static QVariant pointer(int slot) { return QVariant::fromValue(reinterpret_cast<void*>(callback(slot))); }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_all.clear();
    }

    QVector<InstancePush> all() const
    {
        // A copy of its own, made under the lock: a shared one would be detached later, outside
        // it, while the replay thread appends.
        std::lock_guard<std::mutex> lock(m_mutex);
        QVector<InstancePush> copy = m_all;
        copy.detach();
        return copy;
    }

    QVector<QVector<int>> of(int slot) const
    {
        QVector<QVector<int>> events;
        const QVector<InstancePush> pushes = all();
        for (const InstancePush& p : pushes) {
            if (p.slot == slot)
                events << p.event;
        }
        return events;
    }

    int count(int slot) const { return of(slot).size(); }

    // Holds the pushing thread inside slot's callback when it receives value, after recording it,
    // until release(): a test makes a command arrive while a step is on its way.
    void holdAt(int slot, int value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdSlot = slot;
        m_holdValue = value;
        m_holding = false;
    }
    bool holding() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_holdSlot = -1;
            m_holding = false;
        }
        m_released.notify_all();
    }

private:
    template <int Slot> static void* push(int type, int code, int value, int eventType)
    {
        InstancePushes& self = instance();
        std::unique_lock<std::mutex> lock(self.m_mutex);
        self.m_all.push_back({Slot, {type, code, value, eventType}});
        if (self.m_holdSlot == Slot && self.m_holdValue == value) {
            self.m_holding = true;
            self.m_released.wait(lock, [&self] { return self.m_holdSlot != Slot; });
        }
        return nullptr;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QVector<InstancePush> m_all;
    int m_holdSlot = -1;
    int m_holdValue = 0;
    bool m_holding = false;
};

#endif // TARVIK_INSTANCEPUSHES_H
