// Watches thousands of files at a cost that grows with their number, not its square. One
// QFileSystemWatcher looks through every path it holds for each path added: at 5,000 listed
// records that costs more than building the whole list. The paths are spread over watchers of a
// few hundred each, the first of them the list's own; every one reports to the same handler.
#ifndef TARVIK_FILEWATCHERPOOL_H
#define TARVIK_FILEWATCHERPOOL_H

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class QFileSystemWatcher;

class FileWatcherPool
{
public:
    // first keeps its own connections; the watchers added later report to the handler.
    explicit FileWatcherPool(QFileSystemWatcher* first);
    ~FileWatcherPool();

    void setHandler(std::function<void(const QString&)> fileChanged);
    void addPath(const QString& path);
    void removePath(const QString& path);
    // Still watched: a file replaced or removed on disk loses its watch.
    bool isWatched(const QString& path) const;

private:
    QFileSystemWatcher* watcherWithRoom();

    QFileSystemWatcher* m_first;
    std::vector<std::unique_ptr<QFileSystemWatcher>> m_more;
    QHash<QString, QFileSystemWatcher*> m_watcherOf;
    std::function<void(const QString&)> m_fileChanged;
};

#endif // TARVIK_FILEWATCHERPOOL_H
