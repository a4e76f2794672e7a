#include "ui/recorddirectorywatch.h"

#include "record/logging.h"
#include "record/recordfiles.h"
#include "record/stepfilesweep.h"
#include "ui/recordentry.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QFileSystemWatcher>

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
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &RecordDirectoryWatch::handleFileChanged);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &RecordDirectoryWatch::handleDirectoryChanged);
    m_entries->setWatchHandler([this](const QString& path) { handleFileChanged(path); });
    const QString directory = RecordFiles::recordDirectory();
    if (QFileInfo(directory).isDir())
        m_watcher->addPath(directory);
}

void RecordDirectoryWatch::stop()
{
    m_watcher->disconnect(this);
    m_entries->setWatchHandler(nullptr);
    m_directoryScan.stop();
    m_settleScan.stop();
}

void RecordDirectoryWatch::handleFileChanged(const QString& path)
{
    qCDebug(lcRecord).noquote() << path;
    if (!QFileInfo::exists(path)) {
        qCDebug(lcRecord).noquote() << QStringLiteral("File deleted: ") + path;
        // Only a final ".record" is swapped: "a.record.config" is a description and stays itself.
        emit descriptionGone(RecordFiles::descriptionOf(path));
        return;
    }
    // Still there but no longer watched: it was replaced as a whole (the settings panel and a
    // rename write descriptions atomically), and the watch went with the old file. Without a new
    // one a later removal would go unseen.
    if (m_entries->contains(path) && !m_entries->isWatched(path)) {
        qCDebug(lcRecord).noquote() << "Watching again:" << path;
        m_entries->watchAgain(path);
    }
}

void RecordDirectoryWatch::handleDirectoryChanged(const QString& path)
{
    if (QDir::cleanPath(path) == QDir::cleanPath(RecordFiles::recordDirectory())) {
        // A pair copied in from outside is listed without waiting for the next app switch. Its
        // files are not watched one by one: a step file that goes must not take its description
        // along.
        if (!m_directoryScan.isActive())
            m_firstDirectoryChange.start();
        if (m_firstDirectoryChange.elapsed() < m_timing.longestWaitMs || !m_directoryScan.isActive())
            m_directoryScan.start();
        return;
    }
    // Any other directory put under watch has its files watched like entries.
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& file : files)
        m_watcher->addPath(file.absoluteFilePath());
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
