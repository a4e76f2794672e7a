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

    DemoSession(PluginConnection& connection, const QString& outputFolder);
    ~DemoSession() override;

    // Returns the process exit code: 0 when every check passed.
    int run();

private:
    bool showWindow();
    bool recordGesture();
    bool setRounds();
    bool replay();
    bool deleteRecord();
    void finish();

    bool waitUntil(const std::function<bool()>& done, int timeoutMs, const QString& what);
    void pauseFor(int milliseconds);
    QWidget* entryIcon(const QString& suffix) const;
    bool clickEntryIcon(const QString& suffix);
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
    bool m_deleted = false;
    double m_cpuRecording = 0;
    double m_cpuReplaying = 0;
    qint64 m_startedMs = 0;
};

#endif // TARVIK_HOST_DEMOSESSION_H
