#include "runrecords.h"

#include "ui/recordbar.h"
#include "ui/recordview.h"

namespace {
const Qt::ConnectionType uniqueQueued = Qt::ConnectionType(Qt::UniqueConnection | Qt::QueuedConnection);
}

RunRecords::RunRecords(void (*interrupt)(QThread*), QObject* parent)
    : QObject(parent)
    , m_interrupt(interrupt)
{
}

RecordBar* RunRecords::bar(const QString& key)
{
    RunRecord& record = m_records[key];
    // The listed bar of a run that has ended is deleted with its thread; it is let go here so
    // that the host never holds it, and the next run of the key gets the new one.
    if (record.ended && record.ended->load()) {
        record.ended.reset();
        record.bar = nullptr;
    }
    if (!record.bar)
        record.bar = new RecordBar;
    RecordBar* entity = record.bar;
    TARVIK_REFUSE_UNLESS(nullptr != entity, "nullptr != entity", nullptr);
    return entity;
}

std::shared_ptr<std::atomic<bool>> RunRecords::wire(const QString& key, RecordView* view)
{
    RunRecord& record = m_records[key];
    record.running = true;
    QThread* thread = record.thread;
    RecordBar* bar = record.bar;
    connect(thread, &QThread::finished, bar, &RecordBar::stopRecord, uniqueQueued);
    connect(
        thread, &QThread::finished, this,
        [this, thread]() {
            m_endingThreads.removeAll(thread);
            m_endingThreads.removeAll(nullptr);
        },
        Qt::QueuedConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater, uniqueQueued);
    connect(thread, &QThread::finished, bar, &QObject::deleteLater, uniqueQueued);
    connect(
        view, &RecordView::sigThemeChanged, bar, [bar](int themeId) { bar->setThemeId(themeId); },
        Qt::DirectConnection);
    record.ended = std::make_shared<std::atomic<bool>>(false);
    return record.ended;
}

void RunRecords::end(const QString& key)
{
    auto it = m_records.find(key);
    if (it == m_records.end())
        return;
    RunRecord& record = it.value();
    // The key is free for a new run at once; the thread may still be writing or pushing, so it
    // stays ours until it has finished.
    if (record.thread)
        m_endingThreads << record.thread;
    record.thread = nullptr;
    // Only the bar this run showed goes; one handed out after its end is the next run's.
    if (record.ended) {
        record.ended.reset();
        record.bar = nullptr;
    }
    record.running = false;
    record.shown.reset();
    if (!record.bar && !record.callback && record.instanceCallbacks.isEmpty())
        m_records.erase(it);
}

bool RunRecords::isRunning(const QString& key) const
{
    auto it = m_records.constFind(key);
    return it != m_records.cend() && it->running;
}

bool RunRecords::anyRunning() const
{
    return !firstRunning().isEmpty();
}

QString RunRecords::firstRunning() const
{
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (it->running)
            return it.key();
    }
    return QString();
}

RunRecord* RunRecords::find(const QString& key)
{
    auto it = m_records.find(key);
    return it == m_records.end() ? nullptr : &it.value();
}

const QMap<QString, RunRecord>& RunRecords::all() const
{
    return m_records;
}

QMap<QString, RunRecord>& RunRecords::all()
{
    return m_records;
}

QList<QThread*> RunRecords::liveThreads() const
{
    QList<QThread*> threads;
    for (const RunRecord& record : m_records) {
        if (record.thread)
            threads << record.thread;
    }
    for (const QPointer<QThread>& thread : m_endingThreads) {
        if (thread)
            threads << thread.data();
    }
    return threads;
}

void RunRecords::endAllRuns()
{
    const QList<QThread*> threads = liveThreads();
    for (QThread* thread : threads)
        m_interrupt(thread);
    for (QThread* thread : threads) {
        thread->quit();
        thread->wait();
    }
}

void RunRecords::release()
{
    endAllRuns();
    for (RunRecord& record : m_records) {
        delete record.thread;
        record.thread = nullptr;
        if (record.bar)
            record.bar->deleteLater();
        record.bar = nullptr;
    }
    m_records.clear();
    for (const QPointer<QThread>& thread : qAsConst(m_endingThreads))
        delete thread.data();
    m_endingThreads.clear();
}
