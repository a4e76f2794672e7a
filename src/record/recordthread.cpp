#include "record/recordthread.h"

#include "interface.h"
#include "record/logging.h"
#include "record/precondition.h"
#include "record/recordfiles.h"
#include "record/stepfile.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>
#include <unistd.h>

constexpr quint64 RecordThread::longestStepTime;

constexpr int RecordThread::writeIntervalMs;
constexpr size_t RecordThread::writeAtQueued;

namespace {

// Steps written are synced to disk at least this often.
constexpr std::chrono::milliseconds syncInterval(1000);
// Other captures taking each free name first: give up after this many.
constexpr int createAttempts = 64;

bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

RecordThread::RecordThread()
    : QThread(nullptr)
{
}

RecordThread::~RecordThread()
{
    // Destroying a running QThread takes the process down; end the capture the normal way instead.
    if (isRunning()) {
        requestInterruption();
        wait();
    }
    // Pairs with the lock that ends run(): the members die after everything the capture did
    // with them, in an order our own lock states rather than Qt's thread bookkeeping alone.
    std::lock_guard<std::mutex> lock(m_mutex);
}

bool RecordThread::setFilePath(const QString& directory)
{
    if (!directory.endsWith(QLatin1Char('/'))) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_directory.clear();
        m_recordingPath.clear();
        m_pathChosenForNextCapture = false;
    }
    TARVIK_REFUSE_UNLESS(directory.endsWith(QLatin1Char('/')), "directory.endsWith (\"/\")", false);
    QDir().mkpath(directory);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_directory = directory;
    choosePath(directory);
    m_pathChosenForNextCapture = true;
    return true;
}

void RecordThread::choosePath(const QString& directory)
{
    // An app's display name may hold a "/" ("AC/DC Radio"): as it is, the capture could not create
    // its file and would be lost, or would write outside the directory.
    // A long app name is shortened so that every file of the pair, numbered and while it is
    // written, has a name the file system takes; the description keeps the whole name.
    const QString baseName = RecordFiles::fittingBaseName(RecordFiles::plainFileName(m_applicationName),
                                                          tr("操作录制"));
    QString path = directory + baseName + QStringLiteral(".record");
    // The description beside the step file must be free as well, or writing it would replace
    // another record's description.
    if (isTaken(path) || isTaken(RecordFiles::descriptionOf(path))) {
        RecordFiles::ensureRecordDirectory();
        path = RecordFiles::freeStepFileName(RecordFiles::recordDirectory(), baseName);
    }
    m_recordingPath = path;
}

void RecordThread::start(Priority priority)
{
    if (isRunning())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        prepareCaptureLocked();
    }
    QThread::start(priority);
}

void RecordThread::prepareCaptureLocked()
{
    m_recordSteps.clear();
    m_pauseTime = 0;
    m_pauseStarTime = 0;
    m_pauseRecord = false;
    m_stopRequested = false;
    m_countTimer.start();
    m_startTime = clockMicroseconds();
    m_startDate = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_threadRunning = true;
}

void RecordThread::setPackageName(const QString& packageName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pacakgeName = packageName;
}

void RecordThread::setAppName(const QString& appName)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_applicationName = appName;
}

void RecordThread::setTarvikId(int tarvikId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tarvikId = tarvikId;
}

void RecordThread::setResolution(int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resolution = qMakePair(width, height);
}

void RecordThread::setMainUI(QWidget* mainUI)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mainUI.setWindow(mainUI);
}

void RecordThread::setClockForTesting(std::function<qint64()> nowMilliseconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_testClock = std::move(nowMilliseconds);
}

QString RecordThread::recordingPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recordingPath;
}

QString RecordThread::findBestMatchName(const QString& name, const QString& suffix)
{
    return RecordFiles::freeName(RecordFiles::recordDirectory(), name, suffix);
}

qint64 RecordThread::clockMicroseconds() const
{
    const qint64 milliseconds = m_testClock ? m_testClock() : m_countTimer.elapsed();
    return milliseconds * timeRate;
}

quint64 RecordThread::activeTimeLocked(qint64 now) const
{
    // While paused the capture's time stands still at the start of the pause.
    const qint64 until = m_pauseRecord ? m_pauseStarTime : now;
    const qint64 active = until - m_startTime - m_pauseTime;
    return active < 0 ? 0 : quint64(active);
}

void RecordThread::pollingEvent(int type, int code, int value, int eventType)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_threadRunning && !m_pauseRecord) {
            const qint64 now = clockMicroseconds();
            if (activeTimeLocked(now) <= longestStepTime) {
                _STEP_INPUT_EVENT step;
                step.type = uint16_t(type);
                step.code = uint16_t(code);
                step.value = uint32_t(value);
                step.stepId = uint32_t(now) - uint32_t(m_startTime) - uint32_t(m_pauseTime);
                step.eventType = uint32_t(eventType);
                m_recordSteps.push_back(step);
                // The capture thread wakes by time; only a long queue is worth waking it for.
                if (m_recordSteps.size() == writeAtQueued)
                    m_wakeUp.notify_one();
                return;
            }
        }
    }
    qCDebug(lcRecordEvents, "Sorry, You can't record right now until you are ready.");
}

