// How the record list grows with the number of stored records, measured the way a user meets it:
// the list is shown and painted, half the records belong to one app and half to another, and the
// host brings the other app to the front.
//
// For 100, 1,000 and 5,000 records it prints: building the view, its first show until painted, a
// refresh() with the same app in front, an app switch until painted, one finished capture added
// until painted, the memory the listed entries hold (VmRSS before and after building), a theme
// change until painted, and one while the user types a new name (the list then stays on screen,
// so the editor keeps its focus).
//
// Targets: an app switch over 1,000 and 5,000 records costs at most a fifth of building the list;
// 5,000 records take at most 6 times as long as 1,000 to build; building costs at most 0.3 ms and
// 30 KB per record at 5,000; one record added to 5,000 is painted within 20 ms.
//
// Building starts with nothing read of the descriptions, as a host's start does; the records are
// older than the scan's settle time, as stored records are. "Until painted" ends at the paint
// event itself: what the list leaves for after the paint is not counted, and neither is this
// benchmark's own search for the added entry.
//
// TARVIK_BENCH_ROUNDS sets the rounds per count (default 3); the median is printed.
// TARVIK_BENCH_RECORDS=n measures that one count alone (for a profiler).
#include "recordfixture.h"

#include "record/recordfiles.h"
#include "record/recordsummarycache.h"
#include "ui/recordview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollArea>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString appA = QStringLiteral("com.example.alpha");
const QString appB = QStringLiteral("com.example.beta");
// Nothing the list does in this benchmark may take longer; a figure this large means "never".
const qint64 paintTimeoutMs = 120000;

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

QString recordDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
}

[[nodiscard]] QString writeRecord(int index, const QString& package)
{
    static const QVector<FixtureStep> steps = {{1, 30, 1, 0, 0}, {1, 30, 0, 100000, 0}};
    QJsonObject extra;
    extra.insert(keyPackageName, package);
    return writeRecordPair(recordDirectory(), QStringLiteral("Notes操作录制(%1)").arg(index), steps, 200000, extra);
}

// Half the records of each app, interleaved as captures of two apps would be.
void fillRecordDirectory(int count)
{
    QDir(recordDirectory()).removeRecursively();
    QDir().mkpath(recordDirectory());
    for (int i = 0; i < count; ++i)
        exitUnlessWritten(!writeRecord(i, i % 2 ? appB : appA).isEmpty(), QString::number(i));
    // Stored records are older than the scan's settle time, as a user's are; records written a
    // moment ago would be read again by every scan.
    QThread::msleep(3100);
}

long vmRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Notes the first paint a widget receives after arm(), and when it came: work the list leaves for
// after the paint runs in the same turn of the event loop and is not part of "until painted".
class PaintWatch : public QObject
{
public:
    void arm(QWidget* widget)
    {
        if (m_widget)
            m_widget->removeEventFilter(this);
        m_widget = widget;
        m_painted = false;
        widget->installEventFilter(this);
    }
    // Runs the event loop until the armed widget has been painted; returns the milliseconds from
    // since to the paint, or the timeout.
    double waitForPaint(const QElapsedTimer& since)
    {
        m_since = &since;
        while (!m_painted && since.elapsed() < paintTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        m_since = nullptr;
        return m_painted ? m_paintedAtMs : double(paintTimeoutMs);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            m_paintedAtMs = m_since ? m_since->nsecsElapsed() / 1e6 : 0;
        }
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    const QElapsedTimer* m_since = nullptr;
    bool m_painted = false;
    double m_paintedAtMs = 0;
};

struct Figures {
    double buildMs = 0;
    double showMs = 0;
    double refreshMs = 0;
    double switchMs = 0;
    double switchBackMs = 0;
    double addMs = 0;
    double kbPerRecord = 0;
    double themeMs = 0;
    double themeTypingMs = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double msSince(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

Figures measureOnce(int count, PaintWatch& watch)
{
    Figures figures;
    // Built as a host builds it when it starts: nothing read of the descriptions yet.
    RecordSummaryCache::instance().clear();
    malloc_trim(0);
    const long rssBefore = vmRssKb();

    QElapsedTimer timer;
    timer.start();
    auto* view = new RecordView;
    figures.buildMs = msSince(timer);
    malloc_trim(0);
    figures.kbPerRecord = double(vmRssKb() - rssBefore) / count;

    QWidget* list = view->findChild<QScrollArea*>()->widget();
    view->resize(view->sizeHint());
    watch.arm(list);
    timer.restart();
    view->show();
    figures.showMs = watch.waitForPaint(timer);

    // The host declares the app in front; the first refresh hides the other app's half.
    view->setPackageName(appA);
    view->refresh();
    watch.arm(list);
    timer.restart();
    watch.waitForPaint(timer);

    timer.restart();
    view->refresh();
    QCoreApplication::sendPostedEvents();
    figures.refreshMs = msSince(timer);

    watch.arm(list);
    timer.restart();
    view->setPackageName(appB);
    view->refresh();
    figures.switchMs = watch.waitForPaint(timer);

    watch.arm(list);
    timer.restart();
    view->setPackageName(appA);
    view->refresh();
    figures.switchBackMs = watch.waitForPaint(timer);

    // A capture of the app in front has just finished and written its pair.
    const QString added = writeRecord(count, appA);
    exitUnlessWritten(!added.isEmpty(), QString::number(count));
    timer.restart();
    view->slotFinishedRecord(added);
    const double slotMs = msSince(timer);
    // Finding the new entry among every widget of the list is this benchmark's own work, not the
    // list's: it is left out of the figure.
    auto* play = view->findChild<QLabel*>(added + QStringLiteral("#play"));
    double paintMs = 0;
    if (play) {
        watch.arm(play->parentWidget());
        timer.restart();
        paintMs = watch.waitForPaint(timer);
    }
    figures.addMs = play ? slotMs + paintMs : -1;
    QFile::remove(added);
    QFile::remove(RecordFiles::stepFileOf(added));

    // The host turns the black theme on.
    watch.arm(list);
    timer.restart();
    view->setThemeId(0);
    figures.themeMs = watch.waitForPaint(timer);

    // The user clicks the rename icon of the top entry and types; the host turns white on again.
    // Finding the icon is left out, as above.
    QLabel* renameIcon = nullptr;
    for (QLabel* label : list->findChildren<QLabel*>()) {
        if (label->objectName().endsWith(QLatin1String("#editor")) && label->isVisible()
            && (!renameIcon || label->mapTo(list, QPoint()).y() < renameIcon->mapTo(list, QPoint()).y()))
            renameIcon = label;
    }
    if (renameIcon) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent click(type, QPointF(2, 2), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(renameIcon, &click);
        }
    }
    const QList<QLineEdit*> editors = list->findChildren<QLineEdit*>();
    const bool typing = std::any_of(editors.begin(), editors.end(), [](QLineEdit* e) { return e->isVisible(); });
    if (typing) {
        // The editor's own paints are not the theme's.
        QCoreApplication::processEvents();
        watch.arm(list);
        timer.restart();
        view->setThemeId(1);
        figures.themeTypingMs = watch.waitForPaint(timer);
    } else {
        figures.themeTypingMs = -1;
    }

    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return figures;
}

Figures measure(int count, int rounds, PaintWatch& watch)
{
    fillRecordDirectory(count);
    std::vector<double> build, show, refresh, switchTo, switchBack, add, memory, theme, themeTyping;
    for (int round = 0; round < rounds; ++round) {
        const Figures f = measureOnce(count, watch);
        build.push_back(f.buildMs);
        show.push_back(f.showMs);
        refresh.push_back(f.refreshMs);
        switchTo.push_back(f.switchMs);
        switchBack.push_back(f.switchBackMs);
        add.push_back(f.addMs);
        memory.push_back(f.kbPerRecord);
        theme.push_back(f.themeMs);
        themeTyping.push_back(f.themeTypingMs);
    }
    return {median(build), median(show),   median(refresh), median(switchTo),   median(switchBack),
            median(add),   median(memory), median(theme),   median(themeTyping)};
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
    const int rounds = qMax(1, qEnvironmentVariableIntValue("TARVIK_BENCH_ROUNDS") ?: 3);
    PaintWatch watch;

    std::printf("record list, half the records of each of two apps, median of %d rounds each\n", rounds);
    std::printf("records    build  ms/rec  1st show  same-app  switch  switch back  add one   KB/rec    theme  theme, "
                "typing\n");
    const int only = qEnvironmentVariableIntValue("TARVIK_BENCH_RECORDS");
    if (only > 0) {
        const Figures f = measure(only, rounds, watch);
        std::printf("%7d %8.1f %7.3f %9.1f %9.1f %7.1f %12.1f %8.1f %8.1f %8.1f %14.1f\n", only, f.buildMs,
                    f.buildMs / only, f.showMs, f.refreshMs, f.switchMs, f.switchBackMs, f.addMs, f.kbPerRecord,
                    f.themeMs, f.themeTypingMs);
        QDir(recordDirectory()).removeRecursively();
        return 0;
    }
    const int counts[] = {100, 1000, 5000};
    Figures figures[3];
    for (int i = 0; i < 3; ++i) {
        figures[i] = measure(counts[i], rounds, watch);
        const Figures& f = figures[i];
        std::printf("%7d %8.1f %7.3f %9.1f %9.1f %7.1f %12.1f %8.1f %8.1f %8.1f %14.1f\n", counts[i], f.buildMs,
                    f.buildMs / counts[i], f.showMs, f.refreshMs, f.switchMs, f.switchBackMs, f.addMs, f.kbPerRecord,
                    f.themeMs, f.themeTypingMs);
        std::fflush(stdout);
    }
    std::printf("(all times in ms; show, switch, add and theme until painted)\n");
    std::printf("build 5000 / build 1000: %.2f (target at most 6)\n", figures[2].buildMs / figures[1].buildMs);
    std::printf("switch / build at 1000: %.3f, at 5000: %.3f (target at most 0.2)\n",
                figures[1].switchMs / figures[1].buildMs, figures[2].switchMs / figures[2].buildMs);
    std::printf("at 5000: %.3f ms per record built (target at most 0.3), %.1f KB per record (target at most 30)\n",
                figures[2].buildMs / 5000, figures[2].kbPerRecord);
    std::printf("one record added to 5000, until painted: %.1f ms (target at most 20)\n", figures[2].addMs);

    QDir(recordDirectory()).removeRecursively();
    return 0;
}
