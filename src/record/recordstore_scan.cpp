#include "record/capturerecovery.h"
#include "record/confinedfile.h"
#include "record/leftovernames.h"
#include "record/logging.h"
#include "record/recorddescription.h"
#include "record/recorddirectorylisting.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordsummarycache.h"
#include "record/stepfilesweep.h"

#include <QtCore/QFile>
#include <QtCore/QSet>

#include <sys/stat.h>

#include <QtCore/QDebug>

namespace {

// The pair is tied by "fileName": a step file of the record directory, no link and no special
// file (a description may name any file, /proc/self/pagemap as well). A step file the listing saw
// is judged by what it saw; one it did not see (made since, or named in another spelling) by the
// file system.
bool namesAStepFile(const RecordDirectoryListing& listing, const RecordSummaryCache::Entry& entry)
{
    if (!entry.stepFileInDirectory)
        return false;
    switch (listing.stepFile(entry.stepFileEntryName)) {
    case RecordDirectoryListing::StepFile::Regular:
        return true;
    case RecordDirectoryListing::StepFile::NotRegular:
        return false;
    case RecordDirectoryListing::StepFile::NotListed:
        break;
    }
    return ConfinedFile::isRecordStepFile(entry.summary.stepFilePath);
}

// What the description holds now: the last scan's reading while the file is the one it read,
// otherwise the file read and parsed into read. Null for a description of no use (logged as it
// is read).
const RecordSummaryCache::Entry* currentEntry(const QString& directory, const RecordDirectoryListing& listing,
                                              const RecordDirectoryListing::Description& listed,
                                              RecordSummaryCache::Scan* cache, RecordSummaryCache::Entry* entry)
{
    if (listed.identified) {
        if (const RecordSummaryCache::Entry* kept = cache->reuse(listed.name, listed.identity))
            return kept;
    }
    cache->countRead();
    // Built like every other record path (free names, imports), so keys compare as text.
    const QString path = directory + listed.name;
    const QJsonDocument document = RecordDescription::readDocument(path);
    const QJsonObject description = document.object();
    if (!document.isNull() && description.isEmpty())
        qCDebug(lcRecord).noquote() << "Record description holds no record data:" << path;
    if (description.isEmpty()) {
        cache->forget(listed.name);
        return nullptr;
    }
    entry->summary = RecordStore::summaryOf(path, description);
    entry->stepFileInDirectory = RecordStore::isStepFilePath(entry->summary.stepFilePath);
    entry->stepFileEntryName = entry->stepFileInDirectory ? listing.entryNameOf(entry->summary.stepFilePath) : QByteArray();
    // Dated before it was read: a change while reading shows as another identity next time.
    if (listed.identified)
        cache->store(listed.name, listed.identity, *entry);
    else
        cache->forget(listed.name);
    return entry;
}

bool isPresent(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The step file a description of no use would take along when it is deleted: the one of its name.
QString stepFileOfUnusable(const QString& directory, const RecordDirectoryListing::Description& listed)
{
    return RecordFiles::stepFileOf(directory + listed.name);
}

} // namespace

namespace RecordStore {

Tie tieOf(const QString& stepFile, const QString& exceptDescription)
{
    if (!RecordFiles::ensureRecordDirectory())
        return Tie::None;
    const QString directory = RecordFiles::recordDirectory();
    // Who named it when last read: a description that did and is not listed now may have moved
    // while the directory was listed.
    const QStringList namedBefore = RecordSummaryCache::instance().namersOf(stepFile);
    const RecordDirectoryListing listing = RecordDirectoryListing::read(directory);
    QSet<QString> listedNames;
    bool named = false;
    {
        RecordSummaryCache::Scan cache(RecordSummaryCache::instance(), listing.startedNs());
        RecordSummaryCache::Entry read;
        for (const RecordDirectoryListing::Description& listed : listing.descriptionsNewestFirst()) {
            listedNames.insert(listed.name);
            if (directory + listed.name == exceptDescription)
                continue;
            const RecordSummaryCache::Entry* entry = currentEntry(directory, listing, listed, &cache, &read);
            if (entry && entry->stepFileInDirectory && entry->summary.stepFilePath == stepFile)
                named = true;
        }
    }
    if (named)
        return Tie::Named;
    for (const QString& name : namedBefore) {
        if (directory + name != exceptDescription && !listedNames.contains(name))
            return Tie::MayBeNamed;
    }
    return Tie::None;
}

bool isTiedByAnother(const QString& stepFile, const QString& exceptDescription)
{
    return tieOf(stepFile, exceptDescription) != Tie::None;
}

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
    RecordSummaryCache::Scan cache(RecordSummaryCache::instance(), listing.startedNs());
    RecordSummaryCache::Entry read;
    // Step files in doubt that some description names again; usually there are none.
    const QStringList doubtedList = StepFileSweep::instance().doubted();
    const QSet<QString> doubted(doubtedList.cbegin(), doubtedList.cend());
    QSet<QString> namedAgain;
    QSet<QByteArray> namedEntries;
    namedEntries.reserve(int(descriptions.size()));
    for (const RecordDirectoryListing::Description& listed : descriptions) {
        const RecordSummaryCache::Entry* entry = currentEntry(directory, listing, listed, &cache, &read);
        if (!doubted.isEmpty()) {
            const QString stepFile = entry ? entry->summary.stepFilePath : stepFileOfUnusable(directory, listed);
            if (doubted.contains(stepFile))
                namedAgain.insert(stepFile);
        }
        if (!entry)
            namedEntries.insert(listing.entryNameOf(stepFileOfUnusable(directory, listed)));
        else if (entry->stepFileInDirectory)
            namedEntries.insert(entry->stepFileEntryName);
        // The step file may come or go while its description stays as it is: checked every time.
        if (entry && namesAStepFile(listing, *entry))
            records.append(entry->summary);
    }
    // Step files whose description went outside the host: kept while any description names them.
    StepFileSweep::instance().look(
        listing.startedNs(), listing.directoryChangedNs(),
        [&namedAgain](const QString& stepFile) { return namedAgain.contains(stepFile); }, isPresent);
    // Extra names a host killed in the middle of a rename or a recovery left behind.
    QSet<QByteArray> doubtedEntries;
    for (const QString& stepFile : doubtedList)
        doubtedEntries.insert(listing.entryNameOf(stepFile));
    LeftoverNames::clean(directory, listing, namedEntries, doubtedEntries, StepFileSweep::instance().settleTime());
    return records;
}

} // namespace RecordStore