void RecordThread::pauseRecord(bool pause)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool wasPaused = m_pauseRecord;
        m_pauseRecord = pause;
        if (m_threadRunning) {
            if (pause) {
                m_pauseStarTime = clockMicroseconds();
            } else if (wasPaused) {
                // A resume without a pause has nothing to account: adding it would push later
                // step times below earlier ones.
                m_pauseTime += clockMicroseconds() - m_pauseStarTime;
            }
        }
    }
    m_wakeUp.notify_all();
}

void RecordThread::slotPauseRecord(bool pause)
{
    pauseRecord(pause);
}

void RecordThread::stopRecord()
{
    requestInterruption();
}

void RecordThread::slotStopRecord()
{
    stopRecord();
}

void RecordThread::requestInterruption()
{
    m_stopRequested = true;
    QThread::requestInterruption();
    // Taking the lock orders the flag before the waiting loop's next test of it.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
    }
    m_wakeUp.notify_all();
}

void RecordThread::postToMainUI(int eventType, bool withPackage, bool withTarvikId) const
{
    if (!m_mainUI.hasWindow())
        return;
    auto* event = new TarvikPluginEvent(QEvent::Type(eventType));
    if (withPackage)
        event->setPackageName(m_pacakgeName);
    if (withTarvikId)
        event->setTarvikId(m_tarvikId);
    m_mainUI.post(event);
}

void RecordThread::reportEmpty()
{
    // The package is released first, so a host that starts the next recording on EMPTY_RECORD
    // is not refused as still running.
    emit sigThreadEnd(m_pacakgeName);
    postToMainUI(EMPTY_RECORD, true, false);
}

QJsonObject RecordThread::startFacts() const
{
    QJsonObject facts;
    facts.insert(keyPackageName, m_pacakgeName);
    facts.insert(keyName, m_applicationName);
    facts.insert(keyTarvikId, m_tarvikId);
    facts.insert(keyWidth, m_resolution.first);
    facts.insert(keyHeight, m_resolution.second);
    facts.insert(keyDataTime, m_startDate);
    return facts;
}

bool RecordThread::createStepFile(QString* path)
{
    for (int attempt = 0; attempt < createAttempts; ++attempt) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A capture never reuses the path of an earlier one on this thread, nor a path taken since.
            const bool pathTaken = isTaken(m_recordingPath) || isTaken(RecordFiles::descriptionOf(m_recordingPath));
            if ((!m_pathChosenForNextCapture || pathTaken || attempt > 0) && !m_directory.isEmpty())
                choosePath(m_directory);
            m_pathChosenForNextCapture = false;
            *path = m_recordingPath;
        }
        if (path->isEmpty())
            return false;
        // The directory may have gone since setFilePath (the user cleared it): made again, the
        // capture is not lost. Something else in its place stays as it is, and the create fails.
        QDir().mkpath(QFileInfo(*path).absolutePath());
        // Create-only: another capture that took the name since the search makes us take the next.
        switch (m_stepFile.create(*path)) {
        case StepFileWriter::Created::Yes:
            return true;
        case StepFileWriter::Created::Failed:
            return false;
        case StepFileWriter::Created::Taken:
            break;
        }
    }
    return false;
}

void RecordThread::run()
{
    // The last thing run() does is take the lock once more, so an owner that takes it after
    // wait() or QThread::finished sees every member access of the capture. Qt orders those too,
    // but through its own futex-based QMutex, which ThreadSanitizer cannot see.
    struct EndOfRun {
        std::mutex& mutex;
        ~EndOfRun() { std::lock_guard<std::mutex> lock(mutex); }
    } endOfRun{m_mutex};

    {
        // Started through a plain QThread pointer, which skips start() above: set up here, as
        // nothing can have been given to this capture yet.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_threadRunning)
            prepareCaptureLocked();
    }
    QString path;
    if (!createStepFile(&path)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_threadRunning = false;
            m_recordSteps.clear();
        }
        qCDebug(lcRecord, "File not exists!");
        reportEmpty();
        return;
    }
    if (!m_sidecar.create(path, startFacts()))
        qCDebug(lcRecord).noquote() << "Capture runs without recovery, its note cannot be written beside" << path;
    // Events are taken since start(); a host that starts feeding on this loses none either way.
    postToMainUI(START_WORKING, false, false);

    std::unique_lock<std::mutex> lock(m_mutex);
    captureLoop(lock);
    // Stop accepting first, then take what is queued: every accepted event ends up in the record.
    const quint64 duration = std::min(activeTimeLocked(clockMicroseconds()), quint64(longestStepTime));
    m_threadRunning = false;
    std::vector<_STEP_INPUT_EVENT> rest;
    rest.swap(m_recordSteps);
    m_countTimer.invalidate();
    lock.unlock();
    if (!rest.empty() && !m_stepFile.append(StepFile::encode(rest), StepFile::stepSize))
        qCDebug(lcRecord, "File write failed when save record");
    // No sync here: it would make the stop wait for the disk, and the steps are in the kernel; the
    // description is written through the same cache right after.
    finishCapture(path, duration);
}

