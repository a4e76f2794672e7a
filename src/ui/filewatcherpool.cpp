#include "ui/filewatcherpool.h"

#include <QtCore/QFileSystemWatcher>

namespace {

// Adding a path costs a look through this many: small enough to stay cheap, large enough that
// 10,000 records take 40 watchers (each an inotify descriptor).
const int pathsPerWatcher = 256;

} // namespace

FileWatcherPool::FileWatcherPool(QFileSystemWatcher* first)
    : m_first(first)
{
}

FileWatcherPool::~FileWatcherPool() = default;

void FileWatcherPool::setHandler(std::function<void(const QString&)> fileChanged)
{
    m_fileChanged = std::move(fileChanged);
}

QFileSystemWatcher* FileWatcherPool::watcherWithRoom()
{
    if (m_first->files().size() < pathsPerWatcher)
        return m_first;
    for (const auto& watcher : m_more) {
        if (watcher->files().size() < pathsPerWatcher)
            return watcher.get();
    }
    // A sibling of the first, so whoever looks for the list's watchers finds them all; deleted
    // here first, which takes it off its parent's children.
    m_more.emplace_back(new QFileSystemWatcher(m_first->parent()));
    QFileSystemWatcher* added = m_more.back().get();
    QObject::connect(added, &QFileSystemWatcher::fileChanged, [this](const QString& path) {
        if (m_fileChanged)
            m_fileChanged(path);
    });
    return added;
}

void FileWatcherPool::addPath(const QString& path)
{
    if (isWatched(path))
        return;
    QFileSystemWatcher* watcher = watcherWithRoom();
    if (watcher->addPath(path))
        m_watcherOf.insert(path, watcher);
}

void FileWatcherPool::removePath(const QString& path)
{
    QFileSystemWatcher* watcher = m_watcherOf.take(path);
    if (watcher)
        watcher->removePath(path);
}

bool FileWatcherPool::isWatched(const QString& path) const
{
    QFileSystemWatcher* watcher = m_watcherOf.value(path);
    return watcher && watcher->files().contains(path);
}
