// A host push callback for tests: a plain function (as the host contract requires) that records
// each call with its values, the calling thread and the monotonic time, safe from any thread.
#ifndef TARVIK_PUSHRECORDER_H
#define TARVIK_PUSHRECORDER_H

#include <QtCore/QThread>
#include <QtCore/QVector>

#include <chrono>
#include <mutex>

struct PushedEvent {
    int type;
    int code;
    int value;
    int eventType;
    Qt::HANDLE thread;
    std::chrono::steady_clock::time_point at;
};

class PushRecorder
{
public:
    static PushRecorder& instance()
    {
        static PushRecorder recorder;
        return recorder;
    }

    static void* callback(int type, int code, int value, int eventType)
    {
        PushRecorder& r = instance();
        std::lock_guard<std::mutex> lock(r.m_mutex);
        r.m_events.push_back(
            {type, code, value, eventType, QThread::currentThreadId(), std::chrono::steady_clock::now()});
        return nullptr;
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

    QVector<PushedEvent> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }

    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events.size();
    }

private:
    mutable std::mutex m_mutex;
    QVector<PushedEvent> m_events;
};

#endif // TARVIK_PUSHRECORDER_H
