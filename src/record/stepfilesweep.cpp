/*
 * Removes step files that no description names any more, once that has held over repeated looks.
 * doubt() notes a suspect path with its time, and look() later clears, keeps or removes each noted
 * path. The notes are shared under one mutex.
 */
#include "record/stepfilesweep.h"

#include "record/logging.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

namespace {

// Wall-clock time, because look() compares it with listedAtNs, which must come from the same
// clock.
qint64 realTimeNs()
{
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Only a plain file goes; a name that became a link or a directory is nobody's step file.
bool removePlainFile(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat status;
    return ::lstat(encoded.constData(), &status) == 0 && S_ISREG(status.st_mode) && ::unlink(encoded.constData()) == 0;
}

} // namespace

// instance() is defined with the rest of the process-wide state (record/processstate.cpp).

void StepFileSweep::doubt(const QString& stepFile)
{
    // Doubting a path again restarts its wait and its count of looks.
    std::lock_guard<std::mutex> lock(m_mutex);
    Doubt& doubt = m_doubts[stepFile];
    doubt.sinceNs = realTimeNs();
    doubt.unnamedLooks = 0;
}

bool StepFileSweep::hasDoubts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_doubts.isEmpty();
}

QStringList StepFileSweep::doubted() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_doubts.keys();
}

QStringList StepFileSweep::look(qint64 listedAtNs, qint64 directoryChangedNs,
                                const std::function<bool(const QString&)>& isNamed,
                                const std::function<bool(const QString&)>& isListed)
{
    QStringList removed;
    const qint64 settleNs = m_settleNs;
    // The lock is held while isNamed and isListed run, so neither may call back into this object.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_doubts.begin(); it != m_doubts.end();) {
        const QString& stepFile = it.key();
        if (isNamed(stepFile) || !isListed(stepFile)) {
            it = m_doubts.erase(it);
            continue;
        }
        // With a settle time of 2 s, a look listed at 10 s counts only if both the directory's
        // last change and the doubt lie before 8 s. A change time of 0 never counts.
        const bool settled = directoryChangedNs > 0 && directoryChangedNs < listedAtNs - settleNs
            && it->sinceNs < listedAtNs - settleNs;
        if (settled)
            ++it->unnamedLooks;
        // An unsettled look neither raises nor resets the count; removal needs two settled ones.
        if (it->unnamedLooks < 2) {
            ++it;
            continue;
        }
        if (removePlainFile(stepFile)) {
            qCDebug(lcRecord).noquote() << "Step file removed, no description names it any more:" << stepFile;
            removed << stepFile;
        }
        // The doubt goes even if the removal failed, so the file is tried again only after a new
        // doubt() call.
        it = m_doubts.erase(it);
    }
    return removed;
}

void StepFileSweep::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_doubts.clear();
}
