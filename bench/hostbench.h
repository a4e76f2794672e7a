// What the benchmarks that drive the plugin as a host does share: a record directory filled with
// records of two apps, a wait until a window has been painted, and child processes of the benchmark
// itself, so that each measurement starts fresh.
#ifndef TARVIK_HOSTBENCH_H
#define TARVIK_HOSTBENCH_H

#include "benchfigures.h"
#include "recordfixture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <chrono>
#include <thread>

namespace HostBench {

inline const QString packageA()
{
    return QStringLiteral("com.example.alpha");
}
inline const QString packageB()
{
    return QStringLiteral("com.example.beta");
}

inline QString recordDirectory()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/");
}

// One record of package A or B, as a capture leaves it.
[[nodiscard]] inline QString writeRecord(const QString& base, bool appA)
{
    static const QVector<FixtureStep> steps = {{1, 30, 1, 0, 0}, {1, 30, 0, 100000, 0}};
    const QJsonObject app{{keyPackageName, appA ? packageA() : packageB()},
                          {keyName, appA ? QStringLiteral("Alpha") : QStringLiteral("Beta")}};
    return writeRecordPair(recordDirectory(), base, steps, 200000, app);
}

// count records, every other one of each app.
inline void fillRecordDirectory(int count)
{
    QDir(recordDirectory()).removeRecursively();
    QDir().mkpath(recordDirectory());
    for (int i = 0; i < count; ++i)
        exitUnlessWritten(!writeRecord(QStringLiteral("Record操作录制(%1)").arg(i), i % 2 == 0).isEmpty(),
                          QString::number(i));
}

// Counts the paint events that reach a window or anything inside it.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    // Runs the event loop until the window has been painted since the call, then lets the rest of
    // that update go through. False if nothing was painted within the limit. With since, the
    // first of those paints is dated on it (paintedAtMs()): work left for after the paint that
    // runs in the same turn of the event loop is then not counted.
    bool waitForPaint(int limitMs = 30000, const QElapsedTimer* since = nullptr)
    {
        m_since = since;
        m_paintedAtMs = -1;
        const int before = m_paints;
        QElapsedTimer timer;
        timer.start();
        while (m_paints == before && timer.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (m_paints == before)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_since = nullptr;
        return m_paints != before;
    }
    double paintedAtMs() const { return m_paintedAtMs; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_window) {
            ++m_paints;
            if (m_since && m_paintedAtMs < 0)
                m_paintedAtMs = double(m_since->nsecsElapsed()) / 1e6;
        }
        return false;
    }

private:
    QWidget* m_window;
    int m_paints = 0;
    const QElapsedTimer* m_since = nullptr;
    double m_paintedAtMs = -1;
};

inline double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Before the application object: the offscreen platform unless another is asked for, and a home
// and runtime folder of the benchmark's own, so that the theme file and Qt's runtime files never
// touch the user's.
inline void prepareEnvironment(const QTemporaryDir& home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", home.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
}

// The list writes diagnostics for every entry; a host has them on, so they are measured too, but
// only as far as Qt's message log goes: they are not printed.
inline void discardMessages(QtMsgType, const QMessageLogContext&, const QString&)
{
}

struct ChildFigure {
    QString name;
    double value;
    QByteArray unit;
};

// Runs this program again with arguments and hands back its figure lines, parsed. A child that
// runs past the limit is killed; the figures it printed until then still count.
inline QList<ChildFigure> runChild(const QStringList& arguments, int limitSeconds = 600, bool* stopped = nullptr)
{
    if (stopped)
        *stopped = false;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    bool killed = false;
    if (!child.waitForFinished(limitSeconds * 1000)) {
        child.kill();
        child.waitForFinished(-1);
        killed = true;
        std::fprintf(stderr, "child %s stopped after %d s\n", qPrintable(arguments.join(QLatin1Char(' '))),
                     limitSeconds);
    } else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "child %s failed\n", qPrintable(arguments.join(QLatin1Char(' '))));
    }
    if (stopped)
        *stopped = killed;
    QList<ChildFigure> figures;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        const int colon = line.indexOf(": ");
        if (colon <= 0)
            continue;
        const QList<QByteArray> parts = line.mid(colon + 2).split(' ');
        figures.append({QString::fromUtf8(line.left(colon)), parts.value(0).toDouble(), parts.value(1)});
    }
    return figures;
}

} // namespace HostBench

#endif // TARVIK_HOSTBENCH_H
