#include "record/confinedfile.h"

#include "record/recordstore.h"

#include <QtCore/QFile>

#include <cerrno>
#include <fcntl.h>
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

Outcome read(const QString& path, qint64 cap, QByteArray* bytes, Links links)
{
    bytes->clear();
    const QByteArray encoded = QFile::encodeName(path);
    const int noLinks = links == Links::Refused ? O_NOFOLLOW : 0;
    const int fd = ::open(encoded.constData(), O_RDONLY | noLinks | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Outcome::Missing : Outcome::NotRegular;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return Outcome::NotRegular;
    }
    if (qint64(status.st_size) > cap) {
        ::close(fd);
        return Outcome::TooLarge;
    }
    bytes->resize(int(status.st_size));
    qint64 done = 0;
    while (done < bytes->size()) {
        const ssize_t n = ::read(fd, bytes->data() + done, size_t(bytes->size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    ::close(fd);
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
