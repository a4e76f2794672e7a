// Codes 27 to 31 of operate(): the runs of both managers by key, for hosts that offer their own
// controls (shortcuts) and a status view.
#include "tarvikrecordplugin.h"

#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"
#include "playrecordmanager.h"
#include "record/precondition.h"
#include "recordmanager.h"
#include "runtable.h"

#include <QtCore/QDebug>

namespace {

// A run key names a recording (a package) or a replay (a description path); the two never look
// alike, so the recordings are asked first.
RunTable* tableOf(const QString& key, RunTable* recordings, RunTable* replays)
{
    if (recordings->contains(key))
        return recordings;
    if (replays->contains(key))
        return replays;
    return nullptr;
}

const char* commandName(int schema)
{
    switch (schema) {
    case PAUSE_RUN:
        return "Pause run";
    case RESUME_RUN:
        return "Resume run";
    default:
        return "Stop run";
    }
}

} // namespace

QVariant TarvikRecordPlugin::operateRuns(int schema, const QVariantList& args)
{
    QVariant result;
    TARVIK_REFUSE_UNLESS(nullptr != m_recordManager && nullptr != m_playRecordManager,
                         "nullptr != m_recordManager && nullptr != m_playRecordManager", result);
    RunTable* recordings = m_recordManager->runs();
    RunTable* replays = m_playRecordManager->runs();

    switch (schema) {
    case PAUSE_RUN:
    case RESUME_RUN:
    case STOP_RUN: {
        TARVIK_REFUSE_UNLESS(args.size() == 1, "args.size () == 1", result);
        const QString key = args.first().toString();
        RunTable* table = tableOf(key, recordings, replays);
        bool acted = false;
        if (table && schema == PAUSE_RUN)
            acted = table->pause(key);
        else if (table && schema == RESUME_RUN)
            acted = table->resume(key);
        else if (table)
            acted = table->stop(key);
        if (!table)
            qCDebug(lcRecord).noquote() << commandName(schema) << key << "refused: no such run";
        else
            qCDebug(lcRecord).noquote() << commandName(schema) << key << (acted ? "done" : "refused: nothing to change");
        result = acted;
        break;
    }
    case STOP_ALL_RUNS: {
        const int stopped = recordings->stopAll() + replays->stopAll();
        qCDebug(lcRecord) << "Stop all runs:" << stopped;
        result = stopped;
        break;
    }
    case GET_RUNS:
        result = recordings->describe() + replays->describe();
        break;
    default:
        break;
    }
    return result;
}
