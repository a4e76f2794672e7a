// Codes 0 to 9 of operate() answer with an invalid value whether they act or refuse, so their
// answer tells nothing. What tells a refusal is its line: "Precondition failed: <check>; <usage>",
// or "Q_UNREACHABLE was reached: ..." for a code without a handler, written on the calling thread.
#ifndef TARVIK_REFUSALS_H
#define TARVIK_REFUSALS_H

#include "interface.h"

#include <QtCore/QMap>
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
            || message.startsWith(QLatin1String("Q_UNREACHABLE was reached"))) {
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

// What a refusal line says a command takes, word for word as a host developer reads it in the log
// and in docs/host-api.md.
inline QString takes(int code)
{
    static const QMap<int, QString> usages{
        {0, "REGISTER_CALLBACK (0) takes [push callback (void*, a PushEventCallback)]"},
        {1, "PUSH_EVENT (1) takes [type, code, value, kind (int each)]"},
        {2,
         "START_PLAYRECORD (2) takes [description path (QString)], after REGISTER_CALLBACK, while the engine replay is "
         "idle"},
        {3, "SET_FILE_PATH (3) takes [record directory ending in \"/\" (QString)], while the engine capture is idle"},
        {4, "POLLING_EVENT (4) takes [type, code, value, kind (int each)]"},
        {5,
         "START_RECORD (5) takes [] or [record directory ending in \"/\" (QString)], while the engine capture is idle"},
        {8, "PAUSE_RECORD (8) takes []"},
        {10, "DELETE_RECORD (10) takes [description path (QString)]"},
        {11, "APPLY_SETTING (11) takes [description path of a record in the record directory (QString)]"},
        {12, "PLAY_RECORD (12) takes [description path (QString)], after REGISTER_PUSHCALLBACK for it"},
        {14,
         "GET_RECORDBAR (14) takes [mode (int, 0 replay or 1 recording), run key (QString, the description path or the "
         "package name)]"},
        {15,
         "REGISTER_PUSHCALLBACK (15) takes [push callback (void*, a PushEventCallback), description path (QString)]"},
        {16,
         "RECORD_EVENT (16) takes [package name (QString), instance id (int), width (int), height (int), app name "
         "(QString)]"},
        {17, "WATCH_EVENT (17) takes [package name (QString), type, code, value, kind (int each)]"},
        {18,
         "SET_APP_PACKAGE (18) takes [package name (QString), instance id (int), clone id (int)], after "
         "widget(RECORD_VIEW)"},
        {19, "RUNNING_FILTER (19) takes [package name (QString)]"},
        {20, "GET_RUNNING_TYPE (20) takes []"},
        {21, "SET_WINDOW_SIZE (21) takes [maximum width, maximum height, minimum width, minimum height (int each)]"},
        {22, "GET_WINDOW_SIZE (22) takes [], after SET_WINDOW_SIZE"},
        {26, "SET_MAINUI (26) takes [host main window (void*, a QWidget*)], after widget(RECORD_VIEW)"},
        {27, "PAUSE_RUN (27) takes [run key (QString)]"},
        {28, "RESUME_RUN (28) takes [run key (QString)]"},
        {29, "STOP_RUN (29) takes [run key (QString)]"},
        {32,
         "REGISTER_INSTANCE_PUSHCALLBACK (32) takes [push callback (void*), description path (QString), instance id "
         "(int)]"},
        {33,
         "PLAY_RECORD_ON (33) takes [description path (QString), targets (QVariantList of QVariantMap {\"id\": int, "
         "\"width\": int, \"height\": int})]"},
    };
    return usages.value(code);
}

// The whole refusal line of command code for a failed check.
inline QString refusal(int code, const QString& check)
{
    return QStringLiteral("Precondition failed: ") + check + QStringLiteral("; ") + takes(code);
}

// A row's expected line: a precondition line gains the command's usage, other lines stay.
inline QString withUsage(int code, const QString& line)
{
    const QString prefix = QStringLiteral("Precondition failed: ");
    return line.startsWith(prefix) ? refusal(code, line.mid(prefix.size())) : line;
}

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
