#include "ui/recorddirectorywatch.h"

#include "record/logging.h"
#include "record/recordfiles.h"
#include "record/stepfilesweep.h"
#include "ui/recordentry.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>

#include <sys/stat.h>

#include <cerrno>

namespace {

// Only a name that is certainly not there counts: a directory that cannot be read (its permissions
// taken away, say) hides its files but has not lost them.
bool isGoneFromDisk(const QString& path)
{
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

} // namespace

RecordDirectoryWatch::RecordDirectoryWatch(QFileSystemWatcher* watcher, RecordEntries* entries, Timing timing)
    : m_watcher(watcher)
    , m_entries(entries)
    , m_timing(timing)
{
    m_directoryScan.setSingleShot(true);
    m_directoryScan.setInterval(m_timing.quietMs);
    connect(&m_directoryScan, &QTimer::timeout, this, &RecordDirectoryWatch::listingDue);
    m_settleScan.setSingleShot(true);
    connect(&m_settleScan, &QTimer::timeout, this, &RecordDirectoryWatch::listingDue);
}

RecordDirectoryWatch::RecordDirectoryWatch(QFileSystemWatcher* watcher, RecordEntries* entries)
    : RecordDirectoryWatch(watcher, entries, Timing())
{
}

void RecordDirectoryWatch::start()
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &RecordDirectoryWatch::handleDirectoryChanged);
    watchDirectory();
}

void RecordDirectoryWatch::stop()
{
    m_watcher->disconnect(this);
    m_directoryScan.stop();
    m_settleScan.stop();
}

void RecordDirectoryWatch::watchDirectory()
{
    const QString directory = RecordFiles::recordDirectory();
    if (QFileInfo(directory).isDir() && !m_watcher->directories().contains(directory))
        m_watcher->addPath(directory);
}

void RecordDirectoryWatch::handleDirectoryChanged(const QString& path)
{
    // Only the record directory is watched; anything else put under watch is no business of the
    // list.
    if (QDir::cleanPath(path) != QDir::cleanPath(RecordFiles::recordDirectory()))
        return;
    // A pair copied in from outside is listed, and a description removed is noticed, without
    // waiting for the next app switch.
    if (!m_directoryScan.isActive())
        m_firstDirectoryChange.start();
    if (m_firstDirectoryChange.elapsed() < m_timing.longestWaitMs || !m_directoryScan.isActive())
        m_directoryScan.start();
}

void RecordDirectoryWatch::reportGoneDescriptions(const QSet<QString>& descriptionsOnDisk)
{
    // A record directory removed and made again by the scan is a new directory to the kernel.
    watchDirectory();
    QSet<QString> goneNow;
    const QHash<QString, RecordEntryInfo>& listed = m_entries->entries();
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        if (!descriptionsOnDisk.contains(it.key()) && isGoneFromDisk(it.key()))
            goneNow.insert(it.key());
    }
    QStringList newlyGone;
    for (const QString& path : qAsConst(goneNow)) {
        if (!m_reportedGone.contains(path))
            newlyGone << path;
    }
    m_reportedGone = goneNow;
    newlyGone.sort();
    // The list drops entries as it hears of them: reported from a copy, not from the entries. Each
    // is looked up once more right before: dropping thousands takes a while, and the list deletes
    // what it is told has gone, which must not be a description put back meanwhile.
    for (const QString& path : qAsConst(newlyGone)) {
        if (!m_entries->contains(path) || !isGoneFromDisk(path)) {
            m_reportedGone.remove(path);
            continue;
        }
        qCDebug(lcRecord).noquote() << QStringLiteral("File deleted: ") + path;
        emit descriptionGone(path);
    }
}

void RecordDirectoryWatch::lookAgainWhenSettled()
{
    if (m_settleScan.isActive() || !StepFileSweep::instance().hasDoubts())
        return;
    m_settleScan.start(int(StepFileSweep::instance().settleTime() / 1000000) + m_timing.quietMs);
}

bool RecordDirectoryWatch::isListingPending() const
{
    return m_directoryScan.isActive() || m_settleScan.isActive();
}
