// The plugin-wide registry of replay settings panels: description path (as the record list
// passes it) to that record's panel. At most one panel per path; a panel removes itself when it
// is destroyed, so the registry never hands out a deleted panel.
#ifndef TARVIK_VIEWMAP_H
#define TARVIK_VIEWMAP_H

#include <QtCore/QMap>
#include <QtCore/QString>

class RecordConfigDialog;

// Defined with the rest of the process-wide state (record/processstate.h).
extern QMap<QString, RecordConfigDialog*> g_viewMap;

#endif // TARVIK_VIEWMAP_H
