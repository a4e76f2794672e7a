// Codes 0 to 9 of operate() answer with an invalid value whether they act or refuse, so their
// answer tells nothing. What tells a refusal is its line: "Precondition failed: <check>", or
// "Q_UNREACHABLE was reached" for a code without a handler, written on the calling thread.
#ifndef TARVIK_REFUSALS_H
#define TARVIK_REFUSALS_H

#include "interface.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QtGlobal>

#include <atomic>
#include <mutex>

class RefusalLines
{
public:
    // Installed on first use and kept for the program's life: threads the test started may log
    // at any time, and a handler that goes away under them would be a race of its own.
    static RefusalLines& instance()
    {
        static RefusalLines lines;
        return lines;
    }

    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines.size();
    }

    QStringList since(int index) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QStringList copy = m_lines.mid(index);
        copy.detach();
        return copy;
    }

private:
    RefusalLines() { s_previous = qInstallMessageHandler(&RefusalLines::handle); }

    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (message.startsWith(QLatin1String("Precondition failed: "))
            || message == QLatin1String("Q_UNREACHABLE was reached")) {
            RefusalLines& lines = instance();
            std::lock_guard<std::mutex> lock(lines.m_mutex);
            lines.m_lines << message;
        }
        if (const QtMessageHandler previous = s_previous)
            previous(type, context, message);
    }

    static inline std::atomic<QtMessageHandler> s_previous{nullptr};
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// Sends one command and gives back the refusal lines it wrote: none when the plugin took it.
// answer, when given, receives what operate() returned.
inline QStringList refusalsOf(TarvikPluginInterface* plugin, int code, const QVariantList& args = {},
                              QVariant* answer = nullptr)
{
    RefusalLines& lines = RefusalLines::instance();
    const int before = lines.count();
    const QVariant result = plugin->operate(code, args);
    if (answer)
        *answer = result;
    return lines.since(before);
}

#endif // TARVIK_REFUSALS_H
