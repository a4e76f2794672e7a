/*
 * Decides which step file belongs to a record description: the one its "fileName" names, the one
 * beside it, or none. choose() asks a presence function about the candidates, and mayBeNamed()
 * limits a named file to the description's folder or the record directory. Folders are compared by
 * their text first and by device and inode after that. The resulting Choice carries the path as
 * well as what explanation() needs to say why.
 */
#include "record/stepfilechoice.h"

#include "TarvikRecordPlugin_global.h"
#include "record/recordfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <sys/stat.h>

namespace {

// Keeps the trailing slash, so "/a/b.record" gives "/a/"; a path without a slash gives an empty
// string.
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// "a/./b" and "a/link/../b" are refused rather than guessed at: the kernel follows the link before
// it goes up.
bool hasNoDotParts(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".")) && !parts.contains(QStringLiteral(".."));
}

// The folder with one trailing "/", doubled slashes taken as one.
QString cleanFolder(const QString& folder)
{
    QString clean = QDir::cleanPath(folder);
    if (!clean.endsWith(QLatin1Char('/')))
        clean += QLatin1Char('/');
    return clean;
}

// Device and inode together identify a folder whatever its spelling. An invalid identity equals
// nothing, not even another invalid one, so two folders that cannot be examined do not pass as the
// same.
struct FolderIdentity {
    bool valid = false;
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const FolderIdentity& other) const
    {
        return valid && other.valid && device == other.device && inode == other.inode;
    }
};

FolderIdentity identityOf(const QString& folder)
{
    FolderIdentity identity;
    struct stat status;
    // stat follows links, so a link to a folder yields the identity of the folder it leads to.
    if (::stat(QFile::encodeName(folder).constData(), &status) == 0 && S_ISDIR(status.st_mode)) {
        identity.valid = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
    return identity;
}

} // namespace

namespace StepFileChoice {

Presence presenceOf(const QString& path)
{
    struct stat status;
    // lstat looks at the name itself, so a symbolic link is Other even when it leads to a regular
    // file. Any failure of lstat counts as Absent, not only a missing name.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return Presence::Absent;
    return S_ISREG(status.st_mode) ? Presence::Regular : Presence::Other;
}

bool mayBeNamed(const QString& descriptionPath, const QString& path)
{
    if (!QDir::isAbsolutePath(path) || RecordFiles::descriptionOf(path) == path)
        return false;
    const QString descriptionFolder = folderOf(QFileInfo(descriptionPath).absoluteFilePath());
    const QString recordDirectory = RecordFiles::recordDirectory();
    const QString folder = folderOf(path);
    // Comparing text spares the stat calls in the usual case. It is limited to paths without dot
    // parts because cleanPath drops ".." by text alone, which can name another folder than the
    // kernel reaches.
    if (hasNoDotParts(path)) {
        const QString clean = cleanFolder(folder);
        if (clean == cleanFolder(descriptionFolder) || clean == cleanFolder(recordDirectory))
            return true;
    }
    // The same folder spelled otherwise (through a link to it, with "./" or ".." parts, as a host
    // may have named it for its capture): judged as the kernel resolves it, by the folder's identity.
    const FolderIdentity named = identityOf(folder);
    return named.valid && (named == identityOf(descriptionFolder) || named == identityOf(recordDirectory));
}

// The named file has precedence: once something exists under that name, the result is Named or
// Refused, and the file beside the description is not tried. Only an absent or relative name leads
// on to the file beside it.
Choice choose(const QString& descriptionPath, const QJsonObject& description,
              const std::function<Presence(const QString&)>& presence)
{
    Choice choice;
    choice.named = description.value(keyFileName).toString();
    const QString beside = RecordFiles::stepFileOf(descriptionPath);
    // A description path that stepFileOf returns unchanged has no step file beside it; beside then
    // stays empty, which the code below treats as absent.
    if (beside != descriptionPath)
        choice.beside = beside;

    // A relative "fileName" names nothing here: read from the host it would mean its current folder.
    const Presence named = QDir::isAbsolutePath(choice.named) ? presence(choice.named) : Presence::Absent;
    choice.namedIsThere = named != Presence::Absent;
    if (choice.namedIsThere) {
        if (named == Presence::Regular && mayBeNamed(descriptionPath, choice.named)) {
            choice.kind = Choice::Named;
            choice.path = choice.named;
        } else {
            choice.kind = Choice::Refused;
        }
        return choice;
    }
    const Presence besidePresence = choice.beside.isEmpty() ? Presence::Absent : presence(choice.beside);
    if (besidePresence == Presence::Regular) {
        choice.kind = Choice::Beside;
        choice.path = choice.beside;
    } else {
        choice.kind = besidePresence == Presence::Absent ? Choice::Missing : Choice::Refused;
    }
    return choice;
}

// Refused has two origins, told apart by namedIsThere: the named file was turned down, or the name
// was absent and what lies beside the description is not a regular file.
QString Choice::explanation() const
{
    const QString shownNamed = named.isEmpty() ? QStringLiteral("(none)") : named;
    switch (kind) {
    case Named:
        return QStringLiteral("step file %1").arg(path);
    case Beside:
        // Both values go into one arg() call, so a "%1" or "%2" inside a file name is not taken
        // for a placeholder, as it could be with chained calls.
        return QStringLiteral("step file %1 beside the description, as \"fileName\" %2 does not exist")
            .arg(path, shownNamed);
    case Refused:
        if (!namedIsThere)
            return QStringLiteral("step file %1 beside the description is no regular file").arg(beside);
        return QStringLiteral("step file refused, \"fileName\" %1 is no regular \".record\" file in the description's "
                              "folder or the record directory")
            .arg(shownNamed);
    case Missing:
        break;
    }
    return beside.isEmpty()
        ? QStringLiteral("step file missing: \"fileName\" %1").arg(shownNamed)
        : QStringLiteral("step file missing: neither \"fileName\" %1 nor %2 beside the description exists")
              .arg(shownNamed, beside);
}

} // namespace StepFileChoice
