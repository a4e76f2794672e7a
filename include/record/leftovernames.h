// Names a host killed in the middle of a rename, an import, a capture's end or a recovery leaves
// in the record directory, cleaned by the next scan:
// - a step file that no description names and no live capture holds, that is another name of a
//   step file a description names (the same inode), and that has not changed for a settle time,
//   goes: it is the extra name a rename or a recovery gave the steps before it was cut short;
// - a step file that nothing names and that is no other name of a named one is listed in the log
//   once; it goes only when a named step file holds the same bytes (a copy where the file system
//   has no hard links), and is kept when it is the only copy of its steps;
// - a sidecar still under its temporary name, unlocked and unchanged for a settle time, goes.
#ifndef TARVIK_LEFTOVERNAMES_H
#define TARVIK_LEFTOVERNAMES_H

#include "record/recorddirectorylisting.h"

#include <QtCore/QByteArray>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace LeftoverNames {

// directory ends with "/"; namedEntries are the step file names (as listed) that a description of
// the listing names, doubtedEntries those a vanished description named (left to StepFileSweep).
// Returns the names removed.
QStringList clean(const QString& directory, const RecordDirectoryListing& listing, const QSet<QByteArray>& namedEntries,
                  const QSet<QByteArray>& doubtedEntries, qint64 settleNs);

} // namespace LeftoverNames

#endif // TARVIK_LEFTOVERNAMES_H
