// Many descriptions renamed at once outside the host (a file manager, a script): the record list
// sees each listed description go, drops its entry and lists the new names. Measured: the longest
// time the GUI thread was busy without a break (a 1 ms heartbeat timer's longest gap), the time
// until the list shows every record under its new name, and how many step files survived (all of
// them must: every renamed description still names its own).
//
// TARVIK_BENCH_RECORDS=n sets the number of records (default 2,000).
#include "benchfigures.h"
#include "recordfixture.h"

#include "record/recordsummarycache.h"
#include "ui/recordview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>

#include <cstdio>

namespace {

const qint64 settleTimeoutMs = 300000;

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

QString recordDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
}

int count(const QString& filter)
{
    return QDir(recordDirectory()).entryList({filter}, QDir::Files).size();
}

// Entries listed under a renamed description's name (rows of the list, with widgets or not).
int entriesUnderNewNames(const RecordView& view)
{
    int entries = 0;
    for (const QString& path : view.listedEntries()) {
        if (path.contains(QStringLiteral("Moved")))
            ++entries;
    }
    return entries;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const int records = qEnvironmentVariableIsSet("TARVIK_BENCH_RECORDS")
        ? qEnvironmentVariableIntValue("TARVIK_BENCH_RECORDS")
        : 2000;

    QDir(recordDirectory()).removeRecursively();
    QDir().mkpath(recordDirectory());
    const QVector<FixtureStep> steps = {{1, 30, 1, 0, 0}, {1, 30, 0, 100000, 0}};
    for (int i = 0; i < records; ++i)
        exitUnlessWritten(
            !writeRecordPair(recordDirectory(), QStringLiteral("Notes%1").arg(i), steps, 200000).isEmpty(),
            QStringLiteral("Notes%1").arg(i));
    // Stored records are older than the scan's settle time.
    QThread::msleep(3100);

    RecordSummaryCache::instance().clear();
    RecordView view;
    view.show();
    QCoreApplication::processEvents();

    qint64 longestGapNs = 0;
    QElapsedTimer beat;
    QTimer heartbeat;
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, beat.nsecsElapsed());
        beat.restart();
    });

    for (int i = 0; i < records; ++i) {
        const QString from = recordDirectory() + QStringLiteral("Notes%1.config").arg(i);
        QFile::rename(from, recordDirectory() + QStringLiteral("Moved%1.config").arg(i));
    }
    QElapsedTimer total;
    total.start();
    beat.start();
    heartbeat.start();
    while (entriesUnderNewNames(view) < records && total.elapsed() < settleTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const qint64 untilListedMs = total.elapsed();
    // A while longer, for what the list does after it shows the new names.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    heartbeat.stop();

    std::printf("%d descriptions renamed outside the host\n", records);
    figure("outside_renames.gui_longest_block", longestGapNs / 1e6, "ms");
    figure("outside_renames.until_listed", double(untilListedMs), "ms");
    figure("outside_renames.listed_new_names", entriesUnderNewNames(view), "entries");
    figure("outside_renames.step_files_kept", count(QStringLiteral("*.record")), "files");
    QDir(recordDirectory()).removeRecursively();
    return 0;
}
