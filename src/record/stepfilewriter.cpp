/*
 * Writes a step file piece by piece through one descriptor, from create() over append() to
 * close(). m_size follows the bytes that reached the file, and copyTo() uses it as the length to
 * copy. After a failed write the file accepts no more data until create() starts another, but it
 * can still be synced and copied.
 */
#include "record/stepfilewriter.h"

#include <QtCore/QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

// Adds to written rather than setting it, and does so after each partial write, so the count is
// right even when a later write fails.
bool writeAll(int fd, const char* data, size_t size, qint64* written)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        size -= size_t(n);
        *written += n;
    }
    return true;
}

} // namespace

StepFileWriter::~StepFileWriter()
{
    close();
}

StepFileWriter::Created StepFileWriter::create(const QString& path)
{
    close();
    m_size = 0;
    m_failed = false;
    m_dirty = false;
    // O_EXCL leaves an existing file untouched and reports it as Taken. Reading is asked for too,
    // because copyTo() reads through this descriptor.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (m_fd < 0)
        return errno == EEXIST ? Created::Taken : Created::Failed;
    m_lastSync = std::chrono::steady_clock::now();
    return Created::Yes;
}

bool StepFileWriter::append(const QByteArray& records, int recordSize)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (records.isEmpty())
        return true;
    // Set before writing, since a failed write may still have left bytes to sync.
    m_dirty = true;
    if (writeAll(m_fd, records.constData(), size_t(records.size()), &m_size))
        return true;
    // What reached the file stays, cut back to whole records so the file is a valid step file.
    m_failed = true;
    // With 16-byte records, 100 bytes are cut to 96. ftruncate leaves the file position at 100, so
    // a further write would open a gap; m_failed prevents it.
    const qint64 whole = m_size - m_size % qint64(recordSize);
    if (whole != m_size && ::ftruncate(m_fd, whole) == 0)
        m_size = whole;
    return false;
}

void StepFileWriter::syncIfDue(std::chrono::milliseconds interval)
{
    if (m_dirty && std::chrono::steady_clock::now() - m_lastSync >= interval)
        sync();
}

void StepFileWriter::sync()
{
    if (m_fd < 0)
        return;
    ::fdatasync(m_fd);
    m_dirty = false;
    m_lastSync = std::chrono::steady_clock::now();
}

// False once the path was deleted, replaced or turned into a link, although the descriptor still
// reaches the original file.
bool StepFileWriter::isStillAt(const QString& path) const
{
    struct stat own;
    struct stat named;
    if (m_fd < 0 || ::fstat(m_fd, &own) != 0 || ::lstat(QFile::encodeName(path).constData(), &named) != 0)
        return false;
    return own.st_dev == named.st_dev && own.st_ino == named.st_ino;
}

bool StepFileWriter::copyTo(const QString& path) const
{
    if (m_fd < 0)
        return false;
    const int out = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0666);
    if (out < 0)
        return false;
    std::vector<char> buffer(1 << 20);
    qint64 offset = 0;
    qint64 written = 0;
    bool ok = true;
    while (ok && offset < m_size) {
        // pread takes its own offset and leaves the position at which append() writes unmoved.
        const ssize_t n = ::pread(m_fd, buffer.data(), size_t(std::min<qint64>(qint64(buffer.size()), m_size - offset)),
                                  offset);
        if (n < 0 && errno == EINTR)
            continue;
        // An end of file before m_size fails the copy instead of passing a short one as whole.
        ok = n > 0 && writeAll(out, buffer.data(), size_t(n), &written);
        offset += n > 0 ? n : 0;
    }
    ok = ok && ::fdatasync(out) == 0;
    ::close(out);
    // O_EXCL above made sure this call created the file, so removing it destroys nobody else's.
    if (!ok)
        ::unlink(QFile::encodeName(path).constData());
    return ok;
}

void StepFileWriter::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}
