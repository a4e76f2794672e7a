/*
 * Clears leftovers out of a record directory: temporary sidecars first, then step files outside
 * the set of named ones. An unnamed step file goes only if it is another hard link to a named one
 * or matches one byte for byte; without such a twin it is kept and remembered in a set shared by
 * all calls in the process. The listing supplies the candidates, but each file's state is read
 * again before its removal, and one that changed too recently stays.
 */
#include "record/leftovernames.h"

#include "record/capturesidecar.h"
#include "record/logging.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QHash>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Both times must lie before the limit: writing moves the modification time, while a rename or new
// link can move the change time alone.
bool isSettled(const struct stat& status, qint64 settledBeforeNs)
{
    return nanoseconds(status.st_ctim) < settledBeforeNs && nanoseconds(status.st_mtim) < settledBeforeNs;
}

// The step file names a capture holds: the one beside each sidecar, finished or being made.
QSet<QByteArray> heldByCaptures(const QString& directory, const RecordDirectoryListing& listing)
{
    QSet<QByteArray> held;
    for (const QString& sidecar : listing.sidecarNames())
        held.insert(listing.entryNameOf(CaptureSidecar::stepFileFor(directory + sidecar)));
    // Dropping the last 7 characters turns the temporary's name into that of the sidecar it was to
    // become.
    for (const QString& temporary : listing.sidecarTemporaryNames())
        held.insert(listing.entryNameOf(CaptureSidecar::stepFileFor(directory + temporary.chopped(7))));
    return held;
}

// Reads at explicit offsets in chunks of up to 65536 bytes, so 100000 bytes take one full chunk
// and one of 34464. A short or failed read counts as a difference, so a file that shrinks
// meanwhile is not taken for a copy. Size 0 compares equal.
bool sameBytes(int a, int b, qint64 size)
{
    std::vector<char> left(1 << 16);
    std::vector<char> right(1 << 16);
    for (qint64 done = 0; done < size;) {
        const size_t chunk = size_t(std::min<qint64>(qint64(left.size()), size - done));
        if (::pread(a, left.data(), chunk, done) != ssize_t(chunk)
            || ::pread(b, right.data(), chunk, done) != ssize_t(chunk)
            || std::memcmp(left.data(), right.data(), chunk) != 0)
            return false;
        done += qint64(chunk);
    }
    return true;
}

// Returns a descriptor the caller must close, or -1. The status describes the opened file itself,
// whatever the path points to later.
int openPlain(const QByteArray& path, struct stat* status)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, status) != 0 || !S_ISREG(status->st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether a named step file holds the same bytes as the unnamed one.
bool isCopyOfANamedOne(const QByteArray& encodedDirectory, const QByteArray& unnamed,
                       const QSet<QByteArray>& namedEntries)
{
    struct stat status;
    const int fd = openPlain(encodedDirectory + unnamed, &status);
    if (fd < 0)
        return false;
    bool copy = false;
    for (const QByteArray& named : namedEntries) {
        struct stat other;
        // Comparing sizes first spares opening files that cannot match. The open below fills the
        // status anew, so the size is checked again before any bytes are read.
        if (::lstat((encodedDirectory + named).constData(), &other) != 0 || other.st_size != status.st_size)
            continue;
        const int otherFd = openPlain(encodedDirectory + named, &other);
        if (otherFd < 0)
            continue;
        copy = other.st_size == status.st_size && sameBytes(fd, otherFd, qint64(status.st_size));
        ::close(otherFd);
        if (copy)
            break;
    }
    ::close(fd);
    return copy;
}

// Unnamed only copies already reported, by inode and change time: logged once, compared once.
std::mutex keptMutex;
// A change to a kept file moves its change time, so it no longer matches its entry here and is
// compared again.
QSet<QPair<quint64, qint64>> keptOnlyCopies;

void removeStaleTemporaries(const QString& directory, const RecordDirectoryListing& listing, qint64 settledBeforeNs)
{
    for (const QString& temporary : listing.sidecarTemporaryNames()) {
        const QByteArray path = QFile::encodeName(directory + temporary);
        struct stat status;
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock attempt does not wait: a temporary that another open descriptor has locked
        // stays, however old it is. Closing the descriptor gives up our own lock.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && isSettled(status, settledBeforeNs)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.constData());
            qCDebug(lcRecord).noquote() << "Removed a capture note a killed host left half made:"
                                        << directory + temporary;
        }
        ::close(fd);
    }
}

} // namespace

