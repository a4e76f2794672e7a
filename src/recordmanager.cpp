#include "recordmanager.h"

#include "record/logging.h"
#include "record/Thread.h"
#include "record/precondition.h"
#include "runrecords.h"
#include "runtable.h"
#include "record/recordfiles.h"
#include "ui/recordbar.h"
#include "ui/recordview.h"

#include <QtCore/QDebug>

namespace {
const Qt::ConnectionType uniqueQueued = Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection);
}

namespace {
void interruptCapture(QThread* thread)
{
    // Wakes a capture waiting for its next write at once.
    static_cast<RecordThread*>(thread)->requestInterruption();
}
} // namespace

// Per package, its capture thread, its bar and whether it records are one record of m_records.
RecordManager::RecordManager(QObject* parent)
    : RunManager(QStringLiteral("record"), interruptCapture, parent)
{
}

bool RecordManager::record(const QString& packageName, int tarvikId, int width, int height, const QString& appName)
{
    if (m_records->isRunning(packageName)) {
        qCDebug(lcRecord) << "A work instance running already!";
        return false;
    }
    TARVIK_REFUSE_UNLESS(nullptr != m_recordView, "nullptr != m_recordView", false);
    RecordThread* thread = getThread(packageName);
    TARVIK_REFUSE_UNLESS(nullptr != thread, "nullptr != thread", false);

    RecordBar* bar = getRecordBar(packageName);
    // The bar stays above the host's window, whichever window happens to be active when it shows.
    if (QWidget* mainUI = m_recordView->mainUI()) {
        thread->setMainUI(mainUI);
        bar->setHostWindow(mainUI);
    }

    connect(thread, &QThread::started, bar, &RecordBar::startRecord, uniqueQueued);
    connect(thread, &RecordThread::sigFileWritten, m_recordView, &RecordView::slotFinishedRecord, uniqueQueued);
    // The end, pause and stop, the theme and the deletion of thread and bar, as for a replay.
    m_records->begin(packageName, m_recordView,
                     RunWiring<RecordThread, RecordManager>{this, &RecordManager::threadFinished,
                                                            &RecordManager::workPaused, &RecordThread::slotPauseRecord,
                                                            &RecordThread::slotStopRecord});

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
    RecordThread* thread = m_records->listedThread<RecordThread>(packageName);
    if (!thread) {
        qCDebug(lcRecordEvents) << "Sorry, You can't record right now until you are ready.";
        return;
    }
    thread->pollingEvent(type, code, value, eventType);
}

void RecordManager::stopRecord()
{
    RecordThread* thread = m_records->listedThread<RecordThread>(m_currentPackageName);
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
    return m_records->bar(packageName);
}

RecordThread* RecordManager::getThread(const QString& packageName)
{
    return m_records->thread<RecordThread>(packageName);
}

void RecordManager::setCurrentPackage(const QString& packageName)
{
    m_currentPackageName = packageName;
}

void RecordManager::threadFinished(const QString& packageName)
{
    qCDebug(lcRecord) << "Finished pakcage" << packageName;
    // The package is free for a new recording at once; the thread may still be writing the
    // description, so it stays ours until it has finished.
    // Other packages may still record: the state follows them, and a stop goes to one of them
    // rather than to the package that has just ended.
    settleEnd(packageName);
    if (!m_bIsRunning)
        m_currentPackageName.clear();
    else if (packageName == m_currentPackageName)
        m_currentPackageName = m_records->firstRunning();
}

void RecordManager::workPaused(bool enabled)
{
    m_bIsPaused = enabled;
}
