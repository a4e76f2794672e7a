// How runs end with the host: a plugin destroyed right after a recording ended, a host window
// destroyed before the capture reports, stop() with runs of both managers going, a host that leaves
// main() with a recording running and drops the plugin after its application, and a host that
// starts the next recording as soon as it hears that the last one was empty.
#include "faultfixture.h"
#include "hostharness.h"
#include "testenv.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>

namespace {

const QString kPackage = QStringLiteral("com.example.notes");
const char* const childHostSwitch = "--child-host-quits-while-recording";
// Non-ASCII on purpose: file names are encoded through the codec the application sets up.
const QString kChildAppName = QStringLiteral("Заметки 笔记");
constexpr int kChildEvents = 200;

QVariant pointer(PushEventCallback callback)
{
    return QVariant::fromValue(reinterpret_cast<void*>(callback));
}

// A host window that asks for the next recording of the package as soon as it hears that the
// last one held nothing.
class RestartingWindow : public HostWindow
{
public:
    TarvikPluginInterface* plugin = nullptr;
    int refusedAgain = 0;

protected:
    bool event(QEvent* e) override
    {
        const bool empty = e->type() == QEvent::Type(EMPTY_RECORD);
        const bool handled = HostWindow::event(e);
        if (empty && plugin && count(EMPTY_RECORD) == 1)
            plugin->operate(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        return handled;
    }
};

// The host of the child process: records, then leaves main() without stop(), its window and
// application destroyed first and the plugin only after them, as the library unloading would.
int childHostQuitsWhileRecording(int argc, char** argv)
{
    auto* app = new QApplication(argc, argv);
    RefusalCounter::install();
    auto* fixture = new PluginFixture;
    TarvikPluginInterface* plugin = fixture->plugin;
    plugin->init();
    QWidget* view = plugin->widget(RECORD_VIEW);
    auto* window = new HostWindow;
    plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(window)});
    plugin->operate(SET_APP_PACKAGE, {kPackage, 7, 0});
    plugin->operate(RECORD_EVENT, {kPackage, 7, 720, 1280, kChildAppName});
    if (!feedUntilAccepted([&] { plugin->operate(WATCH_EVENT, {kPackage, 0, 0, 0, 0}); }))
        return 2;
    for (int i = 0; i < kChildEvents; ++i)
        plugin->operate(WATCH_EVENT, {kPackage, 3, 57, i, 1});
    delete window;
    delete view;
    delete app;
    delete fixture;
    return 0;
}

} // namespace

