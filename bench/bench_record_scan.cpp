// The scan of the record directory that the record list runs on every app switch, engine only:
// one scan at 1,000 and 5,000 records (two files each, descriptions of about 400 bytes) when
// nothing of it has been read before, again with nothing changed, and again after one
// description was rewritten. Figures are medians of TARVIK_BENCH_ROUNDS scans (default 7), in ms.
#include "benchfigures.h"
#include "record/recordstore.h"
#include "recordfixture.h"

#if __has_include("record/recordsummarycache.h")
#include "record/recordsummarycache.h"
#define TARVIK_SCAN_HAS_CACHE 1
#endif

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

QString recordDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
}

// About 400 bytes, as a capture writes them with a display name.
QByteArray descriptionBytes(const QString& stepPath, int variant)
{
    const QJsonObject extra{{keyDisplayName,
                             QStringLiteral("Notes game, round %1 of the evening practice, left hand only, "
                                            "second attempt")
                                 .arg(variant % 10)},
                            {keyPackageName, QStringLiteral("com.example.notes.game")}};
    return QJsonDocument(captureDescription(stepPath, 200000, extra)).toJson(QJsonDocument::Compact);
}

QString fill(int count)
{
    QDir(recordDirectory()).removeRecursively();
    QDir().mkpath(recordDirectory());
    static const QVector<FixtureStep> steps = {{1, 30, 1, 0, 0}, {1, 30, 0, 100000, 0}};
    QString last;
    for (int i = 0; i < count; ++i) {
        const QString base = recordDirectory() + QStringLiteral("Notes操作录制(%1)").arg(i);
        exitUnlessWritten(writeBytes(base + ".record", encodeSteps(steps))
                              && writeBytes(base + ".config", descriptionBytes(base + ".record", 0)),
                          base);
        last = base;
    }
    return last;
}

void forgetEarlierScans()
{
#ifdef TARVIK_SCAN_HAS_CACHE
    RecordSummaryCache::instance().clear();
#endif
}

double scanMs(int expected)
{
    QElapsedTimer timer;
    timer.start();
    const int listed = RecordStore::scanRecordDirectory().size();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (listed != expected)
        std::fprintf(stderr, "listed %d records of %d\n", listed, expected);
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printCounts(const char* what)
{
#ifdef TARVIK_SCAN_HAS_CACHE
    const RecordSummaryCache::Counts counts = RecordSummaryCache::instance().lastScan();
    std::printf("  %s: %d descriptions reused, %d read\n", what, counts.reused, counts.read);
#else
    Q_UNUSED(what)
#endif
}

void measure(int count, int rounds)
{
    const QString changed = fill(count);
    // Records on disk are older than the few seconds a description must have stood unchanged
    // before a scan trusts what it read of it.
    QThread::msleep(3500);

    std::vector<double> cold, repeat, oneChanged;
    for (int i = 0; i < rounds; ++i) {
        forgetEarlierScans();
        cold.push_back(scanMs(count));
    }
    printCounts("cold");
    for (int i = 0; i < rounds; ++i)
        repeat.push_back(scanMs(count));
    printCounts("repeat");
    for (int i = 0; i < rounds; ++i) {
        exitUnlessWritten(writeBytes(changed + ".config", descriptionBytes(changed + ".record", i + 1)), changed);
        oneChanged.push_back(scanMs(count));
    }
    printCounts("one changed");

    const QString row = QStringLiteral("record_scan.r%1.").arg(count);
    figure(row + "cold", median(cold), "ms");
    figure(row + "repeat", median(repeat), "ms");
    figure(row + "one_changed", median(oneChanged), "ms");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A scan logs skipped descriptions; their cost is not what is measured.
    qInstallMessageHandler(quiet);
    const int rounds = qMax(1, qEnvironmentVariableIntValue("TARVIK_BENCH_ROUNDS") ?: 7);
    std::printf("record directory scan, median of %d scans each\n", rounds);
    for (int count : {1000, 5000})
        measure(count, rounds);
    QDir(recordDirectory()).removeRecursively();
    return 0;
}
