/*
 * Opens a step file, judges it by its descriptor and hands out its steps in decoded blocks. open()
 * notes the size, and next() reads no further than that, so bytes appended meanwhile are left out.
 * An empty block means the end or a read error, which failed() and trailingBytes() tell apart. The
 * block returned is reused, so it holds only until the next call.
 */
#include "recordtool/stepstream.h"

#include "record/confinedfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// 4096 steps, 64 KiB: large enough that a read costs nothing per step, small enough for any cache.
const int blockBytes = 4096 * int(sizeof(StepStream::Step));

QString openProblem(int error)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("no such file");
    // O_NOFOLLOW brings this error when the last part of the path is a link; links among the
    // folders above it are still followed.
    case ELOOP:
        return QStringLiteral("is a symbolic link: a replay reads no step file through a link");
    default:
        return QStringLiteral("cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    return QStringLiteral("no regular file");
}

} // namespace

bool StepStream::looksLikeText(const QByteArray& firstBytes)
{
    // A single zero byte is enough to count as a step. No bytes at all is not text, so an empty
    // file opens and simply yields no steps.
    return !firstBytes.isEmpty() && !firstBytes.contains('\0');
}

bool StepStream::open(const QString& path, QString* problem, Content content)
{
    // Opened first and judged by what was opened: a check of the path before the open could be
    // answered by one file and the open by another. O_NONBLOCK keeps a FIFO from blocking here.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *problem = openProblem(errno);
        return false;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        *problem = openProblem(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        *problem = QStringLiteral("is %1: a replay reads only regular files").arg(kindOf(status.st_mode));
        return false;
    }
    if (qint64(status.st_size) > ConfinedFile::largestStepFile) {
        ::close(fd);
        *problem = QStringLiteral("size %1 is larger than a record can be (at most %2 bytes): a replay refuses it")
                       .arg(qint64(status.st_size))
                       .arg(ConfinedFile::largestStepFile);
        return false;
    }
    // From a successful open on, m_file owns the descriptor: the refusals below close m_file, and
    // closing fd as well would close it twice.
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *problem = QStringLiteral("cannot be opened: %1").arg(m_file.errorString());
        return false;
    }
    m_fileSize = qint64(status.st_size);
    m_left = m_fileSize;
    m_buffer.resize(blockBytes);
    // peek leaves the read position at 0, so next() still starts with the first step. The result
    // is kept before the content check, so it is known for Content::Anything too.
    m_beginsWithText = looksLikeText(m_file.peek(qMin(qint64(StepFile::stepSize), m_fileSize)));
    if (content == Content::Anything)
        return true;
    if (m_fileSize % StepFile::stepSize != 0) {
        *problem = QStringLiteral("size %1 is not a multiple of 16: no step file a replay plays "
                                  "(--force reads its whole steps anyway)")
                       .arg(m_fileSize);
        m_file.close();
        return false;
    }
    if (m_beginsWithText) {
        *problem = QStringLiteral("begins with text, not with a step: no step file (--force reads it anyway)");
        m_file.close();
        return false;
    }
    return true;
}

const std::vector<StepStream::Step>& StepStream::next()
{
    // A read that completes no step leaves the block empty and the loop reads on; returning then
    // would look like the end of the file.
    m_block.clear();
    // A read may end inside a step: its first bytes wait in front of the buffer for the rest.
    while (m_block.empty() && m_file.isOpen()) {
        const qint64 wanted = qMin(qint64(blockBytes - m_carried), m_left);
        // With nothing left to read, got is 0 and takes the same way out as a file that ends
        // earlier than its noted size.
        const qint64 got = wanted > 0 ? m_file.read(m_buffer.data() + m_carried, wanted) : 0;
        if (got < 0)
            m_failed = true;
        if (got <= 0) {
            // Whatever is still carried here belongs to a step whose rest never came.
            m_trailing = m_carried;
            m_file.close();
            break;
        }
        m_left -= got;
        const int available = m_carried + int(got);
        // With 5 bytes carried and 30 read, 35 are available: 32 are decoded as 2 steps and 3 are
        // carried over.
        const int whole = available - available % int(sizeof(Step));
        // fromRawData does not copy, so decoding has to come before the memmove that overwrites
        // the front of the buffer.
        StepFile::decode(QByteArray::fromRawData(m_buffer.constData(), whole), &m_block);
        m_carried = available - whole;
        if (m_carried > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + whole, size_t(m_carried));
    }
    m_stepsRead += qint64(m_block.size());
    return m_block;
}
