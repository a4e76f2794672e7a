// RecordView: watching the descriptions of the listed records.
#include "ui/recordview.h"

#include "record/recordfiles.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

void RecordView::handleFileChanged(const QString& path)
{
    qDebug().noquote() << path;
    if (!QFileInfo::exists(path)) {
        qDebug().noquote() << QStringLiteral("File deleted: ") + path;
        // Only a final ".record" is swapped: "a.record.config" is a description and stays itself.
        slotDeleteRecord(RecordFiles::descriptionOf(path));
        return;
    }
    // Still there but no longer watched: it was replaced as a whole (the settings panel and a
    // rename write descriptions atomically), and the watch went with the old file. Without a new
    // one a later removal would go unseen.
    if (m_entries.contains(path) && !m_fileSysWatcher.files().contains(path)) {
        qDebug().noquote() << "Watching again:" << path;
        m_fileSysWatcher.addPath(path);
    }
}

void RecordView::handleDirectoryChanged(const QString& path)
{
    // No directory is put under watch; should one ever be, its files are watched like entries.
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& file : files)
        m_fileSysWatcher.addPath(file.absoluteFilePath());
}
