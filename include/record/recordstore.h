// The file side of the record list: listing the stored records, importing a pair from elsewhere,
// deleting and renaming a pair. Widget-free, so the list only builds entries and posts events from
// what these calls hand back.
//
// A record is named by the absolute path of its description, directly in the record directory. The
// pair is tied by the description's "fileName": delete and rename act on the step file it names
// when that is a ".record" file in the record directory, and fall back to the path derived from the
// description's own name only when the description exists but cannot be read. No call ever
// removes, moves or writes a file outside the record directory.
#ifndef TARVIK_RECORDSTORE_H
#define TARVIK_RECORDSTORE_H

#include <QtCore/QJsonObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVector>

namespace RecordStore {

// The text after the last "/" up to the first ".": "Game 1" for ".../Game 1.config", "Race" for
// ".../Race.v.config".
QString baseName(const QString& path);

// An absolute, already clean path (no "." or ".." parts) of an entry directly in the record directory.
bool liesInRecordDirectory(const QString& path);

// A ".config" path with a base name, directly in the record directory.
bool isDescriptionPath(const QString& path);

// A ".record" path with a base name, directly in the record directory.
bool isStepFilePath(const QString& path);

// What the list shows of one record, read from its description.
struct RecordSummary {
    QString descriptionPath;
    QString dateTime;
    int width = 0;
    int height = 0;
    QString name;
    QString displayName;
    QString packageName;
    int tarvikId = 0;
    QString stepFilePath;

    // "displayName" when set, otherwise "name".
    QString shownName() const;
};

RecordSummary summaryOf(const QString& descriptionPath, const QJsonObject& description);

// The step file a description's "fileName" ties it to, when that is one of the record directory's
// step files; empty otherwise (missing key, relative path, a path elsewhere, not a ".record" file).
QString tiedStepFile(const QJsonObject& description);

// The step file that plays with the description at descriptionPath (StepFileChoice): the one its
// "fileName" ties, or, where nothing is at "fileName", the one beside it; empty when neither is a
// step file of the record directory that exists.
QString tiedStepFile(const QString& descriptionPath, const QJsonObject& description);

// Whether a description of the record directory other than exceptDescription ties stepFile by its
// "fileName" (or, for a copied pair whose "fileName" is gone, as the step file beside it): Named when one read now does; MayBeNamed when none does but one that did when it was
// last read is no longer at its name (it may have moved while the directory was listed). The
// descriptions are taken from the scan's cache where they did not change. Such a step file is
// never removed or moved away with another record.
enum class Tie {
    None,
    Named,
    MayBeNamed
};
Tie tieOf(const QString& stepFile, const QString& exceptDescription);
bool isTiedByAnother(const QString& stepFile, const QString& exceptDescription);

// Every listable record of the record directory, newest description first. The directory is
// created when missing. Skipped: descriptions that cannot be read, hold no object or an empty one,
// and those whose "fileName" is not an absolute path of an existing file.
// descriptionsOnDisk, when given, receives the path of every description the scan's listing saw,
// listable or not: the list's watch tells from it, without a look at each file, which listed
// descriptions went from disk.
QVector<RecordSummary> scanRecordDirectory(QSet<QString>* descriptionsOnDisk = nullptr);

struct ImportResult {
    enum Status {
        Imported,
        // No step file beside the chosen description (missing, or no regular file), or it is no
        // description: nothing copied. The list posts WRONG_RECORD_FORMAT.
        WrongRecordFormat,
        // The chosen description is not JSON, holds no JSON object, or lacks the key a record
        // needs ("packageName"): nothing copied.
        // The list posts JSON_PARSE_ERROR.
        JsonParseError,
        // A copy or the rewrite of the copied description failed, or the record directory is
        // unusable. Whatever had been copied is removed again; the list posts JSON_PARSE_ERROR, as
        // it does for a description copy that cannot be read.
        StoreFailed,
    };
    Status status = StoreFailed;
    // The new record when imported; its stepFilePath is the new step file.
    RecordSummary record;
    // Why the import was refused, naming the file: for the log and the host's message.
    QString problem;
};

// Checks the description at sourceDescription (JSON, an object, the keys a record needs) and the
// step file beside it before anything reaches the record directory; then copies both into the
// record directory under free names (each file its own), ties the copy to the new step file by
// "fileName" and writes it indented; every other key is kept.
ImportResult importRecord(const QString& sourceDescription);

struct RemoveResult {
    enum Status {
        // The description is gone (or was already); removedStepFile names the step file removed.
        Removed,
        // No record directory: nothing was removed.
        NoRecordDirectory,
        // Not a description in the record directory: nothing was removed.
        Refused,
        // The description could not be removed; its step file is kept with it.
        Failed,
    };
    Status status = Refused;
    QString removedStepFile;
    // The description had gone already: its step file is left for the next scans to decide.
    QString doubtedStepFile;
};

// Removes the description at descriptionPath and the step file that belongs to it. The list passes
// the step file it read when it listed the record as listedStepFile: that is how a description that
// has already gone from disk still takes its step file along, not at once (it may only have moved)
// but through the scans that follow (StepFileSweep), unless a description kept by the scan's cache
// still names it where it was. Without it, a missing description
// takes nothing, so deleting twice never removes another record's step file the second time.
// Writes "Delete data file" and "Delete data ok!" around the step file's removal; the list writes
// its own "slotDeleteRecord" before calling.
RemoveResult removeRecord(const QString& descriptionPath, const QString& listedStepFile = QString());

struct RenameResult {
    enum Status {
        Renamed,
        // The typed name is the base name as it is, or blank: nothing to do.
        Unchanged,
        // The typed name is no plain file name ("/", "\", NUL, ".", "..", or a leading "."):
        // refused, no file touched.
        InvalidName,
        // A description with the name exists, or a step file that is not this record's own does:
        // no file touched; the list posts DUPLICATED_RECORDNAME.
        Duplicate,
        // The files could not be moved or the description not be rewritten: everything is back
        // where it was.
        Failed,
    };
    Status status = Unchanged;
    QString descriptionPath;
    QString stepFilePath;
    QString baseName;
    QString packageName;
    int tarvikId = 0;
};

// Gives the record at descriptionPath the typed name: both files move to "<record dir><name>"
// with their extensions, and the description is rewritten compact with "displayName" the new base
// name and "fileName" the moved step file. All or nothing. A description that exists but cannot be
// read moves with the step file derived from its name and keeps its contents.
RenameResult renameRecord(const QString& descriptionPath, const QString& typedName);

} // namespace RecordStore

#endif // TARVIK_RECORDSTORE_H
