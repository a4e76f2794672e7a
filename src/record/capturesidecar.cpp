#include "record/capturesidecar.h"

#include "record/recordfiles.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include <cerrno>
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
    if (!fileName.endsWith(stepExtension) || fileName.size() == stepExtension.size())
        return QString();
    return stepFilePath.left(slash + 1) + QLatin1Char('.') + fileName.chopped(stepExtension.size()) + sidecarExtension;
}

QString CaptureSidecar::stepFileFor(const QString& sidecarPath)
{
    const int slash = sidecarPath.lastIndexOf(QLatin1Char('/'));
    const QString fileName = sidecarPath.mid(slash + 1);
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(sidecarExtension)
        || fileName.size() <= 1 + sidecarExtension.size())
        return QString();
    return sidecarPath.left(slash + 1) + fileName.mid(1).chopped(sidecarExtension.size()) + stepExtension;
}

bool CaptureSidecar::create(const QString& stepFilePath, const QJsonObject& facts)
{
    release();
    const QString path = pathFor(stepFilePath);
    if (path.isEmpty())
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Locked before anything is in it, so no scan ever takes a half-written sidecar for a dead one.
    const QByteArray contents = QJsonDocument(facts).toJson(QJsonDocument::Compact);
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    qint64 written = 0;
    while (ok && written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, size_t(contents.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        written += n > 0 ? n : 0;
    }
    ok = ok && ::fdatasync(fd) == 0;
    if (!ok) {
        ::unlink(encoded.constData());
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
    release();
}

void CaptureSidecar::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}
