#include "record/capturerecovery.h"

#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"
#include "record/capturesidecar.h"
#include "record/killseam.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 stepSize = 16;
// A sidecar holds a few short strings; anything larger is no sidecar of ours.
constexpr qint64 largestSidecar = 64 * 1024;
const QString targetKey = QStringLiteral("recoveredAs");

class Fd
{
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// What the sidecar holds: the capture's facts on the first line, then a line for each name that a
// recovery cut short chose for the record. The last name that parses counts.
struct SidecarContents {
    QJsonObject facts;
    QString target;
};

SidecarContents readSidecar(int fd, qint64 size)
{
    SidecarContents contents;
    if (size <= 0 || size > largestSidecar)
        return contents;
    QByteArray bytes(int(size), '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(size), 0);
    if (n != ssize_t(size))
        return contents;
    const QList<QByteArray> lines = bytes.split('\n');
    contents.facts = QJsonDocument::fromJson(lines.first()).object();
    for (int i = 1; i < lines.size(); ++i) {
        const QString target = QJsonDocument::fromJson(lines.at(i)).object().value(targetKey).toString();
        if (!target.isEmpty())
            contents.target = target;
    }
    return contents;
}

// Notes in the sidecar, synced, the name the record is made under, before anything is made: a
// recovery cut short is finished under that name by the next one, never made a second time.
bool noteTarget(int fd, const QString& target)
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return false;
    const QByteArray line = '\n' + QJsonDocument(QJsonObject{{targetKey, target}}).toJson(QJsonDocument::Compact);
    return ::pwrite(fd, line.constData(), size_t(line.size()), status.st_size) == ssize_t(line.size())
        && ::fdatasync(fd) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool isTaken(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// The description of an interrupted capture: what the sidecar kept from its start, the defaults of
// a new record, and the time of its last whole step as its duration.
QJsonObject descriptionFor(const QString& stepFile, const QJsonObject& facts, quint32 lastStepTime,
                           qint64 modifiedSeconds)
{
    QJsonObject description;
    description.insert(keyFileName, stepFile);
    description.insert(keyWidth, facts.value(keyWidth).toInt());
    description.insert(keyHeight, facts.value(keyHeight).toInt());
    // The step file was last written when the capture stopped taking steps.
    description.insert(keyDataTime,
                       QDateTime::fromSecsSinceEpoch(modifiedSeconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    description.insert(keyHours, 0);
    description.insert(keyMinute, 0);
    description.insert(keySecond, 1);
    description.insert(keyRepeatTimes, 1);
    description.insert(keyManualStops, false);
    description.insert(keyPackageName, facts.value(keyPackageName).toString());
    description.insert(keyTarvikId, facts.value(keyTarvikId).toInt());
    description.insert(keyName, facts.value(keyName).toString());
    description.insert(keyDuration, int(int32_t(lastStepTime)));
    return description;
}

// The capture's own description names its step file; any other at that name belongs to a record
// that took the name while the capture ran (a pair of the same name imported meanwhile).
bool describesStepFile(const QString& descriptionPath, const QString& stepFile)
{
    const RecordDescription::ReadOutcome outcome = RecordDescription::read(descriptionPath);
    return outcome.failure == RecordDescription::ReadOutcome::None
        && outcome.document.object().value(keyFileName).toString() == stepFile;
}

QString freePairBeside(const QString& stepFile)
{
    const QFileInfo info(stepFile);
    const QString name = info.fileName();
    return RecordFiles::freeStepFileName(info.absolutePath() + QLatin1Char('/'),
                                         name.left(name.size() - int(qstrlen(".record"))));
}

bool isPlainFile(const QString& path, struct stat* status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0 && S_ISREG(status->st_mode);
}

// A step file name that a recovery noted: a ".record" name beside the capture's own.
bool isBeside(const QString& target, const QString& stepFile)
{
    const int slash = stepFile.lastIndexOf(QLatin1Char('/'));
    return target.startsWith(stepFile.left(slash + 1)) && target.indexOf(QLatin1Char('/'), slash + 1) < 0
        && RecordFiles::descriptionOf(target) != target;
}

// Whether the file at path holds the first bytes of steps, as a copy of them does; *whole tells
// whether it holds exactly those bytes.
bool holdsStepsOf(const QString& path, int steps, qint64 bytes, bool* whole)
{
    Fd other(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    if (other.get() < 0 || ::fstat(other.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > bytes)
        return false;
    std::vector<char> mine(1 << 16);
    std::vector<char> theirs(1 << 16);
    for (qint64 done = 0; done < qint64(status.st_size);) {
        const size_t chunk = size_t(std::min<qint64>(qint64(mine.size()), qint64(status.st_size) - done));
        if (::pread(steps, mine.data(), chunk, done) != ssize_t(chunk)
            || ::pread(other.get(), theirs.data(), chunk, done) != ssize_t(chunk)
            || std::memcmp(mine.data(), theirs.data(), chunk) != 0)
            return false;
        done += qint64(chunk);
    }
    *whole = qint64(status.st_size) == bytes;
    return true;
}

// Gives the whole steps the name target: the step file itself (cut to whole steps when it is the
// only name of its data), a second name of it, or a copy of its whole steps when it has other
// names (a hard link to a file elsewhere must never be cut). A file already at target from a
// recovery cut short is taken when it is that same file or holds those steps.
enum class Placed {
    Yes,
    Failed,
    TargetTaken
};

Placed placeSteps(const QString& stepFile, int steps, const struct stat& status, qint64 wholeBytes,
                  const QString& target)
{
    const bool torn = qint64(status.st_size) != wholeBytes;
    const bool onlyName = status.st_nlink <= 1;
    if (torn && onlyName && ::ftruncate(steps, wholeBytes) != 0)
        return Placed::Failed;
    if (target == stepFile)
        return torn && !onlyName ? Placed::Failed : Placed::Yes;
    struct stat there;
    if (::lstat(QFile::encodeName(target).constData(), &there) == 0) {
        if (sameFile(there, status))
            return Placed::Yes;
        bool whole = false;
        if (!holdsStepsOf(target, steps, wholeBytes, &whole))
            return Placed::TargetTaken;
        if (whole)
            return Placed::Yes;
        // A copy cut short: made again.
        ::unlink(QFile::encodeName(target).constData());
    }
    const bool placed = torn && !onlyName ? RecordFiles::copyToNewFile(stepFile, target, wholeBytes)
                                          : RecordFiles::linkOrCopy(stepFile, target);
    return placed ? Placed::Yes : Placed::Failed;
}

// One sidecar; true when a record was made of it (now, or by a recovery cut short that this one
// finished). claimed tells whether the capture was found dead: from there on files of the
// directory may have been made, cut or removed.
//
// Order, so that a kill at any point leaves what the next scan finishes into the same single
// record: the record's name is noted in the sidecar; the steps get that name; the description is
// written (create-only); the capture's own step file name goes if the record has another; the
// sidecar goes last.
bool recoverOne(const QString& sidecarPath, bool* claimed)
{
    const QByteArray encodedSidecar = QFile::encodeName(sidecarPath);
    Fd sidecar(::open(encodedSidecar.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat sidecarStatus;
    if (sidecar.get() < 0 || ::fstat(sidecar.get(), &sidecarStatus) != 0 || !S_ISREG(sidecarStatus.st_mode))
        return false;
    // Held: the capture still runs.
    if (::flock(sidecar.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // The capture may have ended and removed its sidecar between our open and our lock.
    struct stat named;
    if (::lstat(encodedSidecar.constData(), &named) != 0 || !sameFile(named, sidecarStatus))
        return false;
    *claimed = true;

    const QString stepFile = CaptureSidecar::stepFileFor(sidecarPath);
    const QByteArray encodedStepFile = QFile::encodeName(stepFile);
    const SidecarContents contents = readSidecar(sidecar.get(), qint64(sidecarStatus.st_size));
    QString target = isBeside(contents.target, stepFile) ? contents.target : QString();

    // A recovery cut short after the description was written: only names are left to tidy.
    if (!target.isEmpty() && describesStepFile(RecordFiles::descriptionOf(target), target)) {
        struct stat kept;
        struct stat own;
        if (target != stepFile && isPlainFile(stepFile, &own) && isPlainFile(target, &kept))
            ::unlink(encodedStepFile.constData());
        ::unlink(encodedSidecar.constData());
        qCDebug(lcRecord).noquote() << "Recovered interrupted capture:" << RecordFiles::descriptionOf(target);
        return true;
    }

    Fd steps(::open(encodedStepFile.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat stepStatus;
    if (steps.get() < 0 || ::fstat(steps.get(), &stepStatus) != 0 || !S_ISREG(stepStatus.st_mode)) {
        qCDebug(lcRecord).noquote() << "Interrupted capture without a step file, its note removed:" << sidecarPath;
        ::unlink(encodedSidecar.constData());
        return false;
    }
    const qint64 whole = qint64(stepStatus.st_size) / stepSize;
    if (whole == 0) {
        qCDebug(lcRecord).noquote() << "Interrupted capture without a whole step, removed:" << stepFile;
        ::unlink(encodedStepFile.constData());
        ::unlink(encodedSidecar.constData());
        return false;
    }
    const bool torn = qint64(stepStatus.st_size) != whole * stepSize;
    const bool otherNames = stepStatus.st_nlink > 1;

    // Where the record is made: beside the step file, unless another record took that name or the
    // steps must be copied; a name noted before stays unless it has been taken since.
    const QString ownDescription = RecordFiles::descriptionOf(stepFile);
    if (target.isEmpty() && isTaken(ownDescription) && describesStepFile(ownDescription, stepFile)) {
        // The capture ended and wrote its record; only the sidecar was left.
        ::unlink(encodedSidecar.constData());
        return false;
    }
    const bool targetUsable = !target.isEmpty() && !isTaken(RecordFiles::descriptionOf(target))
        && !(target == stepFile && torn && otherNames);
    if (!targetUsable) {
        target = isTaken(ownDescription) || (torn && otherNames) ? freePairBeside(stepFile) : stepFile;
        if (!noteTarget(sidecar.get(), target))
            return false;
    }
    KillSeam::reached("recovery-target-noted");

    Placed placed = placeSteps(stepFile, steps.get(), stepStatus, whole * stepSize, target);
    if (placed == Placed::TargetTaken) {
        target = freePairBeside(stepFile);
        placed = noteTarget(sidecar.get(), target)
            ? placeSteps(stepFile, steps.get(), stepStatus, whole * stepSize, target)
            : Placed::Failed;
    }
    if (placed != Placed::Yes) {
        qCDebug(lcRecord).noquote() << "Interrupted capture kept, its steps cannot be given a record name:" << stepFile;
        return false;
    }
    ::fdatasync(steps.get());
    KillSeam::reached("recovery-steps-placed");

    char last[stepSize];
    if (::pread(steps.get(), last, sizeof last, (whole - 1) * stepSize) != ssize_t(sizeof last))
        return false;
    const QString descriptionPath = RecordFiles::descriptionOf(target);
    const QJsonObject description = descriptionFor(target, contents.facts, qFromLittleEndian<quint32>(last + 8),
                                                   qint64(stepStatus.st_mtim.tv_sec));
    if (!RecordFiles::writeNewFileAtomically(descriptionPath,
                                             QJsonDocument(description).toJson(QJsonDocument::Compact))) {
        qCDebug(lcRecord).noquote() << "Interrupted capture kept, its description cannot be written:"
                                    << descriptionPath;
        return false;
    }
    KillSeam::reached("recovery-description-written");
    if (target != stepFile)
        ::unlink(encodedStepFile.constData());
    KillSeam::reached("recovery-own-name-removed");
    ::unlink(encodedSidecar.constData());
    qCDebug(lcRecord).noquote() << "Recovered interrupted capture:" << descriptionPath << "with" << whole << "steps";
    return true;
}

} // namespace

namespace CaptureRecovery {

Outcome recoverInterrupted(const QString& directory, const QStringList& sidecarNames)
{
    Outcome outcome;
    for (const QString& name : sidecarNames) {
        bool claimed = false;
        if (!CaptureSidecar::stepFileFor(directory + name).isEmpty() && recoverOne(directory + name, &claimed))
            ++outcome.recovered;
        outcome.changedDirectory = outcome.changedDirectory || claimed;
    }
    return outcome;
}

} // namespace CaptureRecovery
