// What the record list learns from the disk: a listed description removed or replaced, and the
// record directory changed by someone else (another host, a file manager, a backup). Changes of
// the directory come in bursts while many pairs are copied; they are coalesced into one look,
// taken once they pause, and at the latest after the longest wait.
#ifndef TARVIK_RECORDDIRECTORYWATCH_H
#define TARVIK_RECORDDIRECTORYWATCH_H

#include <QtCore/QElapsedTimer>
#include <QtCore/QObject>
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

    // watcher reports the directory and the first few hundred descriptions, entries the rest
    // (and whether a description is listed and still watched).
    RecordDirectoryWatch(QFileSystemWatcher* watcher, RecordEntries* entries, Timing timing);
    RecordDirectoryWatch(QFileSystemWatcher* watcher, RecordEntries* entries);

    // Starts watching the record directory and the listed descriptions.
    void start();
    // Nothing reported after this reaches the list (which is going away).
    void stop();

    void handleFileChanged(const QString& path);
    void handleDirectoryChanged(const QString& path);
    // Step files whose description went outside are looked at again once the directory has
    // settled.
    void lookAgainWhenSettled();
    bool isListingPending() const;

Q_SIGNALS:
    // The listed description at descriptionPath, or its step file, is gone from disk.
    void descriptionGone(const QString& descriptionPath);
    // The record directory is worth a look for records not listed yet.
    void listingDue();

private:
    QFileSystemWatcher* m_watcher;
    RecordEntries* m_entries;
    Timing m_timing;
    // Coalesces the changes of the record directory into one look at it.
    QTimer m_directoryScan;
    QTimer m_settleScan;
    QElapsedTimer m_firstDirectoryChange;
};

#endif // TARVIK_RECORDDIRECTORYWATCH_H
