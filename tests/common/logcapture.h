// Collects the lines written to Qt's message log while it lives, from any thread, and passes
// every line on to the handler it replaced (so QTest::ignoreMessage still sees them).
#ifndef TARVIK_LOGCAPTURE_H
#define TARVIK_LOGCAPTURE_H

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <atomic>
#include <mutex>

class LogCapture
{
public:
    LogCapture()
    {
        m_outer = s_current;
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }

    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = m_outer;
    }

    // One capture for the whole test program, installed on first use.
    static LogCapture& instance()
    {
        static LogCapture capture;
        return capture;
    }
    static void install() { instance(); }

    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

    // A copy of its own: other threads may keep appending.
    QStringList lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList copy = m_lines;
        copy.detach();
        return copy;
    }

    bool contains(const QString& line) const { return lines().contains(line); }

private:
    // Captures may nest: every open one gets the line, then the handler the outermost replaced.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler next = nullptr;
        for (LogCapture* capture = s_current; capture; capture = capture->m_outer) {
            std::lock_guard<std::mutex> lock(capture->m_mutex);
            capture->m_lines << message;
            next = capture->m_previous;
        }
        if (next && next != &LogCapture::handle)
            next(type, context, message);
    }

    static inline std::atomic<LogCapture*> s_current{nullptr};
    LogCapture* m_outer = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

#endif // TARVIK_LOGCAPTURE_H
