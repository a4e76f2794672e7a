// Everything this library keeps for the whole process rather than per object, in one place, so
// that what outlives a plugin object, a record list or a test case can be seen at a glance:
//
// - the plugin objects alive and whether their end is tied to the application's end
//   (livePlugins, postRoutineAdded; the plugin object);
// - the relay that hands events to a host window on the GUI thread (hostWindowRelay; gone with
//   the application, which owns it);
// - what the last scans read of each description (RecordSummaryCache::instance, defined here);
// - the replay settings panels by description path (g_viewMap, declared in ui/viewmap.h);
// - the press that a release on an entry's icon or rename icon completes (entryIconPressed,
//   renameIconPressed; one press at a time in the whole program).
//
// Kept elsewhere on purpose: the event types registered once (TarvikPluginEvent, in the installed
// interface.h, which hosts compile without linking to this library), the logging categories
// (record/logging.h), the constant key names of TarvikRecordPlugin_global.h, and the scaled
// entry icons, which live in Qt's QPixmapCache and go with the application.
#ifndef TARVIK_PROCESSSTATE_H
#define TARVIK_PROCESSSTATE_H

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <set>

class TarvikRecordPlugin;

namespace ProcessState {

// Never destroyed: a host that keeps its plugin object leaves it to Qt, which deletes it at exit
// after this library's static objects are gone, and the destructor still looks itself up here.
std::set<TarvikRecordPlugin*>& livePlugins();
bool& postRoutineAdded();
QPointer<QObject>& hostWindowRelay();
bool& entryIconPressed();
bool& renameIconPressed();

} // namespace ProcessState

#endif // TARVIK_PROCESSSTATE_H
