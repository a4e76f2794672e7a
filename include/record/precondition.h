// Preconditions of calls that come from outside (the host, a caller with wrong arguments).
// A failed check refuses the call: one log line with the check's text, then return. It never
// aborts: the plugin lives inside the host's process.
#ifndef TARVIK_PRECONDITION_H
#define TARVIK_PRECONDITION_H

#include "record/logging.h"

#include <QtCore/QDebug>

#define TARVIK_REFUSE_UNLESS(condition, checkText, ...)                                     \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            qCWarning(lcRecord).noquote() << "Precondition failed:" << QStringLiteral(checkText); \
            return __VA_ARGS__;                                                           \
        }                                                                                 \
    } while (false)

#endif // TARVIK_PRECONDITION_H
