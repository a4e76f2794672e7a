// Plain file operations on record file pairs, shared by the capture thread, the replay thread,
// the record list and the settings panel, so that every caller names and writes pairs alike.
#ifndef TARVIK_RECORDFILES_H
#define TARVIK_RECORDFILES_H

#include <QtCore/QByteArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace RecordFiles {

// The record directory, an absolute clean path with the trailing slash, chosen once per process by
// chooseRecordDirectory() below; empty when there is none (refused with a log line), and then
// nothing is recorded, listed or imported.
QString recordDirectory();

// Folders of installed programs: an application directory below one of them is never written,
// whoever runs the program, since the package manager owns everything there.
QStringList installedProgramPrefixes();

// The user's data location for records (QStandardPaths::AppDataLocation + "/record/"), cleaned
// and absolute; empty when it cannot be told: HOME unset (or "/") without an absolute
// XDG_DATA_HOME, where Qt would answer "//.local/share/...".
QString userRecordDirectory();

// Where records are kept for a program in applicationDir:
// - "<applicationDir>/config/record/" when applicationDir lies below none of installedPrefixes
//   and that folder can be created and written (a build tree, a portable folder);
// - also when it lies below one of them but "<applicationDir>/config/record/" holds records
//   already, so that no record vanishes from a list (it is not created there otherwise);
// - else userDirectory, with one log line; empty when userDirectory is empty, with one log line.
// Every answer is clean, absolute and ends with "/".
QString chooseRecordDirectory(const QString& applicationDir, const QStringList& installedPrefixes,
                              const QString& userDirectory);

// Creates the record directory when it is missing; false when it does not exist afterwards.
bool ensureRecordDirectory();

// The step file of a description and the description of a step file. Only the extension at the
// end of the file name is swapped: ".config" inside a directory name (~/.config/app/) must never
// turn into another directory. A path without the expected extension, or whose file name is the
// extension alone (no base name), comes back unchanged.
QString stepFileOf(const QString& descriptionPath);
QString descriptionOf(const QString& stepFilePath);

// name as one visible file name: every "/" and NUL, and a leading ".", becomes "_". A "/" would
// reach into a subfolder or out of the directory, a NUL would cut the path short, a leading "."
// would hide the record from the list; an app's display name may hold any of them.
QString plainFileName(const QString& name);

// name followed by suffix, name shortened on a character boundary so that the whole, numbered
// ("(n)" up to ten digits) and with its longest extension and the temporary suffix of an atomic
// write, still makes a file name of at most 255 bytes.
QString fittingBaseName(const QString& name, const QString& suffix);

// First free "<dir><name>.<suffix>", then "<dir><name>(n).<suffix>" with n from 1, gaps reused.
// directory must end with "/". name and suffix go through plainFileName, so the result lies directly
// in directory. A dangling symbolic link counts as taken. The result is never a path that exists.
QString freeName(const QString& directory, const QString& name, const QString& suffix);

// Step file path for a new record: the first of "<dir><name>.record", "<dir><name>(n).record"
// (n from 1, gaps reused) whose step file and description are both free, so a new record never
// takes over a description that another record (an imported one, say) left under that name. name
// goes through plainFileName.
QString freeStepFileName(const QString& directory, const QString& name);

// Atomic writes: the old file (if any) stays whole until the new contents are complete on disk.
// On failure nothing at path changes and false is returned. The contents go to a temporary file
// beside path that then replaces it by rename: never written through a symbolic link (one at path
// is refused, and one swapped in meanwhile is replaced, never followed), nor into a hard link's
// other names.
bool writeFileAtomically(const QString& path, const QByteArray& contents);
bool writeFileAtomically(const QString& path, const char* data, qint64 size);
// The same for a name that must be free: false, and nothing changed, when anything is at path
// by the time the new file would take it.
bool writeNewFileAtomically(const QString& path, const QByteArray& contents);
bool writeDescription(const QString& path, const QJsonObject& object, QJsonDocument::JsonFormat format);

// Gives the file at from a second name, to, which must be free: a hard link, so both names share
// what is on disk at once; where the file system has no hard links for it, a copy. False when
// neither worked (to is then left as it was).
bool linkOrCopy(const QString& from, const QString& to);

// Copies the first bytes (all when negative) of the regular file at from, never through a link,
// to a new file at to (create-only, no link followed), synced. False, and no file at to, when it
// cannot.
bool copyToNewFile(const QString& from, const QString& to, qint64 bytes);

} // namespace RecordFiles

#endif // TARVIK_RECORDFILES_H
