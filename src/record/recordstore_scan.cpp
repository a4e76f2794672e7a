#include "record/capturerecovery.h"
#include "record/confinedfile.h"
#include "record/recorddescription.h"
#include "record/recorddirectorylisting.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"

#include <QtCore/QDebug>

namespace {

// The pair is tied by "fileName": a step file of the record directory, no link and no special
// file (a description may name any file, /proc/self/pagemap as well). A step file the listing saw
// is judged by what it saw; one it did not see (made since, or named in another spelling) by the
// file system.
bool namesAStepFile(const RecordDirectoryListing& listing, const QString& stepFilePath)
{
    if (!RecordStore::isStepFilePath(stepFilePath))
        return false;
    switch (listing.stepFile(listing.entryNameOf(stepFilePath))) {
    case RecordDirectoryListing::StepFile::Regular:
        return true;
    case RecordDirectoryListing::StepFile::NotRegular:
        return false;
    case RecordDirectoryListing::StepFile::NotListed:
        break;
    }
    return ConfinedFile::isRecordStepFile(stepFilePath);
}

} // namespace

namespace RecordStore {

QVector<RecordSummary> scanRecordDirectory()
{
    QVector<RecordSummary> records;
    if (!RecordFiles::ensureRecordDirectory())
        return records;

    const QString directory = RecordFiles::recordDirectory();
    RecordDirectoryListing listing = RecordDirectoryListing::read(directory);
    // Captures a dead host left behind become records before the listing is used; what they
    // changed is listed again.
    if (CaptureRecovery::recoverInterrupted(directory, listing.sidecarNames()).changedDirectory)
        listing = RecordDirectoryListing::read(directory);
    const std::vector<RecordDirectoryListing::Description>& descriptions = listing.descriptionsNewestFirst();
    records.reserve(int(descriptions.size()));
    for (const RecordDirectoryListing::Description& listed : descriptions) {
        // Built like every other record path (free names, imports), so keys compare as text.
        const QString path = directory + listed.name;
        const QJsonDocument document = RecordDescription::readDocument(path);
        if (document.isNull())
            continue;
        const QJsonObject description = document.object();
        if (description.isEmpty()) {
            qDebug().noquote() << "Record description holds no record data:" << path;
            continue;
        }
        RecordSummary summary = summaryOf(path, description);
        if (!namesAStepFile(listing, summary.stepFilePath))
            continue;
        records.append(std::move(summary));
    }
    return records;
}

} // namespace RecordStore
