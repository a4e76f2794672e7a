/*
 * Measures how much processor time the process uses per second of wall time, by noting both clocks
 * in restart() and dividing their growth since then.
 */
#include "cpuclock.h"

#include <sys/resource.h>

double CpuClock::processCpuSeconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void CpuClock::restart()
{
    m_cpuStart = processCpuSeconds();
    m_wallStart = std::chrono::steady_clock::now();
}

double CpuClock::wallSeconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wallStart).count();
}

double CpuClock::cpuPerWallSecond() const
{
    const double wall = wallSeconds();
    // 3 CPU seconds over 2 wall seconds give 1.5; no elapsed time gives 0.
    return wall > 0 ? (processCpuSeconds() - m_cpuStart) / wall : 0;
}