class TestRunLifetime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }

    void init()
    {
        QVERIFY(TestEnv::resetRecordDirectory());
        PushRecorder::instance().clear();
    }

    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The capture reports its end before it writes the description; the plugin is destroyed in
    // that moment, many times over so that the moment is met.
    void destroyedRightAfterARecordingEnded()
    {
        const QString dir = TestEnv::recordDirectory();
        for (int attempt = 0; attempt < 30; ++attempt) {
            QVERIFY(TestEnv::resetRecordDirectory());
            auto* host = new HostHarness;
            host->declare(kPackage);
            host->op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
            QVERIFY(host->feedUntilAccepted(kPackage));
            for (int i = 0; i < 100; ++i)
                host->op(WATCH_EVENT, {kPackage, 3, 57, i, 1});
            host->op(STOP_RUNNING);
            // The manager lets go of the package when the capture reports its end.
            QTRY_VERIFY_WITH_TIMEOUT(host->op(GET_RECORD_PACKAGENAME).toString().isEmpty(), 10000);
            delete host->fixture.object();

            QCOMPARE(capturedStepsMismatch(dir + QStringLiteral("Notes操作录制.config"),
                                           dir + QStringLiteral("Notes操作录制.record"), 100),
                     QString());
            delete host;
        }
    }

    // The host destroys its main window while a capture runs and then stops it: the end reports
    // go nowhere, nothing touches the destroyed window.
    void windowDestroyedBeforeTheCaptureReports()
    {
        PluginFixture fixture;
        TarvikPluginInterface* plugin = fixture.plugin;
        plugin->init();
        QScopedPointer<QWidget> view(plugin->widget(RECORD_VIEW));
        auto* window = new HostWindow;
        plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(window)});
        plugin->operate(SET_APP_PACKAGE, {kPackage, 7, 0});
        plugin->operate(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QVERIFY(feedUntilAccepted([&] { plugin->operate(WATCH_EVENT, {kPackage, 0, 0, 0, 0}); }));
        delete window;
        plugin->operate(STOP_RUNNING, {});
        const QString description = TestEnv::recordDirectory() + QStringLiteral("Notes操作录制.config");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(description), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(plugin->operate(GET_RUNNING_TYPE, {}).toInt(), int(TYPE_NONE), 10000);
        QCoreApplication::processEvents();
    }

    // stop() ends a recording and a replay of the managers, not only the engine threads: when it
    // returns the record is on disk and the replay pushes nothing more; the end reports follow.
    void stopEndsTheRunsOfBothManagers()
    {
        const QString dir = TestEnv::recordDirectory();
        const QString endless = writeEndlessRecord(dir);
        QVERIFY(!endless.isEmpty());
        HostHarness host;
        host.declare(kPackage);
        host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), endless});
        host.op(PLAY_RECORD, {endless});
        host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QVERIFY(host.feedUntilAccepted(kPackage));
        for (int i = 0; i < 50; ++i)
            host.op(WATCH_EVENT, {kPackage, 3, 57, i, 1});
        QTRY_VERIFY_WITH_TIMEOUT(PushRecorder::instance().count() > 5, 10000);

        host.plugin->stop();
        const int pushed = PushRecorder::instance().count();
        QCOMPARE(capturedStepsMismatch(dir + QStringLiteral("Notes操作录制.config"),
                                       dir + QStringLiteral("Notes操作录制.record"), 50),
                 QString());
        QVERIFY(host.waitFor(STOP_RECORDING));
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        QCOMPARE(PushRecorder::instance().count(), pushed);
        QCOMPARE(host.runningType(), int(TYPE_NONE));
    }

    // The host leaves main() with a recording running and drops the plugin after its application.
    void hostQuitsWhileRecording()
    {
        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 2);
        QVERIFY(kept.written());
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(childHostSwitch)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        const QString base = dir + kChildAppName + QStringLiteral("操作录制");
        QCOMPARE(
            capturedStepsMismatch(base + QStringLiteral(".config"), base + QStringLiteral(".record"), kChildEvents),
            QString());
        QCOMPARE(QJsonDocument::fromJson(readFile(base + QStringLiteral(".config"))).object().value(keyName).toString(),
                 kChildAppName);
        QCOMPARE(kept.damage(), QString());
        QCOMPARE(folderEntries(dir).size(), 6);
    }

    // A host that starts the next recording on EMPTY_RECORD is not refused: the package was
    // released before the event was posted.
    void nextRecordingStartsOnEmptyRecord()
    {
        for (int attempt = 0; attempt < 30; ++attempt) {
            RestartingWindow window;
            PluginFixture fixture;
            window.plugin = fixture.plugin;
            fixture.plugin->init();
            QScopedPointer<QWidget> view(fixture.plugin->widget(RECORD_VIEW));
            fixture.plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(&window)});
            fixture.plugin->operate(SET_APP_PACKAGE, {kPackage, 7, 0});
            fixture.plugin->operate(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
            fixture.plugin->operate(STOP_RUNNING, {});
            QTRY_COMPARE_WITH_TIMEOUT(window.count(START_WORKING), 2, 10000);
            fixture.plugin->operate(SET_APP_PACKAGE, {kPackage, 7, 0});
            fixture.plugin->operate(STOP_RUNNING, {});
            QTRY_COMPARE_WITH_TIMEOUT(window.count(EMPTY_RECORD), 2, 10000);
            window.plugin = nullptr;
        }
    }
};

TARVIK_TEST_MAIN_WITH_CHILD(TestRunLifetime, childHostSwitch, childHostQuitsWhileRecording)

#include "tst_runlifetime.moc"
