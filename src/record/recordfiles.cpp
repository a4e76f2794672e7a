#include "record/recordfiles.h"
#include "record/logging.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QDebug>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString stepExtension = QStringLiteral(".record");
const QString descriptionExtension = QStringLiteral(".config");

// Only the extension at the very end of the file name is swapped. A file name that is nothing but
// the extension (a directory such as "~/.config") has no base name and is not a record file.
QString swapExtension(const QString& path, const QString& from, const QString& to)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int fileNameLength = path.size() - (slash + 1);
    if (!path.endsWith(from) || fileNameLength <= from.size())
        return path;
    return path.left(path.size() - from.size()) + to;
}

// A dangling symbolic link counts as taken: writing through it would create a file elsewhere.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool isUsableDirectory(const QString& path)
{
    return QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The process's umask, read without changing it (umask() would change it for every thread).
mode_t currentUmask()
{
    static const mode_t mask = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("Umask:"))
                    return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
            }
        }
        return mode_t(022);
    }();
    return mask;
}

enum class Placing {
    Replace,
    OnlyIfFree
};

// The new contents go to a temporary file beside path, synced, then take the name in one rename.
// Nothing is ever written through what stands at path: a symbolic link there is refused, and one
// swapped in after that check is itself replaced by the rename, so the file it points to is never
// touched. An existing file's permissions carry over.
bool writeThroughTemporary(const QString& path, const char* data, qint64 size, Placing placing)
{
    const QByteArray target = QFile::encodeName(path);
    struct stat existing;
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    if (exists && (placing == Placing::OnlyIfFree || !S_ISREG(existing.st_mode))) {
        qCDebug(lcRecord).noquote() << "Not written, something else is at" << path;
        return false;
    }
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~currentUmask());
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, data, size_t(size)) && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && placing == Placing::Replace) {
        ok = ::rename(temporary.constData(), target.constData()) == 0;
    } else if (ok) {
        ok = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0;
        if (!ok && (errno == EINVAL || errno == ENOSYS))
            ok = ::link(temporary.constData(), target.constData()) == 0;
    }
    ::unlink(temporary.constData());
    return ok;
}

} // namespace

namespace RecordFiles {

QStringList installedProgramPrefixes()
{
    return {QStringLiteral("/usr")};
}

QString userRecordDirectory()
{
    const QString xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    if (!QDir::isAbsolutePath(xdgDataHome) && (home.isEmpty() || home == QStringLiteral("/")))
        return QString();
    const QString dataLocation = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!QDir::isAbsolutePath(dataLocation) || dataLocation == QStringLiteral("/"))
        return QString();
    return dataLocation + QStringLiteral("/record/");
}

QString chooseRecordDirectory(const QString& applicationDir, const QStringList& installedPrefixes,
                              const QString& userDirectory)
{
    const QString appDir = QDir::cleanPath(QDir(applicationDir).absolutePath());
    const QString beside = appDir + QStringLiteral("/config/record/");
    const bool installed = std::any_of(installedPrefixes.begin(), installedPrefixes.end(), [&](const QString& prefix) {
        const QString clean = QDir::cleanPath(prefix);
        return appDir == clean || appDir.startsWith(clean + QLatin1Char('/'));
    });
    if (installed) {
        // Records an older version kept there stay in use; nothing new is made below the prefix.
        if (!QDir(beside).entryList({QStringLiteral("*.config")}, QDir::Files | QDir::Hidden).isEmpty())
            return beside;
    } else {
        QDir().mkpath(beside);
        if (isUsableDirectory(beside))
            return beside;
    }
    const QString own = userDirectory.isEmpty() ? QString() : QDir::cleanPath(userDirectory) + QLatin1Char('/');
    if (own.isEmpty() || !QDir::isAbsolutePath(own)) {
        qCWarning(lcRecord).noquote() << "No record directory:" << beside
                                      << (installed ? "lies below an installed program's folder" : "cannot be written")
                                      << "and the user's data location is unknown (HOME unset); nothing is recorded";
        return QString();
    }
    QDir().mkpath(own);
    qCInfo(lcRecord).noquote() << "Record directory" << beside
                               << (installed ? "lies below an installed program's folder," : "cannot be written,")
                               << "records are kept in" << own;
    return own;
}

QString recordDirectory()
{
    // Decided once per process: records must not move between two directories while a host runs.
    static const QString directory = chooseRecordDirectory(QCoreApplication::applicationDirPath(),
                                                           installedProgramPrefixes(), userRecordDirectory());
    return directory;
}

bool ensureRecordDirectory()
{
    const QString directory = recordDirectory();
    if (directory.isEmpty())
        return false;
    QDir().mkpath(directory);
    return QFileInfo(directory).isDir();
}

QString stepFileOf(const QString& descriptionPath)
{
    return swapExtension(descriptionPath, descriptionExtension, stepExtension);
}

