/*
 * Takes a snapshot of a record directory in one pass, so that later lookups of step files need no
 * further look at the disk. read() sorts entries by name into step files, sidecars, sidecar
 * temporaries and description candidates, then stats the candidates on up to four threads and
 * orders them newest first. stepFile() answers from a table keyed by the raw name bytes on disk,
 * and entryNameOf() turns a path into such a key. A directory that cannot be opened gives an empty
 * listing, not an error.
 */
#include "record/recorddirectorylisting.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextCodec>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>
#include <utility>

namespace {

const char descriptionExtension[] = ".config";
const char stepExtension[] = ".record";
const char sidecarExtension[] = ".capture";

bool endsWith(const char* name, size_t length, const char* suffix, size_t suffixLength)
{
    return length >= suffixLength && std::memcmp(name + length - suffixLength, suffix, suffixLength) == 0;
}

bool isAscii(const char* name, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        // char may be signed, and then a byte such as 0xC3 would compare as negative without the
        // cast.
        if (static_cast<unsigned char>(name[i]) >= 0x80)
            return false;
    }
    return true;
}

// Only the name is folded, so the suffix must be given in lower case: "Run.CONFIG" matches
// ".config".
bool endsWithIgnoringAsciiCase(const char* name, size_t length, const char* suffix, size_t suffixLength)
{
    if (length < suffixLength)
        return false;
    const char* tail = name + length - suffixLength;
    for (size_t i = 0; i < suffixLength; ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? char(tail[i] - 'A' + 'a') : tail[i];
        if (c != suffix[i])
            return false;
    }
    return true;
}

// ".<base>.capture.XXXXXX"
bool isSidecarTemporary(const char* name, size_t length)
{
    // 8 for ".capture", 1 for the dot and 6 for the characters after it make 15. A match needs at
    // least 17 bytes, with the leading dot and one byte of base name, as in ".a.capture.x1Y2z3".
    constexpr size_t marker = sizeof sidecarExtension - 1 + 1 + 6;
    return length > marker + 1 && name[0] == '.' && name[length - 7] == '.'
        && std::memcmp(name + length - marker, sidecarExtension, sizeof sidecarExtension - 1) == 0;
}

// QDir's "*.config" filter matches without regard to case. Plain ASCII names are decided here;
// any other name goes through QDir's own matching, so every spelling Unicode folds alike counts
// as it does there.
bool matchesDescriptionFilter(const char* name, size_t length, const QString& decoded)
{
    constexpr size_t extensionLength = sizeof descriptionExtension - 1;
    if (endsWith(name, length, descriptionExtension, extensionLength))
        return true;
    if (isAscii(name, length))
        return endsWithIgnoringAsciiCase(name, length, descriptionExtension, extensionLength);
    return QDir::match(QStringLiteral("*.config"), decoded);
}

