// What the record list learns from the disk: the record directory changed by someone else (another
// host, a file manager, a backup), which may have brought records in or taken listed ones away.
// Changes of the directory come in bursts while many pairs are copied or removed; they are
// coalesced into one look, taken once they pause, and at the latest after the longest wait.
//
// Only the directory is watched, however many records it holds: a watch per description costs an
// inotify instance for every few hundred of them, and closing each takes milliseconds when the
// list goes. A description removed or renamed away changes the directory; the look that follows
// lists it, and a listed description it no longer finds is reported gone. One replaced as a whole
// (the settings panel and a rename write descriptions atomically) is still there at the look and
// keeps its entry.
#ifndef TARVIK_RECORDDIRECTORYWATCH_H
#define TARVIK_RECORDDIRECTORYWATCH_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QTimer>

class QFileSystemWatcher;
class RecordEntries;

class RecordDirectoryWatch : public QObject
{
    Q_OBJECT
public:
    struct Timing {
        // A copy of many pairs changes the directory again and again: the list looks once the
        // changes have paused this long, and at the latest after the longest wait.
        int quietMs = 250;
        qint64 longestWaitMs = 2000;
    };

    // watcher watches the record directory; entries are the listed records.
    RecordDirectoryWatch(QFileSystemWatcher* watcher, RecordEntries* entries, Timing timing);
    RecordDirectoryWatch(QFileSystemWatcher* watcher, RecordEntries* entries);

    // Starts watching the record directory.
    void start();
    // Nothing reported after this reaches the list (which is going away).
    void stop();

    void handleDirectoryChanged(const QString& path);
    // After a look at the record directory that saw descriptionsOnDisk: every listed description
    // that is neither among them nor on disk is reported gone, once. The listing alone decides for
    // the thousands still there; only a listed one it did not see is looked up.
    void reportGoneDescriptions(const QSet<QString>& descriptionsOnDisk);
    // Step files whose description went outside are looked at again once the directory has
    // settled.
    void lookAgainWhenSettled();
    bool isListingPending() const;

Q_SIGNALS:
    // The listed description at descriptionPath is gone from disk.
    void descriptionGone(const QString& descriptionPath);
    // The record directory is worth a look for records not listed yet, or gone.
    void listingDue();

private:
    void watchDirectory();

    QFileSystemWatcher* m_watcher;
    RecordEntries* m_entries;
    Timing m_timing;
    // Coalesces the changes of the record directory into one look at it.
    QTimer m_directoryScan;
    QTimer m_settleScan;
    QElapsedTimer m_firstDirectoryChange;
    // Listed descriptions reported gone that are still listed: a list that kept one (its removal
    // failed) hears of it again only after it came back and went anew.
    QSet<QString> m_reportedGone;
};

#endif // TARVIK_RECORDDIRECTORYWATCH_H