QString descriptionOf(const QString& stepFilePath)
{
    return swapExtension(stepFilePath, stepExtension, descriptionExtension);
}

QString plainFileName(const QString& name)
{
    QString plain = name;
    plain.replace(QLatin1Char('/'), QLatin1Char('_'));
    plain.replace(QChar(0), QLatin1Char('_'));
    // A leading "." would hide the file, and the record list never shows hidden files.
    if (plain.startsWith(QLatin1Char('.')))
        plain[0] = QLatin1Char('_');
    return plain;
}

QString fittingBaseName(const QString& name, const QString& suffix)
{
    // 255 bytes less ".config" or ".capture" with its leading dot (9), the ".XXXXXX" of an atomic
    // write (7) and "(" ten digits ")" (12).
    constexpr int longestBaseName = 255 - 9 - 7 - 12;
    const int budget = longestBaseName - QFile::encodeName(suffix).size();
    QString fitted;
    int bytes = 0;
    for (int i = 0; i < name.size();) {
        const int length = name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate() ? 2
                                                                                                                  : 1;
        const int more = QFile::encodeName(name.mid(i, length)).size();
        if (bytes + more > budget)
            break;
        fitted += name.mid(i, length);
        bytes += more;
        i += length;
    }
    return fitted + suffix;
}

QString freeName(const QString& directory, const QString& givenName, const QString& givenSuffix)
{
    const QString name = plainFileName(givenName);
    const QString suffix = plainFileName(givenSuffix);
    const QString plain = directory + name + QLatin1Char('.') + suffix;
    if (!isTaken(plain))
        return plain;

    auto candidate = [&](int n) {
        return QStringLiteral("%1%2.%3").arg(directory + name, QStringLiteral("(%1)").arg(n), suffix);
    };

    // As many tries as there are regular files: the taken plain name is one of them, so with regular
    // files in the way a free number is always among them.
    const int fileCount = QDir(directory).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks).size();
    int n = 1;
    for (int round = 0; round < fileCount; ++round) {
        const QString path = candidate(n);
        if (!isTaken(path))
            return path;
        ++n;
    }
    // Directories or links named like candidates can still fill every try. Handing back the taken
    // plain name would let a caller overwrite a record, so keep counting until a name is free.
    while (isTaken(candidate(n)))
        ++n;
    return candidate(n);
}

QString freeStepFileName(const QString& directory, const QString& givenName)
{
    const QString name = plainFileName(givenName);
    auto isFree = [](const QString& stepPath) { return !isTaken(stepPath) && !isTaken(descriptionOf(stepPath)); };
    const QString plain = directory + name + stepExtension;
    if (isFree(plain))
        return plain;
    for (int n = 1;; ++n) {
        const QString candidate = directory + name + QStringLiteral("(%1)").arg(n) + stepExtension;
        if (isFree(candidate))
            return candidate;
    }
}

bool writeFileAtomically(const QString& path, const QByteArray& contents)
{
    return writeFileAtomically(path, contents.constData(), contents.size());
}

bool writeFileAtomically(const QString& path, const char* data, qint64 size)
{
    return writeThroughTemporary(path, data, size, Placing::Replace);
}

bool writeNewFileAtomically(const QString& path, const QByteArray& contents)
{
    return writeThroughTemporary(path, contents.constData(), contents.size(), Placing::OnlyIfFree);
}

bool writeDescription(const QString& path, const QJsonObject& object, QJsonDocument::JsonFormat format)
{
    return writeFileAtomically(path, QJsonDocument(object).toJson(format));
}

bool linkOrCopy(const QString& from, const QString& to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    const int error = errno;
    return (error == EPERM || error == EOPNOTSUPP || error == EXDEV || error == EMLINK) && copyToNewFile(from, to, -1);
}

bool copyToNewFile(const QString& from, const QString& to, qint64 bytes)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat status;
    const bool regular = ::fstat(in, &status) == 0 && S_ISREG(status.st_mode);
    const qint64 wanted = bytes < 0 ? qint64(status.st_size) : bytes;
    bool ok = regular && wanted <= qint64(status.st_size);
    const QByteArray target = QFile::encodeName(to);
    const int out = ok ? ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666) : -1;
    ok = ok && out >= 0;
    std::vector<char> buffer(1 << 20);
    qint64 done = 0;
    while (ok && done < wanted) {
        const ssize_t n = ::pread(in, buffer.data(), size_t(std::min<qint64>(qint64(buffer.size()), wanted - done)),
                                  done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0 && writeAll(out, buffer.data(), size_t(n));
        done += n > 0 ? n : 0;
    }
    ok = ok && ::fdatasync(out) == 0;
    if (out >= 0) {
        ::close(out);
        if (!ok)
            ::unlink(target.constData());
    }
    ::close(in);
    return ok;
}

} // namespace RecordFiles
