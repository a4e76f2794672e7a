// One replay into several instances: the per-instance callbacks and the checks of the target list.
#include "playrecordmanager.h"

#include "record/playrecordthread.h"
#include "record/logging.h"
#include "record/precondition.h"
#include "record/replaytarget.h"
#include "runrecords.h"

#include <QtCore/QSet>
#include <QtCore/QVariantMap>

#include <vector>

namespace {

// A target as the host listed it; the reason it cannot be played, or empty.
QString readTarget(const QVariant& entry, ReplayTarget* target)
{
    if (entry.type() != QVariant::Map && entry.type() != QVariant::Hash)
        return QStringLiteral("a target that is no map");
    const QVariantMap map = entry.toMap();
    bool ok = false;
    target->id = map.value(QStringLiteral("id")).toInt(&ok);
    if (!map.contains(QStringLiteral("id")) || !ok)
        return QStringLiteral("a target without an id");
    const bool hasWidth = map.contains(QStringLiteral("width"));
    const bool hasHeight = map.contains(QStringLiteral("height"));
    if (hasWidth != hasHeight)
        return QStringLiteral("target %1 has a width or a height alone").arg(target->id);
    if (!hasWidth)
        return QString();
    bool widthOk = false;
    bool heightOk = false;
    target->width = map.value(QStringLiteral("width")).toInt(&widthOk);
    target->height = map.value(QStringLiteral("height")).toInt(&heightOk);
    if (!widthOk || !heightOk || target->width <= 0 || target->height <= 0)
        return QStringLiteral("target %1 has a size of 0 or less").arg(target->id);
    return QString();
}

} // namespace

void PlayRecordManager::registerInstanceCallback(PushEventCallback callback, const QString& fileName, int tarvikId)
{
    TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback");
    // As for one callback: kept for the next replay of the record that targets this instance.
    m_records->all()[fileName].instanceCallbacks[tarvikId] = callback;
}

bool PlayRecordManager::playRecordOn(const QString& fileName, const QVariantList& targetList)
{
    // As PLAY_RECORD: a second replay of the record is refused without an end report, which the
    // host would take for the end of the replay that runs.
    if (m_records->isRunning(fileName)) {
        qCDebug(lcRecord) << "A work instance running already!";
        return false;
    }
    TARVIK_REFUSE_UNLESS(nullptr != m_viewWidget, "nullptr != m_viewWidget", false);

    std::vector<ReplayTarget> targets;
    QList<int> instances;
    QString fault = targetList.isEmpty() ? QStringLiteral("no targets") : QString();
    RunRecord* record = m_records->find(fileName);
    const QMap<int, PushEventCallback> registered = record ? record->instanceCallbacks : QMap<int, PushEventCallback>();
    for (const QVariant& entry : targetList) {
        if (!fault.isEmpty())
            break;
        ReplayTarget target;
        fault = readTarget(entry, &target);
        if (!fault.isEmpty())
            break;
        if (instances.contains(target.id))
            fault = QStringLiteral("instance %1 listed twice").arg(target.id);
        else if (!registered.value(target.id))
            fault = QStringLiteral("no push callback registered for instance %1").arg(target.id);
        target.callback = registered.value(target.id);
        instances << target.id;
        targets.push_back(target);
    }
    if (!fault.isEmpty()) {
        qCDebug(lcRecord).noquote() << "Play record on instances refused:" << fault << fileName;
        refusePlay(fileName, instances.value(0, m_tarvikId));
        return false;
    }

    // The registrations of the listed instances belong to this run; the others wait for theirs.
    for (int id : qAsConst(instances))
        record->instanceCallbacks.remove(id);
    return startRun(
        fileName, [&targets](PlayRecordThread* thread) { thread->setTargets(targets); }, instances);
}
