#include "recordmanager.h"

#include "record/logging.h"
#include "record/Thread.h"
#include "record/precondition.h"
#include "runentity.h"
#include "runtable.h"
#include "record/recordfiles.h"
#include "ui/recordbar.h"
#include "ui/recordview.h"

#include <QtCore/QDebug>

#include <atomic>
#include <memory>

namespace {
const Qt::ConnectionType uniqueQueued = Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection);
}

RecordManager::RecordManager(QObject* parent)
    : QObject(parent)
    , m_runs(new RunTable(QStringLiteral("record"), this))
{
}

RecordManager::~RecordManager()
{
    for (RecordBar* bar : qAsConst(m_barMap))
        bar->deleteLater();
    m_barMap.clear();
    endAllRuns();
    // The threads are finished now; deleting them here (instead of leaving it to their queued
    // deleteLater) keeps them from outliving us when no event loop runs any more. Deleting a
    // QObject also drops the events still posted to it.
    for (RecordThread* thread : qAsConst(m_threadMap))
        delete thread;
    m_threadMap.clear();
    for (const QPointer<RecordThread>& thread : qAsConst(m_endingThreads))
        delete thread.data();
    m_endingThreads.clear();
}

void RecordManager::endAllRuns()
{
    QList<RecordThread*> threads = m_threadMap.values();
    for (const QPointer<RecordThread>& thread : qAsConst(m_endingThreads)) {
        if (thread)
            threads << thread.data();
    }
    // All are asked first, so that they write their records side by side.
    for (RecordThread* thread : qAsConst(threads))
        thread->requestInterruption();
    for (RecordThread* thread : qAsConst(threads)) {
        thread->quit();
        thread->wait();
    }
}

void RecordManager::forgetFinishedThread()
{
    auto* thread = static_cast<RecordThread*>(sender());
    m_endingThreads.removeAll(thread);
    m_endingThreads.removeAll(nullptr);
}

bool RecordManager::record(const QString& packageName, int tarvikId, int width, int height, const QString& appName)
{
    if (m_packageRunningMap.value(packageName)) {
        qCDebug(lcRecord) << "A work instance running already!";
        return false;
    }
    TARVIK_REFUSE_UNLESS(nullptr != m_recordView, "nullptr != m_recordView", false);
    RecordThread* thread = getThread(packageName);
    TARVIK_REFUSE_UNLESS(nullptr != thread, "nullptr != thread", false);
    m_packageRunningMap[packageName] = true;

    if (QWidget* mainUI = m_recordView->mainUI())
        thread->setMainUI(mainUI);
    RecordBar* bar = getRecordBar(packageName);

    connect(thread, &QThread::started, bar, &RecordBar::startRecord, uniqueQueued);
    connect(thread, &QThread::finished, bar, &RecordBar::stopRecord, uniqueQueued);
    connect(thread, &RecordThread::sigThreadEnd, this, &RecordManager::threadFinished, uniqueQueued);
    connect(thread, &RecordThread::sigFileWritten, m_recordView, &RecordView::slotFinishedRecord, uniqueQueued);
    connect(thread, &QThread::finished, this, &RecordManager::forgetFinishedThread, uniqueQueued);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater, uniqueQueued);
    connect(thread, &QThread::finished, bar, &QObject::deleteLater, uniqueQueued);
    connect(bar, &RecordBar::sigPauseRecord, thread, &RecordThread::slotPauseRecord, uniqueQueued);
    connect(bar, &RecordBar::sigPauseRecord, this, &RecordManager::workPaused, uniqueQueued);
    connect(bar, &RecordBar::sigStopRecord, thread, &RecordThread::slotStopRecord, uniqueQueued);
    connect(m_recordView, &RecordView::sigThemeChanged, bar, [bar](int themeId) { bar->setThemeId(themeId); },
            Qt::DirectConnection);
    // Direct, in the capture thread: it is set before any of the end's queued calls can run.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_captureEnded.insert(packageName, ended);
    connect(thread, &RecordThread::sigThreadEnd, thread, [ended]() { ended->store(true); }, Qt::DirectConnection);

    bar->setRecordMode(RecordBar::MODE_RECORD);

    thread->setResolution(width, height);
    thread->setPackageName(packageName);
    thread->setAppName(appName);
    thread->setTarvikId(tarvikId);
    thread->setFilePath(RecordFiles::recordDirectory());
    thread->start();
    m_bIsRunning = true;
    // Every bar starts unpaused; a flag left over from a run stopped while paused would make the
    // new recording report itself paused.
    m_bIsPaused = false;
    m_runs->add(packageName, packageName, bar, 0);
    return true;
}

