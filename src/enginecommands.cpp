// Codes 0 to 9 of operate(): the plugin object's own capture and replay thread, without bars and
// without a host main window.
#include "tarvikrecordplugin.h"

#include "TarvikRecordPlugin_global.h"
#include "record/Thread.h"
#include "record/precondition.h"

#include <QtCore/QDebug>

QVariant TarvikRecordPlugin::operateEngine(int schema, const QVariantList& args)
{
    const QVariant invalid;
    // After stop() the engine threads are gone; a late command must not reach a deleted thread.
    TARVIK_REFUSE_UNLESS(nullptr != m_recordThread && nullptr != m_playThread,
                         "nullptr != m_recordThread && nullptr != m_playThread", invalid);

    switch (schema) {
    case REGISTER_CALLBACK: {
        TARVIK_REFUSE_UNLESS(!args.empty(), "!args.empty ()", invalid);
        auto callback = reinterpret_cast<PushEventCallback>(args.first().value<void*>());
        TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback", invalid);
        m_playThread->registerCallback(callback);
        m_callbackRegistered = true;
        break;
    }
    case PUSH_EVENT:
        TARVIK_REFUSE_UNLESS(args.size() == 4, "args.size () == 4", invalid);
        m_playThread->pushEvent(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt());
        break;
    case START_PLAYRECORD: {
        TARVIK_REFUSE_UNLESS(m_callbackRegistered, "m_callbackRegistered", invalid);
        TARVIK_REFUSE_UNLESS(args.size() == 1, "args.size () == 1", invalid);
        const QString fileName = args.first().toString();
        TARVIK_REFUSE_UNLESS(!fileName.isEmpty(), "!fileName.isEmpty ()", invalid);
        // The replay reads its file name on its own thread: changing it under a running replay
        // would be a data race, and QThread::start() would not restart it anyway.
        TARVIK_REFUSE_UNLESS(!m_playThread->isRunning(), "!m_playThread->isRunning ()", invalid);
        m_playThread->setFileName(fileName);
        m_playThread->start();
        break;
    }
    case SET_FILE_PATH: {
        TARVIK_REFUSE_UNLESS(args.size() == 1, "args.size () == 1", invalid);
        const QString path = args.first().toString();
        TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", invalid);
        // The setters are for an idle capture: its running loop owns the path.
        TARVIK_REFUSE_UNLESS(!m_recordThread->isRunning(), "!m_recordThread->isRunning ()", invalid);
        m_recordThread->setFilePath(path);
        break;
    }
    case POLLING_EVENT:
        TARVIK_REFUSE_UNLESS(args.size() == 4, "args.size () == 4", invalid);
        m_recordThread->pollingEvent(args.at(0).toInt(), args.at(1).toInt(), args.at(2).toInt(), args.at(3).toInt());
        break;
    case START_RECORD: {
        TARVIK_REFUSE_UNLESS(!m_recordThread->isRunning(), "!m_recordThread->isRunning ()", invalid);
        if (args.size() == 1) {
            const QString path = args.first().toString();
            TARVIK_REFUSE_UNLESS(!path.isEmpty(), "!path.isEmpty ()", invalid);
            // A refused directory refuses the whole command: the capture must not start in
            // another directory than the one asked for.
            if (!m_recordThread->setFilePath(path))
                return invalid;
        }
        // Without a directory, now or from SET_FILE_PATH, the capture would have nowhere to write.
        TARVIK_REFUSE_UNLESS(!m_recordThread->recordingPath().isEmpty(),
                             "!m_recordThread->recordingPath ().isEmpty ()", invalid);
        m_recordThread->start();
        break;
    }
    case PAUSE_RECORD:
        if (m_playThread->isRunning())
            m_playThread->pausePlay(true);
        break;
    case STOP_RECORD:
        if (m_recordThread->isRunning())
            m_recordThread->stopRecord();
        break;
    default:
        break;
    }
    return invalid;
}
