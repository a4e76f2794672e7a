// Which step file a record description plays. A description may name any file in its "fileName",
// so what it names is taken only from the description's own folder or the record directory, as a
// ".record" file, regular and no symbolic link. A pair copied from another machine or folder still
// names the old place: when nothing is at that path, the step file beside the description (its own
// name with ".record") stands in. The description itself is not rewritten for that.
//
// The replay, the record list, rename, delete and the record tool all ask here, so a record is
// playable, listed and verified alike.
#ifndef TARVIK_STEPFILECHOICE_H
#define TARVIK_STEPFILECHOICE_H

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <functional>

namespace StepFileChoice {

enum class Presence {
    Absent,
    Regular,
    // A symbolic link, a directory, a FIFO, a device or a socket.
    Other,
};

struct Choice {
    enum Kind {
        // "fileName" names a step file it may name: path is it.
        Named,
        // Nothing is at "fileName"; the step file beside the description is path.
        Beside,
        // "fileName" names something that is there but may not be read: a file elsewhere, a link,
        // a special file, no ".record" file. Or it names nothing and what lies beside is no regular
        // file. No fallback then: path is empty.
        Refused,
        // Neither "fileName" nor the step file beside the description exists.
        Missing,
    };
    Kind kind = Missing;
    QString path;
    // "fileName" as written, and the step file beside the description.
    QString named;
    QString beside;
    // Something is at "fileName".
    bool namedIsThere = false;

    bool found() const { return kind == Named || kind == Beside; }
    // One line for a log or a message: which step file is used, missing or refused, and why.
    QString explanation() const;
};

// What lies at a path without following a link at its last part (lstat).
Presence presenceOf(const QString& path);

// The choice for the description at descriptionPath (absolute) holding description. presence
// tells what lies at a path; the listing passes what its one pass over the record directory saw.
Choice choose(const QString& descriptionPath, const QJsonObject& description,
              const std::function<Presence(const QString&)>& presence = presenceOf);

// True when path is an absolute ".record" path with a base name directly in descriptionPath's folder
// or in the record directory: compared as text first, then, for a folder spelled otherwise (a link
// to it, "./" or ".." parts), by the identity (device, inode) of the folder the kernel resolves.
bool mayBeNamed(const QString& descriptionPath, const QString& path);

} // namespace StepFileChoice

#endif // TARVIK_STEPFILECHOICE_H
