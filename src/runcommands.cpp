// Codes 27 to 31 of operate(): the runs of both managers by key, for hosts that offer their own
// controls (shortcuts) and a status view.
#include "tarvikrecordplugin.h"

#include "commandtable.h"
#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"
#include "playrecordmanager.h"
#include "record/precondition.h"
#include "recordmanager.h"
#include "runtable.h"

#include <QtCore/QDebug>

// The handlers of the run commands.
struct RunCommands {
    using Plugin = TarvikRecordPlugin;

    // A run key names a recording (a package) or a replay (a description path); the two never
    // look alike, so the recordings are asked first.
    static RunTable* tableOf(Plugin& plugin, const QString& key)
    {
        RunTable* recordings = plugin.m_recordManager->runs();
        if (recordings->contains(key))
            return recordings;
        RunTable* replays = plugin.m_playRecordManager->runs();
        if (replays->contains(key))
            return replays;
        return nullptr;
    }

    // One run acted on by its key: "done", or why not.
    static QVariant actOn(Plugin& plugin, const QVariantList& args, const char* commandName,
                          bool (RunTable::*act)(const QString&))
    {
        const QString key = args.first().toString();
        RunTable* table = tableOf(plugin, key);
        const bool acted = table && (table->*act)(key);
        if (!table)
            qCDebug(lcRecord).noquote() << commandName << key << "refused: no such run";
        else
            qCDebug(lcRecord).noquote() << commandName << key << (acted ? "done" : "refused: nothing to change");
        return acted;
    }

    static QVariant pauseRun(Plugin& plugin, const QVariantList& args)
    {
        return actOn(plugin, args, "Pause run", &RunTable::pause);
    }

    static QVariant resumeRun(Plugin& plugin, const QVariantList& args)
    {
        return actOn(plugin, args, "Resume run", &RunTable::resume);
    }

    static QVariant stopRun(Plugin& plugin, const QVariantList& args)
    {
        return actOn(plugin, args, "Stop run", &RunTable::stop);
    }

    static QVariant stopAllRuns(Plugin& plugin, const QVariantList&)
    {
        const int stopped = plugin.m_recordManager->runs()->stopAll() + plugin.m_playRecordManager->runs()->stopAll();
        qCDebug(lcRecord) << "Stop all runs:" << stopped;
        return stopped;
    }

    static QVariant getRuns(Plugin& plugin, const QVariantList&)
    {
        return plugin.m_recordManager->runs()->describe() + plugin.m_playRecordManager->runs()->describe();
    }

    static constexpr CommandRow<Plugin> table[] = {
        takes<Plugin>(PAUSE_RUN, 1, "args.size () == 1", pauseRun),
        takes<Plugin>(RESUME_RUN, 1, "args.size () == 1", resumeRun),
        takes<Plugin>(STOP_RUN, 1, "args.size () == 1", stopRun),
        takesAny<Plugin>(STOP_ALL_RUNS, stopAllRuns),
        takesAny<Plugin>(GET_RUNS, getRuns),
    };
};

QVariant TarvikRecordPlugin::operateRuns(int schema, const QVariantList& args)
{
    TARVIK_REFUSE_UNLESS(nullptr != m_recordManager && nullptr != m_playRecordManager,
                         "nullptr != m_recordManager && nullptr != m_playRecordManager", QVariant());
    return dispatch(RunCommands::table, schema, *this, args);
}