namespace LeftoverNames {

// The directory is joined to entry names as it stands, so it must end with a separator. The result
// holds the step files actually unlinked; removed temporaries are only logged.
QStringList clean(const QString& directory, const RecordDirectoryListing& listing, const QSet<QByteArray>& namedEntries,
                  const QSet<QByteArray>& doubtedEntries, qint64 settleNs)
{
    QStringList removed;
    // With a listing started at 10 s and a settle time of 2 s the limit is 8 s, so a file changed
    // at 9 s is left alone.
    const qint64 settledBeforeNs = listing.startedNs() - settleNs;
    removeStaleTemporaries(directory, listing, settledBeforeNs);

    const QHash<QByteArray, RecordDirectoryListing::StepFileEntry>& stepFiles = listing.stepFileEntries();
    bool anyUnnamed = false;
    for (auto it = stepFiles.constBegin(); it != stepFiles.constEnd() && !anyUnnamed; ++it)
        anyUnnamed = !namedEntries.contains(it.key());
    if (!anyUnnamed)
        return removed;
    QSet<quint64> namedInodes;
    for (const QByteArray& named : namedEntries) {
        const auto found = stepFiles.constFind(named);
        if (found != stepFiles.constEnd())
            namedInodes.insert(found->inode);
    }
    const QSet<QByteArray> held = heldByCaptures(directory, listing);
    const QByteArray encodedDirectory = QFile::encodeName(directory);
    for (auto it = stepFiles.constBegin(); it != stepFiles.constEnd(); ++it) {
        const QByteArray& name = it.key();
        // A doubted or held name is skipped before any look at the disk, even if its bytes have a
        // twin.
        if (namedEntries.contains(name) || doubtedEntries.contains(name) || held.contains(name)
            || listing.stepFile(name) != RecordDirectoryListing::StepFile::Regular || name.startsWith('.'))
            continue;
        const QByteArray path = encodedDirectory + name;
        struct stat status;
        if (::lstat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) || !isSettled(status, settledBeforeNs))
            continue;
        const QString shown = QFile::decodeName(path);
        // A shared inode means a second hard link, so there are no bytes to compare.
        if (namedInodes.contains(quint64(status.st_ino))) {
            if (::unlink(path.constData()) == 0) {
                qCDebug(lcRecord).noquote()
                    << "Removed a second name of a record's step file that nothing names:" << shown;
                removed << shown;
            }
            continue;
        }
        const QPair<quint64, qint64> identity(quint64(status.st_ino), nanoseconds(status.st_ctim));
        {
            // Held for the lookup only, so a long comparison does not block other callers.
            std::lock_guard<std::mutex> lock(keptMutex);
            if (keptOnlyCopies.contains(identity))
                continue;
        }
        if (isCopyOfANamedOne(encodedDirectory, name, namedEntries)) {
            if (::unlink(path.constData()) == 0) {
                qCDebug(lcRecord).noquote() << "Removed a copy of a record's step file that nothing names:" << shown;
                removed << shown;
            }
            continue;
        }
        qCDebug(lcRecord).noquote() << "Step file that no description names, kept as the only copy of its steps:"
                                    << shown;
        std::lock_guard<std::mutex> lock(keptMutex);
        keptOnlyCopies.insert(identity);
    }
    return removed;
}

} // namespace LeftoverNames
