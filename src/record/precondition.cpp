#include "record/precondition.h"

#include <mutex>
#include <thread>

namespace {

// The command being handled and the thread handling it. Not thread_local: the plugin is a library
// that hosts load and unload, and LeakSanitizer's exit scan crashes on the thread-local storage of
// an unloaded library. Commands come from the GUI thread only; a line written on another thread
// (a worker's) names no command.
struct Context {
    std::mutex mutex;
    const char* usage = nullptr;
    std::thread::id thread;
};

Context& context()
{
    static Context* instance = new Context; // never destroyed: lines may come during exit
    return *instance;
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
    if (!current.usage || current.thread != std::this_thread::get_id())
        return QString();
    return QStringLiteral("; ") + QLatin1String(current.usage);
}
