// A capture takes events only once its clock runs. A refused event writes the capture's refusal
// line at once, on the calling thread; that is the only readiness a host can see, so tests feed a
// first event until it is taken (that event is the record's first step).
#ifndef TARVIK_CAPTUREREADINESS_H
#define TARVIK_CAPTUREREADINESS_H

#include <QtCore/QtGlobal>
#include <QtTest/QtTest>

#include <atomic>
#include <functional>

class RefusalCounter
{
public:
    static void install() { s_previous = qInstallMessageHandler(&RefusalCounter::handle); }
    static void uninstall() { qInstallMessageHandler(s_previous); }
    static int count() { return s_count; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.contains(QLatin1String("Sorry, You can't record right now until you are ready.")))
            ++s_count;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline std::atomic<int> s_count{0};
    static inline QtMessageHandler s_previous = nullptr;
};

// Calls feedOne until an event goes through without a refusal; needs RefusalCounter installed.
[[nodiscard]] inline bool feedUntilAccepted(const std::function<void()>& feedOne)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        const int before = RefusalCounter::count();
        feedOne();
        if (RefusalCounter::count() == before)
            return true;
        QTest::qWait(10);
    }
    return false;
}

#endif // TARVIK_CAPTUREREADINESS_H