void RecordThread::captureLoop(std::unique_lock<std::mutex>& lock)
{
    std::vector<_STEP_INPUT_EVENT> batch;
    const auto interval = std::chrono::milliseconds(writeIntervalMs);
    auto stopping = [this] { return m_stopRequested || isInterruptionRequested(); };
    while (!stopping()) {
        // Wakes by time for its writes; a stop, a pause or a long queue wakes it at once. An
        // interruption through a plain QThread pointer cannot notify and is seen at the next write.
        m_wakeUp.wait_for(lock, interval,
                          [&] { return stopping() || m_pauseRecord || m_recordSteps.size() >= writeAtQueued; });
        if (activeTimeLocked(clockMicroseconds()) > longestStepTime) {
            qCDebug(lcRecord, "Record reached the longest time a step file can hold, capture ended");
            return;
        }
        if (!m_recordSteps.empty()) {
            batch.swap(m_recordSteps);
            lock.unlock();
            const bool written = m_stepFile.append(StepFile::encode(batch), StepFile::stepSize);
            batch.clear();
            if (!written) {
                // A full disk: the capture ends and keeps what reached the file.
                qCDebug(lcRecord, "File write failed when save record");
                lock.lock();
                return;
            }
            m_stepFile.syncIfDue(syncInterval);
            lock.lock();
        } else if (m_pauseRecord) {
            lock.unlock();
            m_stepFile.syncIfDue(std::chrono::milliseconds(0));
            lock.lock();
            // Nothing more comes while paused: sleep until the pause or the capture ends.
            m_wakeUp.wait_for(lock, interval, [&] { return stopping() || !m_pauseRecord; });
        } else {
            lock.unlock();
            m_stepFile.syncIfDue(syncInterval);
            lock.lock();
        }
    }
}

// The step file must be at its path when the description names it: a directory removed under
// the capture took it along, and what the capture wrote is put back from the open file.
bool RecordThread::keepStepFileAt(const QString& path)
{
    if (m_stepFile.isStillAt(path))
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return m_stepFile.copyTo(path);
}

// A second name for the step file that never replaces a file; a copy where the file system has no
// hard links.
void RecordThread::finishCapture(const QString& path, quint64 durationUs)
{
    const qint64 wholeSteps = m_stepFile.size() / StepFile::stepSize;
    if (wholeSteps == 0 || !keepStepFileAt(path)) {
        if (m_stepFile.isStillAt(path))
            QFile::remove(path);
        m_stepFile.close();
        m_sidecar.remove();
        reportEmpty();
        return;
    }
    m_stepFile.close();
    emit sigThreadEnd(m_pacakgeName);

    QJsonObject description;
    description.insert(keyFileName, path);
    description.insert(keyWidth, m_resolution.first);
    description.insert(keyHeight, m_resolution.second);
    description.insert(keyDataTime, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    description.insert(keyHours, 0);
    description.insert(keyMinute, 0);
    description.insert(keySecond, 1);
    description.insert(keyRepeatTimes, 1);
    description.insert(keyManualStops, false);
    description.insert(keyPackageName, m_pacakgeName);
    description.insert(keyTarvikId, m_tarvikId);
    description.insert(keyName, m_applicationName);
    description.insert(keyDuration, int(int32_t(uint32_t(durationUs))));

    // The description's name was free when the capture began, but another record may have taken
    // it since (a pair of the same name imported meanwhile): writing would replace that record.
    // The steps take a second name of a free pair instead; the first goes once the record is whole.
    // Something else in the way (a directory) is no record: the write below fails on it.
    QString stepPath = path;
    const QFileInfo taken(RecordFiles::descriptionOf(path));
    if (taken.isFile() || taken.isSymLink()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            choosePath(QFileInfo(path).absolutePath() + QLatin1Char('/'));
            stepPath = m_recordingPath;
        }
        if (!RecordFiles::linkOrCopy(path, stepPath)) {
            qCDebug(lcRecord).noquote() << "Capture kept for the next scan, its description name is taken:" << path;
            m_sidecar.release();
            postToMainUI(STOP_RECORDING, true, true);
            return;
        }
        description.insert(keyFileName, stepPath);
    }

    const QString descriptionPath = RecordFiles::descriptionOf(stepPath);
    // Create-only: a description that took the name since the check above is never replaced.
    if (!RecordFiles::writeNewFileAtomically(descriptionPath,
                                             QJsonDocument(description).toJson(QJsonDocument::Compact))) {
        qCDebug(lcRecord, "File open failed when save record");
        // Only the name the steps had from the start stays.
        if (stepPath != path)
            QFile::remove(stepPath);
        if (m_sidecar.isActive()) {
            // The steps are on disk with their sidecar: the next scan makes the record of them.
            m_sidecar.release();
            postToMainUI(STOP_RECORDING, true, true);
            return;
        }
        QFile::remove(path);
        postToMainUI(EMPTY_RECORD, true, false);
        return;
    }
    m_sidecar.remove();
    if (stepPath != path)
        QFile::remove(path);
    postToMainUI(STOP_RECORDING, true, true);
    emit sigFileWritten(descriptionPath);
}
