// Preconditions of calls that come from outside (the host, a caller with wrong arguments).
// A failed check refuses the call: one log line with the check's text, then return. It never
// aborts: the plugin lives inside the host's process.
//
// While a host command runs (RefusalContext below), the line also names the command and what it
// takes, so a host developer sees which call was wrong and how to make it:
//   Precondition failed: args.size () == 5; RECORD_EVENT (16) takes [package name (QString), ...]
#ifndef TARVIK_PRECONDITION_H
#define TARVIK_PRECONDITION_H

#include "record/logging.h"

#include <QtCore/QDebug>
#include <QtCore/QString>

#include <thread>

// The command being handled on this thread, for the refusal lines written meanwhile (also those of
// the engine and the widgets that the command calls). Scoped: the previous one is back afterwards.
class RefusalContext
{
public:
    // usage is "NAME (code) takes [...]" and must outlive the scope (a literal).
    explicit RefusalContext(const char* usage);
    ~RefusalContext();
    RefusalContext(const RefusalContext&) = delete;
    RefusalContext& operator=(const RefusalContext&) = delete;

    // "; " followed by the usage of the command being handled, or nothing outside a command.
    static QString suffix();

private:
    const char* m_previous = nullptr;
    bool m_hadThread = false;
    std::thread::id m_previousThread;
};

#define TARVIK_REFUSE_UNLESS(condition, checkText, ...)                                                                \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            qCWarning(lcRecord).noquote()                                                                              \
                << "Precondition failed:" << QStringLiteral(checkText) + RefusalContext::suffix();                     \
            return __VA_ARGS__;                                                                                        \
        }                                                                                                              \
    } while (false)

#endif // TARVIK_PRECONDITION_H
