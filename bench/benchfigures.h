// What every benchmark prints and the few measurements they share.
//
// A figure is one line on standard output, "name: value unit", for example
//     replay.even.ours.own_p99: 912 us
// The name has no spaces; its last part (after the last ".") is the column of the report's
// table, the part before it the row, the rest the table: replay.even is one table with a row
// per scheduler. The value is a plain number; the unit is one word or empty. Any other line is
// commentary and the report leaves it out. tools/benchreport.py reads these lines.
#ifndef TARVIK_BENCHFIGURES_H
#define TARVIK_BENCHFIGURES_H

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

inline void figure(const char* name, double value, const char* unit)
{
    std::printf("%s: %.6g %s\n", name, value, unit);
    std::fflush(stdout);
}

inline void figure(const QString& name, double value, const char* unit)
{
    figure(name.toUtf8().constData(), value, unit);
}

inline double cpuSecondsOf(clockid_t clock)
{
    timespec ts;
    clock_gettime(clock, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU time of the calling thread.
inline double threadCpuSeconds()
{
    return cpuSecondsOf(CLOCK_THREAD_CPUTIME_ID);
}

inline double processCpuSeconds()
{
    return cpuSecondsOf(CLOCK_PROCESS_CPUTIME_ID);
}

// A field of /proc/self/status ("VmRSS", "VmHWM"), in its own unit (kB for memory); -1 if absent.
inline long statusField(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Nearest-rank percentile of sorted values, p in [0, 1].
inline double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const size_t rank = size_t(std::max(1.0, std::ceil(p * double(sorted.size()))));
    return sorted[std::min(rank, sorted.size()) - 1];
}

// Slope of log(value) over log(count): 1 is linear growth, 2 quadratic.
inline double growthExponent(const std::vector<double>& counts, const std::vector<double>& values)
{
    const size_t n = std::min(counts.size(), values.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    size_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        if (counts[i] <= 0 || values[i] <= 0)
            continue;
        const double x = std::log(counts[i]);
        const double y = std::log(values[i]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++used;
    }
    const double denominator = double(used) * sxx - sx * sx;
    if (used < 2 || denominator == 0)
        return 0;
    return (double(used) * sxy - sx * sy) / denominator;
}

#endif // TARVIK_BENCHFIGURES_H