void RecordManager::pollingEvent(const QString& packageName, int type, int code, int value, int eventType)
{
    // An event for a package that is not recording must not leave an idle thread behind.
    RecordThread* thread = m_threadMap.value(packageName);
    if (!thread) {
        qCDebug(lcRecordEvents) << "Sorry, You can't record right now until you are ready.";
        return;
    }
    thread->pollingEvent(type, code, value, eventType);
}

void RecordManager::stopRecord()
{
    RecordThread* thread = m_threadMap.value(m_currentPackageName);
    TARVIK_REFUSE_UNLESS(nullptr != thread, "nullptr != thread");
    m_bIsRunning = false;
    if (thread->isRunning()) {
        m_runs->markStopping(m_currentPackageName);
        thread->requestInterruption();
    }
}

void RecordManager::import()
{
    qCDebug(lcRecord) << "Hello import";
    TARVIK_REFUSE_UNLESS(nullptr != m_recordView, "nullptr != m_recordView");
    m_recordView->slotImportRecord();
}

void RecordManager::deleteRecord(const QString& fileName)
{
    TARVIK_REFUSE_UNLESS(nullptr != m_recordView, "nullptr != m_recordView");
    m_recordView->slotDeleteRecord(fileName);
}

void RecordManager::setRecordView(RecordView* view)
{
    m_recordView = view;
}

RecordBar* RecordManager::getRecordBar(const QString& packageName)
{
    // The listed bar of a capture that has ended is deleted with its thread; it is let go here so
    // that the host never holds it, and the next recording of the package gets the new one.
    const std::shared_ptr<std::atomic<bool>> ended = m_captureEnded.value(packageName);
    if (ended && ended->load()) {
        m_captureEnded.remove(packageName);
        m_barMap.remove(packageName);
    }
    return runEntity(m_barMap, packageName);
}

RecordThread* RecordManager::getThread(const QString& packageName)
{
    return runEntity(m_threadMap, packageName);
}

QString RecordManager::currentPackage() const
{
    return m_currentPackageName;
}

void RecordManager::setCurrentPackage(const QString& packageName)
{
    m_currentPackageName = packageName;
}

bool RecordManager::isRunning() const
{
    return m_bIsRunning;
}

bool RecordManager::isPaused() const
{
    return m_bIsPaused;
}

RunTable* RecordManager::runs() const
{
    return m_runs;
}

void RecordManager::threadFinished(const QString& packageName)
{
    qCDebug(lcRecord) << "Finished pakcage" << packageName;
    // The package is free for a new recording at once; the thread may still be writing the
    // description, so it stays ours until it has finished.
    if (RecordThread* thread = m_threadMap.take(packageName))
        m_endingThreads << thread;
    // Only the bar this capture showed goes; one handed out after its end is the next one's.
    if (m_captureEnded.remove(packageName) > 0)
        m_barMap.remove(packageName);
    m_packageRunningMap[packageName] = false;
    m_runs->remove(packageName);
    // Other packages may still record: the state follows them, and a stop goes to one of them
    // rather than to the package that has just ended.
    m_bIsRunning = m_packageRunningMap.values().contains(true);
    m_bIsPaused = m_bIsRunning && m_runs->anyPaused();
    if (!m_bIsRunning)
        m_currentPackageName.clear();
    else if (packageName == m_currentPackageName)
        m_currentPackageName = m_packageRunningMap.key(true);
}

void RecordManager::workPaused(bool enabled)
{
    m_bIsPaused = enabled;
}
