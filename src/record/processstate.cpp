/*
 * Holds state shared across the process, handed out by functions that create it on first call and
 * then return the same object by reference. Callers write straight into the shared value; the
 * language guards its creation against races, but not the accesses that follow.
 */
#include "record/processstate.h"

#include "record/recordsummarycache.h"
#include "record/stepfilesweep.h"

#include <QtCore/QMap>
#include <QtCore/QString>

class RecordConfigDialog;

QMap<QString, RecordConfigDialog*> g_viewMap;

namespace ProcessState {

std::set<TarvikRecordPlugin*>& livePlugins()
{
    static auto* plugins = new std::set<TarvikRecordPlugin*>;
    return *plugins;
}

bool& postRoutineAdded()
{
    static bool added = false;
    return added;
}

QPointer<QObject>& hostWindowRelay()
{
    static QPointer<QObject> relay;
    return relay;
}

bool& entryIconPressed()
{
    static bool pressed = false;
    return pressed;
}

bool& renameIconPressed()
{
    static bool pressed = false;
    return pressed;
}

bool& accessibleFactoryInstalled()
{
    static bool installed = false;
    return installed;
}

CommandInHand& commandInHand()
{
    // Allocated and not deleted, so its mutex stays usable for threads and destructors still
    // running at process exit.
    static auto* instance = new CommandInHand;
    return *instance;
}

} // namespace ProcessState

RecordSummaryCache& RecordSummaryCache::instance()
{
    static RecordSummaryCache cache;
    return cache;
}

StepFileSweep& StepFileSweep::instance()
{
    static StepFileSweep sweep;
    return sweep;
}
