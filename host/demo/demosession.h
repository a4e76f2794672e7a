// The scripted session, run inside the sandbox: it records a drawn gesture through the canvas,
// sets the record to two rounds in its settings panel, replays it, checks that every replayed
// event equals the recorded one in order and value, deletes the record again, photographs the
// window while recording and replaying, and prints a short report.
#ifndef TARVIK_HOST_DEMOSESSION_H
#define TARVIK_HOST_DEMOSESSION_H

#include "replaycheck.h"
#include "scriptedprompts.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class MainWindow;
class PluginConnection;

class DemoSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int replayRounds = 2;
    // The multi-instance phase replays on this many instances of different sizes.
    static constexpr int instanceCount = 3;

    DemoSession(PluginConnection& connection, const QString& outputFolder);
    ~DemoSession() override;

    // Returns the process exit code: 0 when every check passed.
    int run();

private:
    bool showWindow();
    bool recordGesture();
    bool setRounds();
    bool replay();
    bool replayOnInstances();
    bool deleteRecord();
    void finish();

    bool waitUntil(const std::function<bool()>& done, int timeoutMs, const QString& what);
    void pauseFor(int milliseconds);
    QWidget* entryIcon(const QString& suffix) const;
    bool clickEntryIcon(const QString& suffix);
    static void click(QWidget* widget);
    QStringList instanceReport() const;
    void snapshot(const QString& name, QWidget* window = nullptr);
    void step(const QString& text);
    bool fail(const QString& text);
    int seen(int eventType) const;
    QString report() const;

    PluginConnection& m_connection;
    QString m_output;
    ScriptedPrompts m_prompts;
    std::unique_ptr<MainWindow> m_window;
    QVector<int> m_events;
    QVector<TimedEvent> m_fed;
    QVector<TimedEvent> m_pushed;
    QString m_record;
    QStringList m_steps;
    QStringList m_shots;
    QString m_failure;
    ReplayCheck m_check;
    // What each instance received in the multi-instance phase, and what the phase found.
    QVector<QVector<TimedEvent>> m_instancePushes;
    struct InstanceCheck {
        int id = 0;
        QSize screen;
        int received = 0;
        int expected = 0;
        bool landed = false;
        double largestOffsetPx = 0;
    };
    QVector<InstanceCheck> m_instanceChecks;
    double m_skewMedianUs = -1;
    double m_skewMaxUs = -1;
    bool m_deleted = false;
    double m_cpuRecording = 0;
    double m_cpuReplaying = 0;
    qint64 m_startedMs = 0;
};

#endif // TARVIK_HOST_DEMOSESSION_H
