// Processor time of this process against wall time, for the report's CPU per wall second.
#ifndef TARVIK_HOST_CPUCLOCK_H
#define TARVIK_HOST_CPUCLOCK_H

#include <chrono>

class CpuClock
{
public:
    CpuClock() { restart(); }
    void restart();
    // CPU seconds (user and system, all threads) per wall second since restart().
    double cpuPerWallSecond() const;
    double wallSeconds() const;

private:
    static double processCpuSeconds();
    double m_cpuStart = 0;
    std::chrono::steady_clock::time_point m_wallStart;
};

#endif // TARVIK_HOST_CPUCLOCK_H
