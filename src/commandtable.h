// One operate() layer as a table: per command code, the line written when it is entered, the
// number of arguments it takes (with the text its refusal shows) and its handler. A new command
// is one row and one handler; the checks every command shares are written once, in dispatch().
#ifndef TARVIK_COMMANDTABLE_H
#define TARVIK_COMMANDTABLE_H

#include "record/logging.h"
#include "record/precondition.h"

#include <QtCore/QDebug>
#include <QtCore/QLatin1String>
#include <QtCore/QVariant>

#include <climits>
#include <iterator>

template <typename Plugin> struct CommandRow {
    int code;
    // Written when the command is entered, before any check; null for none. Per-event and
    // per-poll commands write it in tarvik.record.events.
    const char* entryLine;
    const QLoggingCategory& (*entryCategory)();
    // The entry line is followed by the argument list.
    bool entryWithArguments;
    // The arguments taken, from fewest to most; countCheck is the text of the refusal when the
    // count is outside, null where no count is refused.
    int fewest;
    int most;
    const char* countCheck;
    QVariant (*handler)(Plugin& plugin, const QVariantList& args);
};

// Rows for commands without an entry line, with one exact count and with no count checked.
template <typename Plugin>
constexpr CommandRow<Plugin> takes(int code, int count, const char* countCheck,
                                   QVariant (*handler)(Plugin&, const QVariantList&))
{
    return {code, nullptr, lcRecord, false, count, count, countCheck, handler};
}

template <typename Plugin>
constexpr CommandRow<Plugin> takesAny(int code, QVariant (*handler)(Plugin&, const QVariantList&))
{
    return {code, nullptr, lcRecord, false, 0, INT_MAX, nullptr, handler};
}

// Rows for commands with an entry line: in tarvik.record, or in tarvik.record.events for the
// per-event and per-poll ones.
template <typename Plugin>
constexpr CommandRow<Plugin> logs(int code, const char* line, int count, const char* countCheck,
                                  QVariant (*handler)(Plugin&, const QVariantList&))
{
    return {code, line, lcRecord, false, count, count, countCheck, handler};
}

template <typename Plugin>
constexpr CommandRow<Plugin> pollLogs(int code, const char* line, int count, const char* countCheck,
                                      QVariant (*handler)(Plugin&, const QVariantList&))
{
    return {code, line, lcRecordEvents, false, count, count, countCheck, handler};
}

template <typename Plugin>
constexpr CommandRow<Plugin> pollLogsAny(int code, const char* line, QVariant (*handler)(Plugin&, const QVariantList&))
{
    return {code, line, lcRecordEvents, false, 0, INT_MAX, nullptr, handler};
}

// Runs the row of code: its entry line, its argument count, then its handler. A wrong count
// answers refused; a code without a row does nothing and answers invalid.
template <typename Plugin, size_t N>
QVariant dispatch(const CommandRow<Plugin> (&table)[N], int code, Plugin& plugin, const QVariantList& args,
                  const QVariant& refused = QVariant())
{
    for (const CommandRow<Plugin>& row : table) {
        if (row.code != code)
            continue;
        if (row.entryLine && row.entryWithArguments)
            qCDebug(row.entryCategory) << row.entryLine << args;
        else if (row.entryLine)
            qCDebug(row.entryCategory) << row.entryLine;
        if (row.countCheck && (args.size() < row.fewest || args.size() > row.most)) {
            qCWarning(lcRecord).noquote()
                << "Precondition failed:" << QLatin1String(row.countCheck) + RefusalContext::suffix();
            return refused;
        }
        return row.handler(plugin, args);
    }
    return QVariant();
}

#endif // TARVIK_COMMANDTABLE_H
