// Marks an object that one thread hands to another through Qt's event queue. The queue orders the
// hand-off with a QMutex that ThreadSanitizer cannot see in stock Qt 5, so the receiver's reads
// would look unordered against the sender's writes. The sender releases the object right before
// posting it and the receiver acquires it before reading; outside ThreadSanitizer builds both are
// nothing.
#ifndef TARVIK_HANDOFF_H
#define TARVIK_HANDOFF_H

#if defined(__SANITIZE_THREAD__)
#define TARVIK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARVIK_THREAD_SANITIZER 1
#endif
#endif

#ifdef TARVIK_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define TARVIK_HANDOFF_RELEASE(object) __tsan_release(static_cast<void*>(object))
#define TARVIK_HANDOFF_ACQUIRE(object) __tsan_acquire(static_cast<void*>(object))
#else
#define TARVIK_HANDOFF_RELEASE(object) static_cast<void>(object)
#define TARVIK_HANDOFF_ACQUIRE(object) static_cast<void>(object)
#endif

#endif // TARVIK_HANDOFF_H
