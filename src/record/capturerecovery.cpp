#include "record/capturerecovery.h"

#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"
#include "record/capturesidecar.h"
#include "record/recorddescription.h"
#include "record/recordfiles.h"

#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 stepSize = 16;
// A sidecar holds a few short strings; anything larger is no sidecar of ours.
constexpr qint64 largestSidecar = 64 * 1024;

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

QJsonObject readFacts(int fd, qint64 size)
{
    if (size <= 0 || size > largestSidecar)
        return QJsonObject();
    QByteArray bytes(int(size), '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(size), 0);
    if (n != ssize_t(size))
        return QJsonObject();
    return QJsonDocument::fromJson(bytes).object();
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
QJsonObject descriptionFor(const QString& stepFile, const QJsonObject& facts, quint32 lastStepTime, qint64 modifiedSeconds)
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

// One sidecar; true when a record was made of it. claimed tells whether the capture was found
// dead: from there on files of the directory may have been made, cut or removed.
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
    // Where the record is made: beside the step file, unless another record took that name.
    QString recordStepFile = stepFile;
    if (isTaken(RecordFiles::descriptionOf(stepFile))) {
        if (describesStepFile(RecordFiles::descriptionOf(stepFile), stepFile)) {
            // The capture ended and wrote its record; only the sidecar was left.
            ::unlink(encodedSidecar.constData());
            return false;
        }
        recordStepFile = freePairBeside(stepFile);
    }
    const QString descriptionPath = RecordFiles::descriptionOf(recordStepFile);

    const QByteArray encodedStepFile = QFile::encodeName(stepFile);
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
    // A torn last step is cut off.
    if (qint64(stepStatus.st_size) != whole * stepSize && ::ftruncate(steps.get(), whole * stepSize) != 0)
        return false;
    char last[stepSize];
    if (::pread(steps.get(), last, sizeof last, (whole - 1) * stepSize) != ssize_t(sizeof last))
        return false;
    ::fdatasync(steps.get());

    // A second name of a free pair; the first goes once the record is made.
    const QByteArray encodedRecordStepFile = QFile::encodeName(recordStepFile);
    if (recordStepFile != stepFile && !RecordFiles::linkOrCopy(stepFile, recordStepFile)) {
        qCDebug(lcRecord).noquote() << "Interrupted capture kept, its description name is taken:" << stepFile;
        return false;
    }

    const QJsonObject facts = readFacts(sidecar.get(), qint64(sidecarStatus.st_size));
    const QJsonObject description = descriptionFor(recordStepFile, facts, qFromLittleEndian<quint32>(last + 8),
                                                   qint64(stepStatus.st_mtim.tv_sec));
    if (!RecordFiles::writeDescription(descriptionPath, description, QJsonDocument::Compact)) {
        qCDebug(lcRecord).noquote() << "Interrupted capture kept, its description cannot be written:" << descriptionPath;
        if (recordStepFile != stepFile)
            ::unlink(encodedRecordStepFile.constData());
        return false;
    }
    ::unlink(encodedSidecar.constData());
    if (recordStepFile != stepFile)
        ::unlink(encodedStepFile.constData());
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