// The type from the directory entry, asking the file system only where the entry does not say.
bool isRegularEntry(int directory, const dirent* entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_REG;
    struct stat status;
    // Links are not followed, so a link to a regular file counts as not regular, just as an entry
    // of type DT_LNK does.
    return ::fstatat(directory, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
}

// The name as QDir reads it, a leading byte order mark kept. QDir leaves out names the locale's
// encoding cannot decode (bytes that are no UTF-8): no path could reach them.
bool decode(const char* raw, size_t length, QString* name)
{
    if (isAscii(raw, length)) {
        *name = QString::fromLatin1(raw, int(length));
        return true;
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    *name = QTextCodec::codecForLocale()->toUnicode(raw, int(length), &state);
    // remainingChars catches a multi-byte sequence cut off at the end of the name.
    return state.invalidChars == 0 && state.remainingChars == 0;
}

qint64 nanoseconds(const struct timespec& time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileIdentity identityOf(const struct stat& status)
{
    FileIdentity identity;
    identity.device = quint64(status.st_dev);
    identity.inode = quint64(status.st_ino);
    identity.size = qint64(status.st_size);
    identity.modifiedNs = nanoseconds(status.st_mtim);
    identity.changedNs = nanoseconds(status.st_ctim);
    return identity;
}

struct Candidate {
    QByteArray entryName;
    QByteArray pathName;
    bool typeUnknown = false;
    bool notRegular = false;
    RecordDirectoryListing::Description description;
};

// An entry of unknown type is first checked without following links; that result also dates it
// unless pathName differs. A description that cannot be dated stays in the list unidentified,
// while one of unknown type that fails the first check is marked to be left out.
void date(int directory, Candidate* candidate)
{
    struct stat status;
    bool statted = false;
    if (candidate->typeUnknown) {
        statted = ::fstatat(directory, candidate->entryName.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
        candidate->notRegular = !statted || !S_ISREG(status.st_mode);
        if (candidate->notRegular)
            return;
    }
    if (!statted || candidate->pathName != candidate->entryName)
        statted = ::fstatat(directory, candidate->pathName.constData(), &status, 0) == 0;
    candidate->description.identified = statted;
    if (statted)
        candidate->description.identity = identityOf(status);
}

// One stat() costs a few microseconds, most of it in the kernel; thousands of descriptions are
// dated by a few threads side by side. Each touches its own candidates only.
void dateAll(int directory, std::vector<Candidate>* candidates)
{
    constexpr size_t perThread = 512;
    constexpr unsigned mostThreads = 4;
    const size_t count = candidates->size();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // 2000 candidates on 8 cores give min(3, 8, 4) = 3 threads and shares of 667: helpers take 667
    // to 1333 and 1334 to 1999, this thread takes 0 to 666. Below 1024 candidates no helper is
    // started.
    const size_t threads = std::max<size_t>(1, std::min<size_t>({count / perThread, cores, mostThreads}));
    const size_t share = (count + threads - 1) / threads;
    auto dateRange = [directory, candidates](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            date(directory, &(*candidates)[i]);
    };
    std::vector<std::thread> helpers;
    size_t from = share;
    for (; from < count; from += share) {
        const size_t to = std::min(count, from + share);
        try {
            helpers.emplace_back(dateRange, from, to);
        } catch (const std::system_error&) {
            // No thread to be had: the rest is dated here.
            break;
        }
    }
    dateRange(0, std::min(count, share));
    // from is past the end unless a thread could not be started; then it marks the first candidate
    // no helper took.
    if (from < count)
        dateRange(from, count);
    // The helpers write into the caller's vector, and destroying an unjoined thread would end the
    // process.
    for (std::thread& helper : helpers)
        helper.join();
}

qint64 realTimeNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

} // namespace

RecordDirectoryListing RecordDirectoryListing::read(const QString& directory)
{
    RecordDirectoryListing listing;
    // Taken before the directory is opened, so the contents of the listing were read after this
    // moment.
    listing.m_startedNs = realTimeNs();
    listing.m_encodedDirectory = QFile::encodeName(directory);
    const int fd = ::open(listing.m_encodedDirectory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return listing;
    struct stat before;
    const bool datedBefore = ::fstat(fd, &before) == 0;
    // From here the stream owns fd, which stays usable for the stat calls until closedir() closes
    // it; dating must therefore finish before that.
    DIR* stream = ::fdopendir(fd);
    if (!stream) {
        ::close(fd);
        return listing;
    }
    std::vector<Candidate> candidates;
    std::vector<std::pair<QByteArray, bool>> stepFiles;
    // Runs parallel to stepFiles: entry i of both describes the same file, so they must grow
    // together.
    std::vector<quint64> stepInodes;
    while (const dirent* entry = ::readdir(stream)) {
        const char* raw = entry->d_name;
        const size_t length = std::strlen(raw);
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
            continue;

        // Step files are looked up by the description that names them, hidden ones as well.
        if (endsWith(raw, length, stepExtension, sizeof stepExtension - 1)) {
            stepFiles.emplace_back(QByteArray(raw, int(length)), isRegularEntry(fd, entry));
            stepInodes.push_back(quint64(entry->d_ino));
            continue;
        }
        QString name;
        if (raw[0] == '.') {
            // sizeof counts the terminating null, so the name needs at least 10 bytes: the dot,
            // one byte of base name and ".capture".
            if (length > sizeof sidecarExtension && endsWith(raw, length, sidecarExtension, sizeof sidecarExtension - 1)
                && decode(raw, length, &name) && isRegularEntry(fd, entry))
                listing.m_sidecars.append(name);
            else if (isSidecarTemporary(raw, length) && decode(raw, length, &name))
                listing.m_sidecarTemporaries.append(name);
            continue;
        }
        // decode() must come first because it fills the name the filter may need. Unknown types
        // pass, as date() settles them later.
        if (!decode(raw, length, &name) || !matchesDescriptionFilter(raw, length, name)
            || (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN))
            continue;
        Candidate candidate;
        candidate.entryName = QByteArray(raw, int(length));
        // Dated as a stat() of its path dates it: a name that does not survive decoding is opened
        // by what it decodes to, like every later access through the path.
        candidate.pathName = isAscii(raw, length) ? candidate.entryName : QFile::encodeName(name);
        candidate.typeUnknown = entry->d_type == DT_UNKNOWN;
        candidate.description.name = std::move(name);
        candidates.push_back(std::move(candidate));
    }

    dateAll(fd, &candidates);
    struct stat after;
    // The directory's change time is kept only if both its times stayed the same over the whole
    // read; otherwise entries may have come or gone midway, and the field keeps its initial value.
    if (datedBefore && ::fstat(fd, &after) == 0 && nanoseconds(after.st_mtim) == nanoseconds(before.st_mtim)
        && nanoseconds(after.st_ctim) == nanoseconds(before.st_ctim))
        listing.m_directoryChangedNs = std::max(nanoseconds(before.st_mtim), nanoseconds(before.st_ctim));
    ::closedir(stream);

    listing.m_stepFiles.reserve(int(stepFiles.size()));
    for (size_t i = 0; i < stepFiles.size(); ++i)
        listing.m_stepFiles.insert(std::move(stepFiles[i].first), StepFileEntry{stepFiles[i].second, stepInodes[i]});
    listing.m_descriptions.reserve(candidates.size());
    for (Candidate& candidate : candidates) {
        if (!candidate.notRegular)
            listing.m_descriptions.push_back(std::move(candidate.description));
    }
    std::sort(listing.m_descriptions.begin(), listing.m_descriptions.end(),
              [](const Description& a, const Description& b) {
                  // Unidentified descriptions count as time 0 and so sort behind files dated after
                  // 1970; equal times fall back to the name, which keeps the order the same from
                  // one read to the next.
                  const qint64 aTime = a.identified ? a.identity.modifiedNs : 0;
                  const qint64 bTime = b.identified ? b.identity.modifiedNs : 0;
                  return aTime != bTime ? aTime > bTime : a.name < b.name;
              });
    return listing;
}

QByteArray RecordDirectoryListing::entryNameOf(const QString& path) const
{
    // With the directory "/d/record/", the path "/d/record/a.record" gives "a.record". The
    // directory has to end in a slash, or the result would start with one and match no key.
    const QByteArray encoded = QFile::encodeName(path);
    if (!encoded.startsWith(m_encodedDirectory))
        return QByteArray();
    return encoded.mid(m_encodedDirectory.size());
}

RecordDirectoryListing::StepFile RecordDirectoryListing::stepFile(const QByteArray& entryName) const
{
    const auto found = m_stepFiles.constFind(entryName);
    if (found == m_stepFiles.constEnd())
        return StepFile::NotListed;
    return found->regular ? StepFile::Regular : StepFile::NotRegular;
}
