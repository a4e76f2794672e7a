/*
 * Makes the usage text of the command being handled available to messages raised while it runs. A
 * RefusalContext writes its text and thread id into one process-wide record and, when destroyed,
 * puts back what its own thread had there, so contexts on one thread must end in reverse order.
 */
#include "record/precondition.h"

#include "record/processstate.h"

#include <mutex>
#include <thread>

namespace {

// The command being handled and the thread handling it (ProcessState::commandInHand).
using Context = ProcessState::CommandInHand;

Context& context()
{
    return ProcessState::commandInHand();
}

} // namespace

RefusalContext::RefusalContext(const char* usage)
{
    Context& current = context();
    std::lock_guard<std::mutex> lock(current.mutex);
    const bool mine = current.thread == std::this_thread::get_id();
    m_previous = mine ? current.usage : nullptr;
    m_hadThread = mine;
    m_previousThread = current.thread;
    current.usage = usage;
    current.thread = std::this_thread::get_id();
}

RefusalContext::~RefusalContext()
{
    Context& current = context();
    std::lock_guard<std::mutex> lock(current.mutex);
    current.usage = m_previous;
    current.thread = m_hadThread ? std::this_thread::get_id() : m_previousThread;
}

QString RefusalContext::suffix()
{
    Context& current = context();
    std::lock_guard<std::mutex> lock(current.mutex);
    // A helper thread gets an empty suffix, since the text belongs to another thread's command.
    if (!current.usage || current.thread != std::this_thread::get_id())
        return QString();
    return QStringLiteral("; ") + QLatin1String(current.usage);
}
