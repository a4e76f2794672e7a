// What assistive tools see of the plugin's picture controls: the record list's icons and the
// bar's pause and stop controls are labels that show a picture, which Qt presents as an image
// without a name or an action. These present them as buttons named for what they do to which
// record ("Play Game"), with a press action that is a click on them.
#ifndef TARVIK_ACCESSIBLEPARTS_H
#define TARVIK_ACCESSIBLEPARTS_H

#include <QtCore/QString>

class QObject;

namespace TarvikAccessible {

// Installs the interface factory once per process; called by every widget that needs it.
void install();

// The accessible name of one part of a record list entry, from its object name; empty for any
// object that is no such part.
QString entryPartName(const QString& objectName);

} // namespace TarvikAccessible

#endif // TARVIK_ACCESSIBLEPARTS_H
