#include "record/confinedfile.h"

#include "record/logging.h"
#include "record/recordstore.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPlainEntry(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

namespace ConfinedFile {

OpenFile::~OpenFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Outcome OpenFile::open(const QString& path, qint64 cap, Links links)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    const QByteArray encoded = QFile::encodeName(path);
    const int noLinks = links == Links::Refused ? O_NOFOLLOW : 0;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(encoded.constData(), O_RDONLY | noLinks | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Outcome::Missing : Outcome::NotRegular;
    // What was opened is judged, not what the path showed a moment before.
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Outcome::NotRegular;
    }
    if (qint64(status.st_size) > cap) {
        ::close(fd);
        return Outcome::TooLarge;
    }
    m_fd = fd;
    m_size = qint64(status.st_size);
    return Outcome::Read;
}

qint64 OpenFile::read(char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::read(m_fd, data + done, size_t(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

Outcome read(const QString& path, qint64 cap, QByteArray* bytes, Links links)
{
    bytes->clear();
    OpenFile file;
    const Outcome opened = file.open(path, std::min(cap, largestByteArray), links);
    if (opened != Outcome::Read)
        return opened;
    try {
        bytes->resize(int(file.size()));
    } catch (const std::bad_alloc&) {
        // The host's process must not end because one file is larger than its memory.
        qCDebug(lcRecord).noquote() << "Not enough memory to read" << file.size() << "bytes of" << path;
        bytes->clear();
        return Outcome::TooLarge;
    }
    const qint64 done = file.read(bytes->data(), bytes->size());
    if (done < 0) {
        bytes->clear();
        return Outcome::NotRegular;
    }
    // A file that shrank meanwhile is judged by what was there.
    bytes->resize(int(done));
    return Outcome::Read;
}

bool isRecordDescription(const QString& path)
{
    return RecordStore::isDescriptionPath(path) && isPlainEntry(path);
}

bool isRecordStepFile(const QString& path)
{
    return RecordStore::isStepFilePath(path) && isPlainEntry(path);
}

} // namespace ConfinedFile
