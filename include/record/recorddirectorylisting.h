// One pass over the record directory for a scan of the record list: the descriptions with what
// their stat() says (newest first, equal times by name), the sidecars of interrupted captures, and
// which step files are plain files. A list of thousands of records is scanned on every app switch;
// listing the directory once and stat'ing each entry relative to it costs a fraction of listing it
// three times and walking every path from the root.
//
// The selection is the one QDir applies with "*.config", Files | NoSymLinks and no Hidden: a name
// not starting with ".", ending in ".config" in any case, a regular file that is no symbolic link.
#ifndef TARVIK_RECORDDIRECTORYLISTING_H
#define TARVIK_RECORDDIRECTORYLISTING_H

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

// What tells a changed file from an unchanged one: any write, replacement or rename onto the
// name gives another inode, size, modification or change time.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs
            && changedNs == other.changedNs;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

class RecordDirectoryListing
{
public:
    struct Description {
        QString name;
        // False when the file could not be stat'ed (gone meanwhile): it sorts last, as time 0.
        bool identified = false;
        FileIdentity identity;
    };

    enum class StepFile {
        Regular,
        // A link, a directory or another special file.
        NotRegular,
        // Not in the listing: it may have appeared since, or the name is spelled differently.
        NotListed,
    };

    // directory ends with "/". A directory that cannot be read lists nothing.
    static RecordDirectoryListing read(const QString& directory);

    const std::vector<Description>& descriptionsNewestFirst() const { return m_descriptions; }
    // Hidden ".<base>.capture" names that are regular files, in directory order.
    const QStringList& sidecarNames() const { return m_sidecars; }
    // Hidden ".<base>.capture.XXXXXX" names: sidecars being made, or left by a host killed then.
    const QStringList& sidecarTemporaryNames() const { return m_sidecarTemporaries; }
    struct StepFileEntry {
        bool regular = false;
        // From the directory entry.
        quint64 inode = 0;
    };
    // Every ".record" name the listing saw.
    const QHash<QByteArray, StepFileEntry>& stepFileEntries() const { return m_stepFiles; }

    // The name of path inside the directory, as the file system spells it; empty when path does not
    // start with the directory.
    QByteArray entryNameOf(const QString& path) const;
    // What the listing saw at entryName, a ".record" name directly in the directory.
    StepFile stepFile(const QByteArray& entryName) const;

    // CLOCK_REALTIME in nanoseconds when the listing started.
    qint64 startedNs() const { return m_startedNs; }
    // When the directory last changed (an entry made, removed or renamed), as it was before the
    // listing; 0 when the directory changed while it was listed, or could not be read.
    qint64 directoryChangedNs() const { return m_directoryChangedNs; }

private:
    QByteArray m_encodedDirectory;
    std::vector<Description> m_descriptions;
    QStringList m_sidecars;
    QStringList m_sidecarTemporaries;
    QHash<QByteArray, StepFileEntry> m_stepFiles;
    qint64 m_startedNs = 0;
    qint64 m_directoryChangedNs = 0;
};

#endif // TARVIK_RECORDDIRECTORYLISTING_H
