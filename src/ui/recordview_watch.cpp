// RecordView: watching the descriptions of the listed records and the record directory itself.
#include "ui/recordview.h"

#include "record/logging.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/stepfilesweep.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFrame>

namespace {

// A copy of many pairs changes the directory again and again: the list looks once the changes
// have paused this long, and at the latest after the longest wait.
const int quietMs = 250;
const qint64 longestWaitMs = 2000;

} // namespace

void RecordView::watchRecordDirectory()
{
    m_directoryScan.setSingleShot(true);
    m_directoryScan.setInterval(quietMs);
    connect(&m_directoryScan, &QTimer::timeout, this, &RecordView::listNewRecords);
    m_settleScan.setSingleShot(true);
    connect(&m_settleScan, &QTimer::timeout, this, &RecordView::listNewRecords);
    const QString directory = RecordFiles::recordDirectory();
    if (QFileInfo(directory).isDir())
        m_fileSysWatcher.addPath(directory);
}

void RecordView::handleFileChanged(const QString& path)
{
    qCDebug(lcRecord).noquote() << path;
    if (!QFileInfo::exists(path)) {
        qCDebug(lcRecord).noquote() << QStringLiteral("File deleted: ") + path;
        // Only a final ".record" is swapped: "a.record.config" is a description and stays itself.
        slotDeleteRecord(RecordFiles::descriptionOf(path));
        return;
    }
    // Still there but no longer watched: it was replaced as a whole (the settings panel and a
    // rename write descriptions atomically), and the watch went with the old file. Without a new
    // one a later removal would go unseen.
    if (m_entries.contains(path) && !m_entries.isWatched(path)) {
        qCDebug(lcRecord).noquote() << "Watching again:" << path;
        m_entries.watchAgain(path);
    }
}

void RecordView::handleDirectoryChanged(const QString& path)
{
    if (QDir::cleanPath(path) == QDir::cleanPath(RecordFiles::recordDirectory())) {
        // A pair copied in from outside (another host, a file manager, a backup) is listed
        // without waiting for the next app switch. Its files are not watched one by one: a step
        // file that goes must not take its description along.
        if (!m_directoryScan.isActive())
            m_firstDirectoryChange.start();
        if (m_firstDirectoryChange.elapsed() < longestWaitMs || !m_directoryScan.isActive())
            m_directoryScan.start();
        return;
    }
    // Any other directory put under watch has its files watched like entries.
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& file : files)
        m_fileSysWatcher.addPath(file.absoluteFilePath());
}

void RecordView::listNewRecords()
{
    qCDebug(lcRecord).noquote() << "Record directory changed, listing new records";
    // Own writes (captures, imports, renames, settings) are listed already under their key.
    const QVector<RecordStore::RecordSummary> records = RecordStore::scanRecordDirectory();
    // Oldest first, each at the top: the newest ends up above, as finished captures do.
    m_addingMany = true;
    bool added = false;
    for (int i = records.size() - 1; i >= 0; --i) {
        const RecordStore::RecordSummary& record = records.at(i);
        if (m_entries.isListed(record.descriptionPath, record.packageName, record.tarvikId))
            continue;
        QFrame* frame = prepareEntryFrame(record, record.shownName());
        if (!isShownFor(record.packageName))
            frame->hide();
        emit sigAddItemWidget(frame);
        added = true;
    }
    endAddingMany(added);
    lookAgainWhenSettled();
}

void RecordView::lookAgainWhenSettled()
{
    if (m_settleScan.isActive() || !StepFileSweep::instance().hasDoubts())
        return;
    m_settleScan.start(int(StepFileSweep::instance().settleTime() / 1000000) + quietMs);
}
