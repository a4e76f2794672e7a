#include "tarvikrecordplugin.h"

#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"
#include "commandusage.h"
#include "playrecordmanager.h"
#include "record/Thread.h"
#include "record/precondition.h"
#include "record/processstate.h"
#include "recordmanager.h"
#include "ui/recordview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>

#include <set>

namespace {

// Plugin objects that have been initialised and not destroyed yet (ProcessState::livePlugins). A
// host may let the library unload after its application object is gone; by then the codec that
// names files, the event loop and the host window are gone too, so every run is ended while the
// application goes down.
using ProcessState::livePlugins;

void endRunsOfLivePlugins()
{
    ProcessState::postRoutineAdded() = false;
    const std::set<TarvikRecordPlugin*> plugins = livePlugins();
    for (TarvikRecordPlugin* plugin : plugins)
        plugin->stop();
}

} // namespace

TarvikRecordPlugin::TarvikRecordPlugin(QObject* parent)
    : QObject(parent)
{
}

TarvikRecordPlugin::~TarvikRecordPlugin()
{
    // A host that unloads us without stop() must not take a running QThread down with it: that
    // aborts the whole process.
    stop();
    livePlugins().erase(this);
    if (livePlugins().empty() && ProcessState::postRoutineAdded()) {
        qRemovePostRoutine(endRunsOfLivePlugins);
        ProcessState::postRoutineAdded() = false;
    }
}

QString TarvikRecordPlugin::name() const
{
    return QStringLiteral("Tarvik Recording Operation Plugin");
}

int TarvikRecordPlugin::type() const
{
    return 2;
}

int TarvikRecordPlugin::version() const
{
    return 10000;
}

void TarvikRecordPlugin::init()
{
    // The host calls init once; a second call must not orphan running engine threads.
    if (m_inited)
        return;
    m_recordThread = new RecordThread;
    m_playThread = new PlayRecordThread;
    m_recordManager = new RecordManager(this);
    m_playRecordManager = new PlayRecordManager(this);
    livePlugins().insert(this);
    if (!ProcessState::postRoutineAdded()) {
        qAddPostRoutine(endRunsOfLivePlugins);
        ProcessState::postRoutineAdded() = true;
    }
    m_inited = true;
}

void TarvikRecordPlugin::stop()
{
    // Every run ends here, its files written and its events handed on, while the host and its
    // application still exist.
    if (m_recordManager)
        m_recordManager->endAllRuns();
    if (m_playRecordManager)
        m_playRecordManager->endAllRuns();
    // Nothing refers to the engine threads once they are dropped, so they are deleted here
    // rather than leaked.
    if (m_recordThread) {
        m_recordThread->requestInterruption();
        m_recordThread->quit();
        m_recordThread->wait();
        delete m_recordThread;
        m_recordThread = nullptr;
    }
    if (m_playThread) {
        m_playThread->requestInterruption();
        m_playThread->quit();
        m_playThread->wait();
        delete m_playThread;
        m_playThread = nullptr;
    }
}

QWidget* TarvikRecordPlugin::widget(int type)
{
    return getWidget(type);
}

QWidget* TarvikRecordPlugin::getWidget(int type)
{
    TARVIK_REFUSE_UNLESS(type == RECORD_VIEW, "type == RECORD_VIEW", nullptr);
    TARVIK_REFUSE_UNLESS(m_inited, "m_inited", nullptr);
    auto* view = qobject_cast<RecordView*>(m_widgetMap.value(RECORD_VIEW));
    if (!view) {
        view = new RecordView(nullptr);
        m_widgetMap.insert(RECORD_VIEW, view);
        // The list belongs to the host's widget tree and may be deleted there; nobody may keep
        // using it afterwards.
        connect(view, &QObject::destroyed, this, [this]() {
            m_widgetMap.remove(RECORD_VIEW);
            m_recordView = nullptr;
            if (m_recordManager)
                m_recordManager->setRecordView(nullptr);
            if (m_playRecordManager)
                m_playRecordManager->setViewWidget(nullptr);
        });
    }
    m_recordView = view;
    m_recordManager->setRecordView(view);
    m_playRecordManager->setViewWidget(view);
    return view;
}

QVariant TarvikRecordPlugin::operate(int schema, const QVariantList& args)
{
    QVariant result;
    // Every refusal line written while the command runs names it and what it takes.
    const RefusalContext context(commandUsage(schema));
    TARVIK_REFUSE_UNLESS(m_inited, "m_inited", result);
    if (uint(schema) > uint(PLAY_RECORD_ON) || schema == REGISTER_POST_PLAYRECORDCALLBACK
        || schema == REGISTER_POST_RECORDCALLBACK) {
        qCWarning(lcRecord).noquote() << "Q_UNREACHABLE was reached: operate() has no command of code" << schema;
        return result;
    }
    if (schema <= STOP_RECORD)
        return operateEngine(schema, args);
    if (schema >= REGISTER_INSTANCE_PUSHCALLBACK)
        return operateInstances(schema, args);
    if (schema >= PAUSE_RUN)
        return operateRuns(schema, args);
    return operateManagers(schema, args);
}
