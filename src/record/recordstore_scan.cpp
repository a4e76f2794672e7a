#include "record/capturerecovery.h"
#include "record/confinedfile.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

// The pair is tied by "fileName": a step file of the record directory, no link and no special
// file (a description may name any file, /proc/self/pagemap as well).
bool namesAStepFile(const QString& stepFilePath)
{
    return ConfinedFile::isRecordStepFile(stepFilePath);
}

struct Listed {
    QString name;
    qint64 modifiedNs;
};

// Modification time in nanoseconds since the epoch, straight from stat(): QFileInfo only offers
// it as a local-time QDateTime, and that conversion costs about 20 µs per file.
qint64 modificationTime(const QString& path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return 0;
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// Description file names, newest first, equal times by name: the order of QDir::Time, which
// compares converted QDateTimes while it sorts and needs over a second for 5,000 records.
QStringList descriptionsNewestFirst(const QString& directory)
{
    const QStringList names = QDir(directory).entryList({QStringLiteral("*.config")},
                                                        QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    std::vector<Listed> listed;
    listed.reserve(size_t(names.size()));
    for (const QString& name : names)
        listed.push_back({name, modificationTime(directory + name)});
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return a.modifiedNs != b.modifiedNs ? a.modifiedNs > b.modifiedNs : a.name < b.name;
    });
    QStringList sorted;
    sorted.reserve(int(listed.size()));
    for (const Listed& entry : listed)
        sorted.append(entry.name);
    return sorted;
}

} // namespace

namespace RecordStore {

QVector<RecordSummary> scanRecordDirectory()
{
    QVector<RecordSummary> records;
    if (!RecordFiles::ensureRecordDirectory())
        return records;

    const QString directory = RecordFiles::recordDirectory();
    // Captures a dead host left behind become records before the listing sees the directory.
    CaptureRecovery::recoverInterrupted(directory);
    const QStringList names = descriptionsNewestFirst(directory);
    records.reserve(names.size());
    for (const QString& name : names) {
        // Built like every other record path (free names, imports), so keys compare as text.
        const QString path = directory + name;
        const QJsonDocument document = RecordDescription::readDocument(path);
        if (document.isNull())
            continue;
        const QJsonObject description = document.object();
        if (description.isEmpty()) {
            qDebug().noquote() << "Record description holds no record data:" << path;
            continue;
        }
        RecordSummary summary = summaryOf(path, description);
        if (!namesAStepFile(summary.stepFilePath))
            continue;
        records.append(std::move(summary));
    }
    return records;
}

} // namespace RecordStore
