/*
 * Marks a running capture by a hidden file beside its step file, holding the capture's facts as
 * JSON and kept under an flock. create fills and locks the file under a temporary name before
 * giving it its final one, and the open descriptor then carries the lock. remove deletes the file,
 * while release and the destructor only close the descriptor, so the file stays behind for
 * recovery, which takes a free lock as the sign of a dead capture.
 */
#include "record/capturesidecar.h"

#include "record/recordfiles.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
const QString sidecarExtension = QStringLiteral(".capture");
const QString stepExtension = QStringLiteral(".record");
} // namespace

CaptureSidecar::~CaptureSidecar()
{
    release();
}

QString CaptureSidecar::pathFor(const QString& stepFilePath)
{
    const int slash = stepFilePath.lastIndexOf(QLatin1Char('/'));
    const QString fileName = stepFilePath.mid(slash + 1);
    // "/a/run.record" gives "/a/.run.capture"; a bare ".record" has no stem and gives an empty
    // path.
    if (!fileName.endsWith(stepExtension) || fileName.size() == stepExtension.size())
        return QString();
    return stepFilePath.left(slash + 1) + QLatin1Char('.') + fileName.chopped(stepExtension.size()) + sidecarExtension;
}

QString CaptureSidecar::stepFileFor(const QString& sidecarPath)
{
    const int slash = sidecarPath.lastIndexOf(QLatin1Char('/'));
    const QString fileName = sidecarPath.mid(slash + 1);
    // The length check refuses ".capture" itself, which passes both the prefix and the suffix
    // test.
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(sidecarExtension)
        || fileName.size() <= 1 + sidecarExtension.size())
        return QString();
    return sidecarPath.left(slash + 1) + fileName.mid(1).chopped(sidecarExtension.size()) + stepExtension;
}

namespace {

std::function<void(const QString&)>& creationSeam()
{
    static std::function<void(const QString&)> seam;
    return seam;
}

// Puts the locked file at temporary under path, never replacing anything there: the name shows up
// already locked, so a scan can never take a running capture for a dead one.
bool placeAt(const QByteArray& temporary, const QByteArray& path)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, path.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors lead to the fallback; an existing path fails with EEXIST and is final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a second name, then the temporary one goes.
    if (::link(temporary.constData(), path.constData()) != 0)
        return false;
    ::unlink(temporary.constData());
    return true;
}

} // namespace

void CaptureSidecar::setCreationSeamForTesting(std::function<void(const QString&)> seam)
{
    creationSeam() = std::move(seam);
}

bool CaptureSidecar::isTemporaryName(const QString& fileName)
{
    // For ".run.capture.Ab12Cd" the marker is 4 and the size 19, which leaves 19 - 13 = 6
    // characters for the random suffix.
    const int marker = fileName.lastIndexOf(sidecarExtension + QLatin1Char('.'));
    return fileName.startsWith(QLatin1Char('.')) && marker > 1
        && fileName.size() - (marker + sidecarExtension.size() + 1) == 6;
}

bool CaptureSidecar::create(const QString& stepFilePath, const QJsonObject& facts)
{
    release();
    const QString path = pathFor(stepFilePath);
    if (path.isEmpty())
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    // Made and locked under a hidden name of its own that no scan takes for a sidecar.
    QByteArray temporary = encoded + ".XXXXXX";
    // mkostemp writes the chosen name into temporary. Without O_CLOEXEC a program started
    // meanwhile would inherit the descriptor and hold the lock beyond the capture's end.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    if (creationSeam())
        creationSeam()(QFile::decodeName(temporary));
    const QByteArray contents = QJsonDocument(facts).toJson(QJsonDocument::Compact);
    bool ok = ::fchmod(fd, 0644) == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    qint64 written = 0;
    while (ok && written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? n : 0;
    }
    // Synced before it is placed, so the final name does not appear ahead of its contents.
    ok = ok && ::fdatasync(fd) == 0 && placeAt(temporary, encoded);
    if (!ok) {
        ::unlink(temporary.constData());
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void CaptureSidecar::remove()
{
    if (m_fd < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    // Closed after the unlink: recovery, once it gets the lock, finds the name gone and leaves the
    // capture alone.
    release();
}

void CaptureSidecar::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
