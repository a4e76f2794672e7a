// Everything this library keeps for the whole process rather than per object, in one place, so
// that what outlives a plugin object, a record list or a test case can be seen at a glance:
//
// - the plugin objects alive and whether their end is tied to the application's end
//   (livePlugins, postRoutineAdded; the plugin object);
// - the relay that hands events to a host window on the GUI thread (hostWindowRelay; gone with
//   the application, which owns it);
// - what the last scans read of each description (RecordSummaryCache::instance) and the step
//   files whose ties are in doubt (StepFileSweep::instance), both defined here;
// - the command being handled, which refusal lines name (commandInHand; RefusalContext of
//   record/precondition.h);
// - the replay settings panels by description path (g_viewMap, declared in ui/viewmap.h);
// - the press that a release on an entry's icon or rename icon completes (entryIconPressed,
//   renameIconPressed; one press at a time in the whole program);
// - whether the accessibility factory of the record list is installed
//   (accessibleFactoryInstalled).
//
// Kept elsewhere on purpose: the event types registered once (TarvikPluginEvent, in the installed
// interface.h, which hosts compile without linking to this library; the record list's build-ahead
// event), values read once and never changed (the process umask in recordfiles.cpp, the kill
// point of killseam.cpp), the test seam of capturesidecar.cpp, the logging categories
// (record/logging.h), the constant key names of TarvikRecordPlugin_global.h, and the scaled
// entry icons, which live in Qt's QPixmapCache and go with the application.
#ifndef TARVIK_PROCESSSTATE_H
#define TARVIK_PROCESSSTATE_H

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <mutex>
#include <set>
#include <thread>

class TarvikRecordPlugin;

namespace ProcessState {

// Never destroyed: a host that keeps its plugin object leaves it to Qt, which deletes it at exit
// after this library's static objects are gone, and the destructor still looks itself up here.
std::set<TarvikRecordPlugin*>& livePlugins();
bool& postRoutineAdded();
QPointer<QObject>& hostWindowRelay();
bool& entryIconPressed();
bool& renameIconPressed();
bool& accessibleFactoryInstalled();

// The command being handled and the thread handling it. Not thread_local: the plugin is a library
// that hosts load and unload, and LeakSanitizer's exit scan crashes on the thread-local storage of
// an unloaded library. Commands come from the GUI thread only; a line written on another thread
// (a worker's) names no command. Never destroyed: lines may come during exit.
struct CommandInHand {
    std::mutex mutex;
    const char* usage = nullptr;
    std::thread::id thread;
};
CommandInHand& commandInHand();

} // namespace ProcessState

#endif // TARVIK_PROCESSSTATE_H
