#include "playrecordmanager.h"

#include "record/logging.h"
#include "TarvikRecordPlugin_global.h"
#include "record/playrecordthread.h"
#include "record/confinedfile.h"
#include "record/precondition.h"
#include "runrecords.h"
#include "runtable.h"
#include "ui/recordbar.h"
#include "ui/recordview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

namespace {
const Qt::ConnectionType uniqueQueued = Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection);

void interruptReplay(QThread* thread)
{
    // Wakes a replay sleeping until its next step at once.
    static_cast<PlayRecordThread*>(thread)->requestInterruption();
}

} // namespace

// Per description path, its replay thread, its bar, whether it replays and the callbacks
// registered for its next replay are one record of m_records.
PlayRecordManager::PlayRecordManager(QObject* parent)
    : RunManager(QStringLiteral("replay"), interruptReplay, parent)
{
}

PlayRecordManager::~PlayRecordManager()
{
    // The list outlives us; it must not ask a manager that is gone.
    if (m_viewWidget)
        m_viewWidget->setRecordInUse(nullptr);
    // The runs end with the shared part.
}

bool PlayRecordManager::playRecord(const QString& fileName)
{
    if (m_records->isRunning(fileName)) {
        qCDebug(lcRecord) << "A work instance running already!";
        return false;
    }
    TARVIK_REFUSE_UNLESS(nullptr != m_viewWidget, "nullptr != m_viewWidget", false);
    // A replay without the host's callback would show its bar and report its start while nothing
    // reaches the instance; the host is told at once instead, as for any replay that cannot run.
    RunRecord* record = m_records->find(fileName);
    const PushEventCallback callback = record ? record->callback : nullptr;
    if (!callback) {
        qCDebug(lcRecord).noquote() << "No push callback registered for" << fileName;
        refusePlay(fileName);
        return false;
    }
    // The registration belongs to this run now; the next run needs one of its own.
    record->callback = nullptr;
    return startRun(fileName, [callback](PlayRecordThread* thread) { thread->registerCallback(callback); },
                    {m_tarvikId});
}

bool PlayRecordManager::startRun(const QString& fileName, const std::function<void(PlayRecordThread*)>& giveTargets,
                                 const QList<int>& instances)
{
    PlayRecordThread* thread = getThread(fileName);
    TARVIK_REFUSE_UNLESS(nullptr != thread, "nullptr != thread", false);
    giveTargets(thread);
    // The run's events name its first instance: the one in front for a replay from the list.
    thread->setTarvikId(instances.value(0, m_tarvikId));
    RecordBar* barWidget = getBarWidget(fileName);
    // The bar stays above the host's window, whichever window happens to be active when it shows.
    if (QWidget* mainUI = m_viewWidget->mainUI()) {
        thread->setMainUI(mainUI);
        barWidget->setHostWindow(mainUI);
    }

    connect(thread, &PlayRecordThread::roundComplete, barWidget, &RecordBar::slotRoundEvent, uniqueQueued);
    connect(thread, &PlayRecordThread::repeatTime, barWidget, &RecordBar::setRepeatTime, uniqueQueued);
    // The end, pause and stop, the theme and the deletion of thread and bar, as for a recording.
    m_records->begin(fileName, m_viewWidget,
                     RunWiring<PlayRecordThread, PlayRecordManager>{
                         this, &PlayRecordManager::slotThreadEnd, &PlayRecordManager::slotWorkPaused,
                         &PlayRecordThread::slotPausePaly, &PlayRecordThread::slotStopPlay});

    barWidget->setRecordMode(RecordBar::MODE_PLAY);
    // A description that is gone or unreadable still runs the thread: it fails its load at once
    // and reports the end like any replay, which releases this run's key, thread and bar. Only the
    // bar is not shown for it, and the host hears that the replay was refused.
    QJsonObject info;
    if (QFile::exists(fileName)) {
        info = getRecordInfo(fileName);
        if (!info.isEmpty()) {
            barWidget->setRepeatTime(info.value(keyRepeatTimes).toInt());
            barWidget->setManualStop(info.value(keyManualStops).toBool());
            barWidget->slotStartRecord(true);
        }
    } else {
        qCWarning(lcRecord).noquote() << "Precondition failed: file.exists ()" << fileName + RefusalContext::suffix();
    }

    if (!info.isEmpty()) {
        // Without a number of rounds (by hand, or a count below 1) the replay runs until stopped.
        const int repeatTimes = info.value(keyRepeatTimes).toInt();
        const bool endless = info.value(keyManualStops).toBool() || repeatTimes < 1;
        m_runs->add(fileName, info.value(keyPackageName).toString(), barWidget, endless ? 0 : repeatTimes);
        m_runs->setInstances(fileName, instances);
        connect(thread, &PlayRecordThread::roundComplete, m_runs,
                [this, fileName](int round) { m_runs->setRound(fileName, round); });
    }

    thread->setFileName(fileName);
    thread->start();
    m_bIsRunning = true;
    m_bIsPaused = false;
    m_curFileName = fileName;
    return !info.isEmpty();
}

