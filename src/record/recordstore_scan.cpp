#include "TarvikRecordPlugin_global.h"
#include "record/capturerecovery.h"
#include "record/leftovernames.h"
#include "record/logging.h"
#include "record/recorddescription.h"
#include "record/recorddirectorylisting.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"
#include "record/recordsummarycache.h"
#include "record/stepfilechoice.h"
#include "record/stepfilesweep.h"

#include <QtCore/QFile>
#include <QtCore/QSet>

#include <sys/stat.h>

#include <QtCore/QDebug>

namespace {

// What lies at a step file path, as the listing saw it when it lies in the record directory: the
// cost of a scan stays one pass over the directory. A path the listing did not see (made since,
// named in another spelling, or elsewhere) is asked of the file system.
StepFileChoice::Presence presenceIn(const RecordDirectoryListing& listing, const QByteArray& entryName,
                                    const QString& path)
{
    if (!entryName.isEmpty()) {
        switch (listing.stepFile(entryName)) {
        case RecordDirectoryListing::StepFile::Regular:
            return StepFileChoice::Presence::Regular;
        case RecordDirectoryListing::StepFile::NotRegular:
            return StepFileChoice::Presence::Other;
        case RecordDirectoryListing::StepFile::NotListed:
            break;
        }
    }
    return StepFileChoice::presenceOf(path);
}

// The pair is tied by "fileName": a step file of the record directory, no link and no special
// file (a description may name any file, /proc/self/pagemap as well), or, where nothing is at
// "fileName" (a pair copied from another machine), the step file beside the description. The step
// file may come or go while its description stays as it is: chosen every time.
StepFileChoice::Choice stepFileOf(const RecordDirectoryListing& listing, const RecordSummaryCache::Entry& entry)
{
    const RecordStore::RecordSummary& summary = entry.summary;
    auto presence = [&](const QString& path) {
        if (path == summary.stepFilePath)
            return presenceIn(listing, entry.stepFileInDirectory ? entry.stepFileEntryName : QByteArray(), path);
        return presenceIn(listing, RecordStore::isStepFilePath(path) ? listing.entryNameOf(path) : QByteArray(), path);
    };
    return StepFileChoice::choose(summary.descriptionPath, QJsonObject{{keyFileName, summary.stepFilePath}}, presence);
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
    entry->stepFileEntryName = entry->stepFileInDirectory ? listing.entryNameOf(entry->summary.stepFilePath)
                                                          : QByteArray();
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
            if (entry && stepFileOf(listing, *entry).path == stepFile)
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

QVector<RecordSummary> scanRecordDirectory(QSet<QString>* descriptionsOnDisk)
{
    QVector<RecordSummary> records;
    if (descriptionsOnDisk)
        descriptionsOnDisk->clear();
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
    if (descriptionsOnDisk)
        descriptionsOnDisk->reserve(int(descriptions.size()));
    for (const RecordDirectoryListing::Description& listed : descriptions) {
        if (descriptionsOnDisk)
            descriptionsOnDisk->insert(directory + listed.name);
        const RecordSummaryCache::Entry* entry = currentEntry(directory, listing, listed, &cache, &read);
        if (!entry) {
            const QString stepFile = stepFileOfUnusable(directory, listed);
            if (doubted.contains(stepFile))
                namedAgain.insert(stepFile);
            namedEntries.insert(listing.entryNameOf(stepFile));
            continue;
        }
        // The step file may come or go while its description stays as it is: chosen every time.
        const StepFileChoice::Choice choice = stepFileOf(listing, *entry);
        // Named by "fileName" and, for a copied pair, by the step file beside it that stands in.
        auto noteNamed = [&](const QString& stepFile, const QByteArray& entryName) {
            if (doubted.contains(stepFile))
                namedAgain.insert(stepFile);
            namedEntries.insert(entryName);
        };
        if (entry->stepFileInDirectory)
            noteNamed(entry->summary.stepFilePath, entry->stepFileEntryName);
        if (choice.kind == StepFileChoice::Choice::Beside)
            noteNamed(choice.path, listing.entryNameOf(choice.path));
        if (!choice.found()) {
            qCDebug(lcRecord).noquote() << "Record not listed," << choice.explanation() + QLatin1Char(':')
                                        << entry->summary.descriptionPath;
            continue;
        }
        records.append(entry->summary);
        records.last().stepFilePath = choice.path;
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
