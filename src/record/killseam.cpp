/*
 * Ends the process with SIGKILL, so no cleanup runs, once it reaches the point TARVIK_KILL_AT
 * names.
 */
#include "record/killseam.h"

#include <QtCore/QByteArray>
#include <QtCore/QtGlobal>

#include <csignal>

namespace KillSeam {

void reached(const char* point)
{
    static const QByteArray wanted = qgetenv("TARVIK_KILL_AT");
    if (!wanted.isEmpty() && wanted == point)
        std::raise(SIGKILL);
}

} // namespace KillSeam