void PlayRecordManager::registerCallback(PushEventCallback callback, const QString& fileName)
{
    TARVIK_REFUSE_UNLESS(nullptr != callback, "nullptr != callback");
    // Kept for the next replay of the record, which takes it when it starts: a registration made
    // while an earlier replay of it runs or ends belongs to the next one, not to the dying thread.
    m_records->all()[fileName].callback = callback;
}

void PlayRecordManager::refusePlay(const QString& fileName)
{
    refusePlay(fileName, m_tarvikId);
}

void PlayRecordManager::refusePlay(const QString& fileName, int tarvikId)
{
    QWidget* mainUI = m_viewWidget->mainUI();
    if (!mainUI)
        return;
    auto* event = new TarvikPluginEvent(QEvent::Type(STOP_PLAYRECORDING));
    if (QFile::exists(fileName))
        event->setPackageName(getRecordInfo(fileName).value(keyPackageName).toString());
    event->setTarvikId(tarvikId);
    QCoreApplication::postEvent(mainUI, event);
}

void PlayRecordManager::stopPlayRecord()
{
    PlayRecordThread* thread = m_records->listedThread<PlayRecordThread>(m_curFileName);
    TARVIK_REFUSE_UNLESS(nullptr != thread, "nullptr != thread");
    if (thread->isRunning()) {
        m_runs->markStopping(m_curFileName);
        thread->requestInterruption();
    }
}

void PlayRecordManager::applyRecordSettings(const QString& fileName)
{
    TARVIK_REFUSE_UNLESS(QFile::exists(fileName), "file.exists ()");
    // The settings panel rewrites the file: only a description of the record directory, and none
    // reached through a symbolic link.
    TARVIK_REFUSE_UNLESS(ConfinedFile::isRecordDescription(fileName), "description inside the record directory");
    TARVIK_REFUSE_UNLESS(nullptr != m_viewWidget, "nullptr != m_viewWidget");
    m_viewWidget->applySettings(fileName);
}

QJsonObject PlayRecordManager::getRecordInfo(const QString& fileName)
{
    TARVIK_REFUSE_UNLESS(nullptr != m_viewWidget, "nullptr != m_viewWidget", QJsonObject());
    const QJsonDocument jsonDoc = m_viewWidget->readJsonFromFile(fileName);
    TARVIK_REFUSE_UNLESS(QJsonDocument() != jsonDoc, "QJsonDocument() != jsonDoc", QJsonObject());
    return jsonDoc.object();
}

void PlayRecordManager::pushEvent(const QString& fileName, int type, int code, int value, int eventType)
{
    if (PlayRecordThread* thread = m_records->listedThread<PlayRecordThread>(fileName))
        thread->pushEvent(type, code, value, eventType);
}

PlayRecordThread* PlayRecordManager::getThread(const QString& fileName)
{
    return m_records->thread<PlayRecordThread>(fileName);
}

RecordBar* PlayRecordManager::getBarWidget(const QString& fileName)
{
    return m_records->bar(fileName);
}

void PlayRecordManager::setViewWidget(RecordView* widget)
{
    // Nothing is asked of the list held so far: it may be on its way out (its destroyed signal).
    m_viewWidget = widget;
    // A replay knows its record by the description path, and so do its bar, GET_RUNS and the
    // host: the list keeps a record's name while it plays.
    if (widget)
        widget->setRecordInUse([this](const QString& fileName) { return isReplaying(fileName); });
}

RecordView* PlayRecordManager::getViewWidget(const QString& fileName) const
{
    Q_UNUSED(fileName)
    return m_viewWidget;
}

void PlayRecordManager::setPackageName(const QString& packageName)
{
    m_currentPackageName = packageName;
}

void PlayRecordManager::setTarvikId(int tarvikId)
{
    m_tarvikId = tarvikId;
}

bool PlayRecordManager::isReplaying(const QString& fileName) const
{
    return m_records->isRunning(fileName);
}

void PlayRecordManager::setMaximumSize(const QSize& size)
{
    m_maximumSize = size;
}

QSize PlayRecordManager::getMaximumSize() const
{
    return m_maximumSize;
}

void PlayRecordManager::setMinimumSize(const QSize& size)
{
    m_minimumSize = size;
}

QSize PlayRecordManager::getMinimumSize() const
{
    return m_minimumSize;
}

void PlayRecordManager::slotThreadEnd(const QString& fileName)
{
    // The record is free for a new replay at once; the thread stays ours until it has finished.
    // The callbacks kept are registrations for a next replay: this one took its own at start.
    // Replays of other records may still run: the state follows them, and a stop goes to one of
    // them rather than to the record that has just ended.
    settleEnd(fileName);
    if (m_bIsRunning && fileName == m_curFileName)
        m_curFileName = m_records->firstRunning();
    m_currentPackageName.clear();
}

void PlayRecordManager::slotWorkPaused(bool enabled)
{
    m_bIsPaused = enabled;
}
