// Codes 0 to 9 of operate(): the plugin object's own capture and replay thread, without bars and
// without a host main window.
#include "tarvikrecordplugin.h"

#include "commandtable.h"
#include "TarvikRecordPlugin_global.h"
#include "record/Thread.h"
#include "record/precondition.h"

#include <QtCore/QDebug>

// The handlers of the engine commands, each with its own checks past the argument count.
struct EngineCommands {
    using Plugin = TarvikRecordPlugin;

    static QVariant registerCallback(Plugin& plugin, const QVariantList& args)
    {
        auto callback = reinterpret_cast<PushEventCallback>(args.first().value<void*>());
        TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback", QVariant());
        plugin.m_playThread->registerCallback(callback);
        plugin.m_callbackRegistered = true;
        return QVariant();
    }

    static QVariant pushEvent(Plugin& plugin, const QVariantList& args)
    {
        plugin.m_playThread->pushEvent(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt());
        return QVariant();
    }

    static QVariant startPlayRecord(Plugin& plugin, const QVariantList& args)
    {
        // The callback is asked for before the arguments are counted.
        TARVIK_REFUSE_UNLESS(plugin.m_callbackRegistered, "m_callbackRegistered", QVariant());
        TARVIK_REFUSE_UNLESS(args.size() == 1, "args.size () == 1", QVariant());
        const QString fileName = args.first().toString();
        TARVIK_REFUSE_UNLESS(!fileName.isEmpty(), "!fileName.isEmpty ()", QVariant());
        // The replay reads its file name on its own thread: changing it under a running replay
        // would be a data race, and QThread::start() would not restart it anyway.
        TARVIK_REFUSE_UNLESS(!plugin.m_playThread->isRunning(), "!m_playThread->isRunning ()", QVariant());
        plugin.m_playThread->setFileName(fileName);
        plugin.m_playThread->start();
        return QVariant();
    }

    static QVariant setFilePath(Plugin& plugin, const QVariantList& args)
    {
        const QString path = args.first().toString();
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", QVariant());
        // The setters are for an idle capture: its running loop owns the path.
        TARVIK_REFUSE_UNLESS(!plugin.m_recordThread->isRunning(), "!m_recordThread->isRunning ()", QVariant());
        plugin.m_recordThread->setFilePath(path);
        return QVariant();
    }

    static QVariant pollingEvent(Plugin& plugin, const QVariantList& args)
    {
        plugin.m_recordThread->pollingEvent(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt(),
                                            args.at(3).toInt());
        return QVariant();
    }

    static QVariant startRecord(Plugin& plugin, const QVariantList& args)
    {
        RecordThread* thread = plugin.m_recordThread;
        TARVIK_REFUSE_UNLESS(!thread->isRunning(), "!m_recordThread->isRunning ()", QVariant());
        if (args.size() == 1) {
            const QString path = args.first().toString();
            TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", QVariant());
            // A refused directory refuses the whole command: the capture must not start in
            // another directory than the one asked for.
            if (!thread->setFilePath(path))
                return QVariant();
        }
        // Without a directory, now or from SET_FILE_PATH, the capture would have nowhere to write.
        TARVIK_REFUSE_UNLESS(!thread->recordingPath().isEmpty(), "!m_recordThread->recordingPath ().isEmpty ()",
                             QVariant());
        thread->start();
        return QVariant();
    }

    static QVariant pauseRecord(Plugin& plugin, const QVariantList&)
    {
        if (plugin.m_playThread->isRunning())
            plugin.m_playThread->pausePlay(true);
        return QVariant();
    }

    static QVariant stopRecord(Plugin& plugin, const QVariantList&)
    {
        if (plugin.m_recordThread->isRunning())
            plugin.m_recordThread->stopRecord();
        return QVariant();
    }

    static constexpr CommandRow<Plugin> table[] = {
        {REGISTER_CALLBACK, nullptr, lcRecord, false, 1, INT_MAX, "!args.empty ()", registerCallback},
        takes<Plugin>(PUSH_EVENT, 4, "args.size () == 4", pushEvent),
        takesAny<Plugin>(START_PLAYRECORD, startPlayRecord),
        takes<Plugin>(SET_FILE_PATH, 1, "args.size () == 1", setFilePath),
        takes<Plugin>(POLLING_EVENT, 4, "args.size () == 4", pollingEvent),
        // Without a directory or with one; more arguments are not looked at.
        takesAny<Plugin>(START_RECORD, startRecord),
        takesAny<Plugin>(PAUSE_RECORD, pauseRecord),
        takesAny<Plugin>(STOP_RECORD, stopRecord),
    };
};

QVariant TarvikRecordPlugin::operateEngine(int schema, const QVariantList& args)
{
    // After stop() the engine threads are gone; a late command must not reach a deleted thread.
    TARVIK_REFUSE_UNLESS(nullptr != m_recordThread && nullptr != m_playThread,
                         "nullptr != m_recordThread && nullptr != m_playThread", QVariant());
    return dispatch(EngineCommands::table, schema, *this, args);
}
