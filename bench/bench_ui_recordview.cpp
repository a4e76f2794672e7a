// How the record list grows with the number of stored records: the time to build the view over
// 100, 1,000 and 5,000 records, and the time of a refresh() that finds nothing new.
//
// Targets: building grows linearly (5,000 records take at most 6 times as long as 1,000), and a
// refresh() that adds nothing over 1,000 records costs at most a tenth of building the view with
// them, since a listed record is recognised by its key alone.
#include "recordfixture.h"

#include "ui/recordview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const int rounds = 3;

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

QString recordDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
}

void fillRecordDirectory(int count)
{
    QDir(recordDirectory()).removeRecursively();
    QDir().mkpath(recordDirectory());
    const QVector<FixtureStep> steps = {{1, 30, 1, 0, 0}, {1, 30, 0, 100000, 0}};
    for (int i = 0; i < count; ++i)
        writeRecordPair(recordDirectory(), QStringLiteral("Notes操作录制(%1)").arg(i), steps, 200000);
}

struct Figures {
    double buildMs = 0;
    double firstRefreshMs = 0;
    double refreshMs = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

Figures measure(int count)
{
    fillRecordDirectory(count);
    std::vector<double> builds;
    std::vector<double> firstRefreshes;
    std::vector<double> refreshes;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        auto* view = new RecordView;
        builds.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        view->refresh();
        firstRefreshes.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        view->refresh();
        refreshes.push_back(timer.nsecsElapsed() / 1e6);

        delete view;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return {median(builds), median(firstRefreshes), median(refreshes)};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The list writes diagnostics; their cost is not what is measured.
    qInstallMessageHandler(quiet);

    std::printf("record list, median of %d rounds each\n", rounds);
    const int counts[] = {100, 1000, 5000};
    Figures figures[3];
    for (int i = 0; i < 3; ++i) {
        figures[i] = measure(counts[i]);
        std::printf("records %5d: build %9.1f ms (%6.3f ms per record), no-op refresh %8.1f ms first, %8.1f ms again\n",
                    counts[i], figures[i].buildMs, figures[i].buildMs / counts[i], figures[i].firstRefreshMs,
                    figures[i].refreshMs);
        std::fflush(stdout);
    }
    std::printf("build 5000 / build 1000: %.2f (target at most 6)\n", figures[2].buildMs / figures[1].buildMs);
    std::printf("build 1000 / build 100: %.2f\n", figures[1].buildMs / figures[0].buildMs);
    std::printf("no-op refresh 1000 / build 1000: %.3f first, %.3f again (target at most 0.1)\n",
                figures[1].firstRefreshMs / figures[1].buildMs, figures[1].refreshMs / figures[1].buildMs);
    std::printf("no-op refresh 5000 / no-op refresh 1000: %.2f\n", figures[2].refreshMs / figures[1].refreshMs);

    QDir(recordDirectory()).removeRecursively();
    return 0;
}
