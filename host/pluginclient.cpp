/*
 * Packs typed calls into operate() commands with positional argument lists and unpacks the answers
 * into flags, numbers, widgets and run descriptions. Without a plugin, calls do nothing and return
 * a neutral value such as false, null or an empty list. A replay needs its push callback
 * registered before the play command: for a single screen the caller does it, for several
 * instances playRecordOn() does. An absent answer is read differently by command: as success for
 * record() and playRecord(), as refusal for playRecordOn() and the commands on single runs.
 */
#include "pluginclient.h"

#include "TarvikRecordPlugin_global.h"
#include "interface.h"

QWidget* PluginClient::recordList() const
{
    return m_plugin ? m_plugin->widget(RECORD_VIEW) : nullptr;
}

void PluginClient::setMainWindow(QWidget* window) const
{
    // The variant holds a plain void* made from a QWidget*, so the receiver has to take it out as
    // void* and cast it back to exactly QWidget*.
    if (m_plugin)
        m_plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(window)});
}

void PluginClient::setAppPackage(const QString& packageName, int tarvikId, int cloneId) const
{
    if (m_plugin)
        m_plugin->operate(SET_APP_PACKAGE, {packageName, tarvikId, cloneId});
}

void PluginClient::setWindowSize(const QSize& maximum, const QSize& minimum) const
{
    // Four plain numbers, maximum first: 1080x1920 and 540x960 are sent as 1080, 1920, 540, 960.
    if (m_plugin)
        m_plugin->operate(SET_WINDOW_SIZE, {maximum.width(), maximum.height(), minimum.width(), minimum.height()});
}

namespace {

// An invalid variant would turn into false, so it is tested first: no answer gives true, a valid
// false gives false.
bool startedBy(const QVariant& answer)
{
    return !answer.isValid() || answer.toBool();
}

} // namespace

bool PluginClient::record(const QString& packageName, int tarvikId, const QSize& screen, const QString& appName) const
{
    return m_plugin
        && startedBy(
               m_plugin->operate(RECORD_EVENT, {packageName, tarvikId, screen.width(), screen.height(), appName}));
}

void PluginClient::watch(const QString& packageName, const InputEvent& event) const
{
    if (m_plugin)
        m_plugin->operate(WATCH_EVENT, {packageName, event.type, event.code, event.value, event.kind});
}

void PluginClient::stopRunning() const
{
    if (m_plugin)
        m_plugin->operate(STOP_RUNNING, {});
}

void PluginClient::importRecord() const
{
    if (m_plugin)
        m_plugin->operate(IMPORT_RECORD, {});
}

void PluginClient::deleteRecord(const QString& descriptionPath) const
{
    if (m_plugin)
        m_plugin->operate(DELETE_RECORD, {descriptionPath});
}

void PluginClient::applySettings(const QString& descriptionPath) const
{
    if (m_plugin)
        m_plugin->operate(APPLY_SETTING, {descriptionPath});
}

void PluginClient::registerPushCallback(void* callback, const QString& descriptionPath) const
{
    // The callback is bound to the description path, so the same path must be given to
    // playRecord().
    if (m_plugin)
        m_plugin->operate(REGISTER_PUSHCALLBACK, {QVariant::fromValue<void*>(callback), descriptionPath});
}

bool PluginClient::playRecord(const QString& descriptionPath) const
{
    return m_plugin && startedBy(m_plugin->operate(PLAY_RECORD, {descriptionPath}));
}

// One play command carries all targets. The instance id links each callback to its target's size,
// so ids must differ within the list.
bool PluginClient::playRecordOn(const QString& descriptionPath, const QVector<Instance>& instances) const
{
    if (!m_plugin)
        return false;
    QVariantList targets;
    for (const Instance& instance : instances) {
        m_plugin->operate(REGISTER_INSTANCE_PUSHCALLBACK,
                          {QVariant::fromValue<void*>(instance.callback), descriptionPath, instance.id});
        targets << QVariantMap{{QStringLiteral("id"), instance.id},
                               {QStringLiteral("width"), instance.screen.width()},
                               {QStringLiteral("height"), instance.screen.height()}};
    }
    // No startedBy() here: an invalid answer becomes false, which is how a plugin without the
    // command counts as refusing.
    return m_plugin->operate(PLAY_RECORD_ON, {descriptionPath, targets}).toBool();
}

bool PluginClient::pauseRun(const QString& key) const
{
    return m_plugin && m_plugin->operate(PAUSE_RUN, {key}).toBool();
}

bool PluginClient::resumeRun(const QString& key) const
{
    return m_plugin && m_plugin->operate(RESUME_RUN, {key}).toBool();
}

bool PluginClient::stopRun(const QString& key) const
{
    return m_plugin && m_plugin->operate(STOP_RUN, {key}).toBool();
}

int PluginClient::stopAllRuns() const
{
    return m_plugin ? m_plugin->operate(STOP_ALL_RUNS, {}).toInt() : 0;
}

QVector<RunStatus> PluginClient::runs() const
{
    QVector<RunStatus> result;
    if (!m_plugin)
        return result;
    // Missing keys turn into empty strings, 0 or false, and an answer that is no list gives no
    // runs, so nothing here needs a check of its own.
    for (const QVariant& entry : m_plugin->operate(GET_RUNS, {}).toList()) {
        const QVariantMap map = entry.toMap();
        RunStatus run;
        run.kind = map.value(QStringLiteral("kind")).toString();
        run.key = map.value(QStringLiteral("key")).toString();
        run.packageName = map.value(QStringLiteral("package")).toString();
        run.paused = map.value(QStringLiteral("paused")).toBool();
        run.round = map.value(QStringLiteral("round")).toInt();
        run.rounds = map.value(QStringLiteral("rounds")).toInt();
        run.elapsedMs = map.value(QStringLiteral("elapsedMs")).toLongLong();
        result << run;
    }
    return result;
}

QWidget* PluginClient::bar(BarMode mode, const QString& key) const
{
    if (!m_plugin)
        return nullptr;
    const QVariant address = m_plugin->operate(GET_RECORDBAR, {int(mode), key});
    if (!address.isValid())
        return nullptr;
    // The bar's address comes as an unsigned number, unlike the void* variants sent to the plugin,
    // and goes through quintptr to become a pointer again.
    return reinterpret_cast<QWidget*>(quintptr(address.toULongLong()));
}

int PluginClient::runningType() const
{
    if (!m_plugin)
        return TYPE_NONE;
    const QVariant answer = m_plugin->operate(GET_RUNNING_TYPE, {});
    // Validity is tested because toInt() would make 0 of a missing answer, whatever number
    // TYPE_NONE has.
    return answer.isValid() ? answer.toInt() : int(TYPE_NONE);
}

bool PluginClient::runsForAnotherPackage(const QString& packageName) const
{
    return m_plugin && m_plugin->operate(RUNNING_FILTER, {packageName}).toBool();
}
