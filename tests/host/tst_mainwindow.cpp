// How the window drives the plugin and answers its events, against a stand-in plugin that
// notes every command: confirmations lead to the answering command, refusals to none.
#include "TarvikRecordPlugin_global.h"
#include "barplacement.h"
#include "instancecanvas.h"
#include "interface.h"
#include "mainwindow.h"
#include "scriptedprompts.h"
#include "runstatusline.h"
#include "settingsdialog.h"
#include "testenv.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace {
// Logs every operate() call and answers from its public members, which a test sets beforehand. It
// has no behaviour of its own: starting, pausing or stopping changes none of these answers.
class FakePlugin : public TarvikPluginInterface
{
public:
    // commands and arguments run in parallel: the arguments of commands.at(i) are at
    // arguments.at(i). They must be appended and cleared together.
    QVector<int> commands;
    QList<QVariantList> arguments;
    // The answer to GET_RUNNING_TYPE. Starting a recording does not change it, so a test that
    // needs a running or paused state has to set it.
    int runningType = TYPE_NONE;
    bool otherPackageRuns = false;
    // The answer to GET_RUNS; its size is the answer to STOP_ALL_RUNS, which does not empty the
    // list.
    QVariantList runs;
    QVariant startAnswer; // what RECORD_EVENT and PLAY_RECORD answer: nothing, as older plugins
    // Like the plugin's: the list goes into the host's widget tree, the bar stays top-level.
    QPointer<QWidget> list = new QWidget;
    // Handed to the window as a bare address, so the plugin must outlive the window.
    QWidget bar;

    // If the window took the list into its widget tree and was deleted first, the list is already
    // gone and the QPointer is null, which makes this delete harmless. A plain pointer would be
    // deleted twice.
    ~FakePlugin() override { delete list.data(); }

    QString name() const override { return QStringLiteral("fake"); }
    int type() const override { return 2; }
    void init() override { }
    void stop() override { }
    int version() const override { return 1; }
    QWidget* widget(int type) override { return type == RECORD_VIEW ? list.data() : nullptr; }

    QVariant operate(int schema, const QVariantList& args) override
    {
        // Logged before the answer is chosen, so commands that get an empty answer from the
        // default branch are noted as well.
        commands << schema;
        arguments << args;
        switch (schema) {
        case GET_RUNNING_TYPE:
            return runningType;
        case RUNNING_FILTER:
            return otherPackageRuns;
        case GET_RECORDBAR:
            // The pointer travels as a plain 64-bit integer inside the QVariant, and the receiver
            // has to turn it back into a widget.
            return QVariant::fromValue(quint64(quintptr(&bar)));
        case GET_RUNS:
            return runs;
        case PAUSE_RUN:
        case RESUME_RUN:
            return true;
        case STOP_ALL_RUNS:
            return runs.size();
        case RECORD_EVENT:
        case PLAY_RECORD:
            return startAnswer;
        case PLAY_RECORD_ON:
            return true;
        default:
            return QVariant();
        }
    }

    // The commands other than the questions a host asks all the time.
    QVector<int> actions() const
    {
        // The questions left out can come at moments the test does not control, such as when the
        // status line refreshes itself. With them in the list, comparing exact command sequences
        // would depend on timing.
        QVector<int> result;
        for (int c : commands) {
            if (c != GET_RUNNING_TYPE && c != RUNNING_FILTER && c != GET_RUNS)
                result << c;
        }
        return result;
    }
    // Searches from the newest call backwards. A command that was never sent gives an empty list,
    // so callers read with value(), which then yields an invalid QVariant instead of failing on
    // the index.
    QVariantList lastArguments(int schema) const
    {
        for (int i = commands.size() - 1; i >= 0; --i) {
            if (commands.at(i) == schema)
                return arguments.at(i);
        }
        return {};
    }
    // Called once the setup is done, so that commands from the window's constructor or from an
    // earlier step do not count. The answers set by the test are kept.
    void forget()
    {
        commands.clear();
        arguments.clear();
    }
};

// Allocated on the heap because the events are posted: the event queue takes ownership and deletes
// them after delivery. Anything else, such as a widget, has to be set before posting.
TarvikPluginEvent* pluginEvent(int type, const QString& text = QString(), int width = 0, int height = 0)
{
    auto* event = new TarvikPluginEvent(QEvent::Type(type));
    event->setText(text);
    event->setWindowWidth(width);
    event->setWindowHeight(height);
    event->setPackageName(QStringLiteral("com.example.sketchpad"));
    return event;
}

// Answers questions as a table row says.
class AnsweringPrompts : public ScriptedPrompts
{
public:
    bool answer = true;
    // The base class is still called so that it sees the question, but its own answer is dropped
    // in favour of the row's. confirmResolution() does the same.
    bool confirmDelete(QWidget* parent, const QString& path) override
    {
        ScriptedPrompts::confirmDelete(parent, path);
        return answer;
    }
    bool confirmResolution(QWidget* parent, const QSize& recorded, const QSize& screen) override
    {
        ScriptedPrompts::confirmResolution(parent, recorded, screen);
        return answer;
    }
};
} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // The test owns all three objects; the window works with the plugin and the prompts through
    // the pointers passed to its constructor.
    FakePlugin* m_plugin = nullptr;
    AnsweringPrompts* m_prompts = nullptr;
    MainWindow* m_window = nullptr;

    // Posts and then flushes the window's queue, so the event has been handled when this returns.
    // The event is deleted by then and must not be touched afterwards.
    void deliver(TarvikPluginEvent* event)
    {
        QCoreApplication::postEvent(m_window, event);
        QCoreApplication::sendPostedEvents(m_window);
    }

private slots:
    // The window is not shown here. Tests that depend on geometry, visibility or keyboard focus
    // show it themselves.
    void init()
    {
        m_plugin = new FakePlugin;
        m_prompts = new AnsweringPrompts;
        m_window = new MainWindow(m_plugin, m_prompts);
    }

    // The window goes first because it holds pointers to the other two and may have the plugin's
    // list among its children.
    void cleanup()
    {
        delete m_window;
        delete m_prompts;
        delete m_plugin;
    }

    void handsItselfToThePluginAndDeclaresTheFirstApp()
    {
        QCOMPARE(m_window->recordList(), m_plugin->list.data());
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments. The order is part of the check: the plugin gets the window before the size
        // and the app.
        QCOMPARE(m_plugin->actions(), (QVector<int>{SET_MAINUI, SET_WINDOW_SIZE, SET_APP_PACKAGE}));
        QCOMPARE(m_plugin->lastArguments(SET_MAINUI).value(0).value<void*>(), static_cast<void*>(m_window));
        QCOMPARE(m_plugin->lastArguments(SET_APP_PACKAGE),
                 (QVariantList{QStringLiteral("com.example.sketchpad"), 1, 0}));
    }

    void answersRequests_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QVector<int>>("commands");

        QTest::newRow("delete confirmed") << int(DELETE_RECORDFILE) << 0 << true << QVector<int>{DELETE_RECORD};
        QTest::newRow("delete declined") << int(DELETE_RECORDFILE) << 0 << false << QVector<int>{};
        // The prompt would decline here, so a replay that starts anyway proves that no question
        // was asked. The next two rows differ from the 720 wide screen only in their width.
        QTest::newRow("replay on a screen of the recorded size: no question")
            << int(CHECK_RESOLUTION_REQUEST) << 720 << false
            << QVector<int>{REGISTER_PUSHCALLBACK, GET_RECORDBAR, PLAY_RECORD};
        QTest::newRow("replay of another size, accepted")
            << int(CHECK_RESOLUTION_REQUEST) << 1080 << true
            << QVector<int>{REGISTER_PUSHCALLBACK, GET_RECORDBAR, PLAY_RECORD};
        QTest::newRow("replay of another size, declined")
            << int(CHECK_RESOLUTION_REQUEST) << 1080 << false << QVector<int>{};
    }

    void answersRequests()
    {
        QFETCH(int, event);
        QFETCH(int, width);
        QFETCH(bool, answer);
        QFETCH(QVector<int>, commands);
        m_prompts->answer = answer;
        // Removes the constructor's commands, so the comparison below holds only what the event
        // caused.
        m_plugin->forget();
        const QString path = QStringLiteral("/records/Sketchpad操作录制.config");
        deliver(pluginEvent(event, path, width, 1280));
        // The sequence is compared exactly: the push callback is registered before PLAY_RECORD, so
        // it is in place when the replay starts.
        QCOMPARE(m_plugin->actions(), commands);
        if (commands.contains(PLAY_RECORD)) {
            QCOMPARE(m_plugin->lastArguments(PLAY_RECORD), QVariantList{path});
            // The bar for a replay is asked for with 0 and the record's path; for a recording it
            // is 1 and the package name, as feedsInputOnlyWhileItsRecordingRuns() checks.
            QCOMPARE(m_plugin->lastArguments(GET_RECORDBAR), (QVariantList{0, path}));
            const QVariantList registration = m_plugin->lastArguments(REGISTER_PUSHCALLBACK);
            QCOMPARE(registration.value(1).toString(), path);
            QCOMPARE(registration.value(0).value<void*>(), PushChannel::callbackAddress());
            QCOMPARE(m_window->activity(), MainWindow::Activity::Replaying);
        }
        if (commands.contains(DELETE_RECORD))
            QCOMPARE(m_plugin->lastArguments(DELETE_RECORD), QVariantList{path});
    }

    void tellsTheSameForADeleteAndARenameOfTheRecordItReplays_data()
    {
        QTest::addColumn<int>("event");
        QTest::newRow("delete requested") << int(DELETE_RECORDFILE);
        QTest::newRow("rename refused by the list") << int(RECORD_IN_USE);
    }

    void tellsTheSameForADeleteAndARenameOfTheRecordItReplays()
    {
        QFETCH(int, event);
        const QString path = QStringLiteral("/records/Sketchpad操作录制.config");
        // Starts the replay first. The size matches the screen, so no question is asked and the
        // list of questions is still empty further down.
        deliver(pluginEvent(CHECK_RESOLUTION_REQUEST, path, 720, 1280));
        QCOMPARE(m_window->activity(), MainWindow::Activity::Replaying);
        m_plugin->forget();
        deliver(pluginEvent(event, path));
        // Neither event may reach the plugin as a command. The refusal also comes before the
        // delete confirmation, so there is nothing in the asked list, just the one notice that
        // both rows share.
        QCOMPARE(m_plugin->actions(), QVector<int>{});
        QCOMPARE(m_prompts->asked, QStringList{});
        QCOMPARE(m_prompts->notices,
                 QStringList{QStringLiteral("Record in use: This record is being replayed. Stop the replay first.")});
        QCOMPARE(m_window->activity(), MainWindow::Activity::Replaying);
    }

    void refusesASecondRunWhileOneGoesOn()
    {
        // The window has started nothing itself, so it can only learn of the run by asking the
        // plugin. Both attempts, a replay and a recording, must be refused with one notice each.
        m_plugin->runningType = TYPE_RECORDING;
        m_plugin->forget();
        deliver(pluginEvent(CHECK_RESOLUTION_REQUEST, QStringLiteral("/r/a.config"), 720, 1280));
        m_window->startRecording();
        QCOMPARE(m_plugin->actions(), QVector<int>{});
        QCOMPARE(m_prompts->notices.size(), 2);
    }

    void appliesSettingsOnlyWhenApplied_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("apply") << true;
        QTest::newRow("cancel") << false;
    }

    void appliesSettingsOnlyWhenApplied()
    {
        QFETCH(bool, apply);
        auto* panel = new QWidget;
        auto* box = new QSpinBox(panel);
        bool shownInDialog = false;
        // Runs while the dialog is open, and its result decides whether the settings are applied.
        // At that moment the panel has to sit inside the dialog, which the spin box shows through
        // its window(). Capturing locals by reference works because deliver() returns only after
        // the event is handled.
        m_prompts->onSettings = [&](SettingsDialog& dialog) {
            shownInDialog = box->window() == &dialog && dialog.panel() == panel;
            return apply;
        };
        // Becomes null as soon as the panel is deleted, so the test can tell when that happens
        // without touching a dangling pointer.
        QPointer<QWidget> watch(panel);
        m_plugin->forget();
        auto* event = pluginEvent(OPEN_CONFIG_WINDOW, QStringLiteral("/r/a.config"));
        event->setWidget(panel);
        deliver(event);
        QCOMPARE(m_plugin->actions(), apply ? QVector<int>{APPLY_SETTING} : QVector<int>{});
        QVERIFY(shownInDialog);
        // The panel is the plugin's: given back parentless and alive, deleted only at the end.
        QVERIFY(watch);
        // A panel still parented to the dialog would be deleted along with it. It has to be
        // detached first and stays alive until releasePanels() deletes it.
        QVERIFY(panel->parent() == nullptr);
        m_window->releasePanels();
        QVERIFY(!watch);
    }

    void reportsFaultsAndEnds_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<QString>("notice");
        // The texts are fragments, looked up inside the full notice.
        QTest::newRow("empty record") << int(EMPTY_RECORD) << QStringLiteral("Nothing recorded");
        QTest::newRow("duplicated name") << int(DUPLICATED_RECORDNAME) << QStringLiteral("Name taken");
        QTest::newRow("step file missing on import") << int(WRONG_RECORD_FORMAT) << QStringLiteral("no step file");
        QTest::newRow("no record description on import") << int(JSON_PARSE_ERROR) << QStringLiteral("no valid record");
    }

    void reportsFaultsAndEnds()
    {
        QFETCH(int, event);
        QFETCH(QString, notice);
        // Every row starts from a running recording, so the last check can tell the fault that
        // ends it from those that leave it going.
        m_window->startRecording();
        QCOMPARE(m_window->activity(), MainWindow::Activity::Recording);
        deliver(pluginEvent(event));
        QCOMPARE(m_prompts->notices.size(), 1);
        QVERIFY2(m_prompts->notices.first().contains(notice), qPrintable(m_prompts->notices.first()));
        // Only an empty record ends the recording.
        QCOMPARE(m_window->activity() == MainWindow::Activity::Idle, event == EMPTY_RECORD);
    }

    void feedsInputOnlyWhileItsRecordingRuns()
    {
        // Finger 1 is pressed and never released, which matters for the count of events further
        // down.
        const QVector<ContactChange> tap{ContactChange{1, ContactChange::Pressed, QPoint(5, 5)}};
        m_window->canvas()->inject(tap);
        QVERIFY(!m_plugin->actions().contains(WATCH_EVENT));

        m_window->startRecording();
        // The arguments carry the app's package and display name, with the size of the instance
        // screen, 720 by 1280, between them.
        QCOMPARE(m_plugin->lastArguments(RECORD_EVENT),
                 (QVariantList{QStringLiteral("com.example.sketchpad"), 1, 720, 1280, QStringLiteral("Sketchpad")}));
        QCOMPARE(m_plugin->lastArguments(GET_RECORDBAR), (QVariantList{1, QStringLiteral("com.example.sketchpad")}));
        // The fake does not notice that a recording has started, so the state is set by hand
        // before input is expected to pass.
        m_plugin->runningType = TYPE_RECORDING;
        m_plugin->forget();
        m_window->canvas()->inject({ContactChange{2, ContactChange::Pressed, QPoint(7, 9)}});
        // The finger of the earlier tap is still down: slot, tracking id, x, y and the report.
        QCOMPARE(m_plugin->actions().count(WATCH_EVENT), 5);
        // Each WATCH_EVENT carries one input event, led by the package it belongs to. There are
        // five and not six because the touch key already went down with finger 1.
        QCOMPARE(m_plugin->lastArguments(WATCH_EVENT).value(0).toString(), QStringLiteral("com.example.sketchpad"));

        // Pausing is seen through the plugin's answer alone: the window gets no event about it,
        // yet must stop passing input on.
        m_plugin->runningType = TYPE_PAUSED;
        m_plugin->forget();
        m_window->canvas()->inject({ContactChange{2, ContactChange::Moved, QPoint(8, 9)}});
        QVERIFY(!m_plugin->actions().contains(WATCH_EVENT));

        // The end of the recording is announced by the plugin's event, and that is what returns
        // the window to idle.
        deliver(pluginEvent(STOP_RECORDING));
        QCOMPARE(m_window->activity(), MainWindow::Activity::Idle);
    }

    void keepsTheAppWhileAnotherAppsRunGoesOn_data()
    {
        QTest::addColumn<bool>("otherRuns");
        QTest::newRow("nothing runs: the app changes") << false;
        QTest::newRow("a run of the app in front: it stays") << true;
    }

    void keepsTheAppWhileAnotherAppsRunGoesOn()
    {
        QFETCH(bool, otherRuns);
        // This is the answer to RUNNING_FILTER. When it is true, selectApp() must change nothing:
        // the old app stays, SET_APP_PACKAGE is not sent and one notice explains it.
        m_plugin->otherPackageRuns = otherRuns;
        m_plugin->forget();
        m_window->selectApp(2);
        QCOMPARE(m_window->currentApp().packageName,
                 otherRuns ? QStringLiteral("com.example.sketchpad") : QStringLiteral("com.example.racer"));
        QCOMPARE(m_plugin->actions().contains(SET_APP_PACKAGE), !otherRuns);
        QCOMPARE(m_prompts->notices.size(), otherRuns ? 1 : 0);
    }

    void postsTheThemeToThePlugin()
    {
        int seenTheme = -1;
        // A filter on the application sees events before their receivers do, so the theme event is
        // caught without a plugin that handles it. Returning false lets every event go on to its
        // receiver.
        struct ThemeWatcher : QObject {
            int* seen;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (int(e->type()) == THEME_CHANGED)
                    *seen = static_cast<TarvikPluginEvent*>(e)->messageType();
                return false;
            }
        } watcher;
        watcher.seen = &seenTheme;
        qApp->installEventFilter(&watcher);
        m_window->setTheme(THEME_BLACK);
        // Flushes just the window's own queue, so a posted theme event has to be addressed to the
        // window to be seen.
        QCoreApplication::sendPostedEvents(m_window);
        qApp->removeEventFilter(&watcher);
        QCOMPARE(seenTheme, int(THEME_BLACK));
        QCOMPARE(m_window->theme(), int(THEME_BLACK));
    }

    void themesItsWindowAndTheSettingsDialog_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("text");
        QTest::newRow("black") << int(THEME_BLACK) << QStringLiteral("#ffffff");
        QTest::newRow("white") << int(THEME_WHITE) << QStringLiteral("#1c1c1c");
    }

    void themesItsWindowAndTheSettingsDialog()
    {
        QFETCH(int, theme);
        QFETCH(QString, text);
        // The other theme first, so that the switch inside the dialog is a change.
        m_window->setTheme(theme == THEME_BLACK ? THEME_WHITE : THEME_BLACK);
        // The window's colour under the other theme, which the dialog is expected to show when it
        // opens.
        const QColor before = m_window->palette().color(QPalette::Window);
        auto* panel = new QWidget;
        QColor opened;
        QColor switched;
        QColor switchedText;
        // Switches the theme while the dialog is open and reads its palette before and after.
        // Returning false closes it as cancelled, since the settings themselves do not matter
        // here.
        m_prompts->onSettings = [&](SettingsDialog& dialog) {
            opened = dialog.palette().color(QPalette::Window);
            m_window->setTheme(theme);
            switched = dialog.palette().color(QPalette::Window);
            switchedText = dialog.palette().color(QPalette::WindowText);
            return false;
        };
        auto* event = pluginEvent(OPEN_CONFIG_WINDOW, QStringLiteral("/r/a.config"));
        event->setWidget(panel);
        deliver(event);
        // The dialog opens in the window's colours and follows the switch while it is open.
        QCOMPARE(opened, before);
        // Without this check the test could pass with a theme switch that changes nothing.
        QVERIFY(opened != switched);
        QCOMPARE(switched, m_window->palette().color(QPalette::Window));
        QCOMPARE(switchedText.name(), text);
        QCOMPARE(m_window->palette().color(QPalette::WindowText).name(), text);
        // The plugin's texts stand out from the window: light on dark, dark on light.
        const qreal textLightness = switchedText.lightnessF();
        // Lightness runs from 0 to 1. White text is 1.0, so the black theme's window must be
        // darker than 0.3. The text #1c1c1c is 28 / 255, about 0.11, so the white theme's window
        // must be lighter than about 0.81.
        const qreal windowLightness = switched.lightnessF();
        QVERIFY2(qAbs(textLightness - windowLightness) > 0.7, qPrintable(switched.name() + " " + switchedText.name()));
        m_window->releasePanels();
    }

    void shortcutsDriveEveryRun_data()
    {
        QTest::addColumn<QList<bool>>("paused");
        QTest::addColumn<int>("key");
        QTest::addColumn<QVector<int>>("commands");
        QTest::addColumn<QStringList>("keys");

        // One run going on is enough to make F9 pause, and the run that is already paused is not
        // sent a second command. Only when all are paused does the same key resume them.
        QTest::newRow("F9 pauses the runs going on")
            << QList<bool>{false, true} << int(Qt::Key_F9) << QVector<int>{PAUSE_RUN} << QStringList{"com.a"};
        QTest::newRow("F9 resumes when all are paused")
            << QList<bool>{true, true} << int(Qt::Key_F9) << QVector<int>{RESUME_RUN, RESUME_RUN}
            << QStringList{"com.a", "/r/b.config"};
        QTest::newRow("F9 with nothing running") << QList<bool>{} << int(Qt::Key_F9) << QVector<int>{} << QStringList{};
        // Stopping needs one command for all runs, so no single run is named and the list of keys
        // stays empty.
        QTest::newRow("F10 stops them all")
            << QList<bool>{false, true} << int(Qt::Key_F10) << QVector<int>{STOP_ALL_RUNS} << QStringList{};
    }

    void shortcutsDriveEveryRun()
    {
        QFETCH(QList<bool>, paused);
        QFETCH(int, key);
        QFETCH(QVector<int>, commands);
        QFETCH(QStringList, keys);
        // A recording is known by its package and a replay by the path of its record; the window
        // has to hand back the key it was given for either kind.
        const QStringList runKeys{"com.a", "/r/b.config"};
        for (int i = 0; i < paused.size(); ++i) {
            m_plugin->runs << QVariantMap{{"kind", i == 0 ? "record" : "replay"},
                                          {"key", runKeys.at(i)},
                                          {"package", "com.a"},
                                          {"paused", paused.at(i)},
                                          {"round", i},
                                          {"rounds", 0},
                                          {"elapsedMs", 1000}};
        }
        m_window->show();
        // Shortcuts work only in the active window, so the test waits for activation before it
        // presses the key.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        m_plugin->forget();
        QTest::keyClick(m_window, Qt::Key(key));
        QCOMPARE(m_plugin->actions(), commands);
        // Reads the parallel lists of the fake to find which runs were addressed and in what
        // order, which actions() alone does not tell.
        QStringList touched;
        for (int i = 0; i < m_plugin->commands.size(); ++i) {
            const int c = m_plugin->commands.at(i);
            if (c == PAUSE_RUN || c == RESUME_RUN)
                touched << m_plugin->arguments.at(i).value(0).toString();
        }
        QCOMPARE(touched, keys);
    }

    void statusLineShowsTheRuns_data()
    {
        QTest::addColumn<QVariantList>("runs");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << QVariantList{} << "No run";
        // 65400 ms is 65 whole seconds, shown as 01:05; the remaining 400 ms are dropped.
        QTest::newRow("a recording") << QVariantList{QVariantMap{{"kind", "record"},
                                                                 {"key", "com.a"},
                                                                 {"package", "com.a"},
                                                                 {"paused", false},
                                                                 {"round", 0},
                                                                 {"rounds", 0},
                                                                 {"elapsedMs", 65400}}}
                                     << "Recording com.a 01:05";
        // A replay is named after its file without folder and suffix. With 3 rounds the line shows
        // "2/3"; a total of 0 means endless, so only the current round, 7, is shown. Several runs
        // are joined on one line.
        QTest::newRow("a paused replay of rounds and an endless one")
            << QVariantList{QVariantMap{{"kind", "replay"},
                                        {"key", "/r/Swipe.config"},
                                        {"package", "com.a"},
                                        {"paused", true},
                                        {"round", 2},
                                        {"rounds", 3},
                                        {"elapsedMs", 5000}},
                            QVariantMap{{"kind", "replay"},
                                        {"key", "/r/Tap.config"},
                                        {"package", "com.a"},
                                        {"paused", false},
                                        {"round", 7},
                                        {"rounds", 0},
                                        {"elapsedMs", 0}}}
            << QString::fromUtf8("Replaying Swipe, round 2/3, 00:05 (paused) · Replaying Tap, round 7, 00:00");
    }

    void statusLineShowsTheRuns()
    {
        QFETCH(QVariantList, runs);
        QFETCH(QString, text);
        // Set after the window was built and without telling it, so the text can change only
        // through the line's own refresh.
        m_plugin->runs = runs;
        auto* line = m_window->findChild<RunStatusLine*>(QStringLiteral("runStatus"));
        QVERIFY(line);
        // Fed by the plugin, refreshed on its own.
        QTRY_COMPARE_WITH_TIMEOUT(line->text(), text, 5000);
    }

    void refusedStartsLeaveTheWindowIdle_data()
    {
        QTest::addColumn<bool>("replay");
        QTest::newRow("recording") << false;
        QTest::newRow("replay") << true;
    }

    void refusedStartsLeaveTheWindowIdle()
    {
        QFETCH(bool, replay);
        // An explicit false is a refusal, while an invalid QVariant is no answer at all. Both turn
        // into false with toBool(), so the window has to tell them apart before converting.
        m_plugin->startAnswer = false;
        if (replay)
            deliver(pluginEvent(CHECK_RESOLUTION_REQUEST, QStringLiteral("/r/a.config"), 720, 1280));
        else
            m_window->startRecording();
        QCOMPARE(m_window->activity(), MainWindow::Activity::Idle);
        // The bar is part of the start as well: after a refusal none may be left showing.
        QVERIFY(m_window->bars()->visibleBars().isEmpty());
        // A plugin that does not answer (older ones) is taken at its word.
        m_plugin->startAnswer = QVariant();
        // Also shows that a refused start leaves nothing behind that blocks the next one.
        m_window->startRecording();
        QCOMPARE(m_window->activity(), MainWindow::Activity::Recording);
    }

    void placesTheBarsOverTheCanvas()
    {
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_window->startRecording();
        // The plugin shows its bar itself, after the recording has started, so the window has to
        // place it when it appears.
        m_plugin->bar.resize(205, 34);
        m_plugin->bar.show();
        const QPoint canvasTop = m_window->canvas()->mapToGlobal(QPoint(0, 0));
        // The bar is a top-level widget, so pos() is in screen coordinates; the canvas corner is
        // mapped to global to match.
        const QRect onScreen(m_plugin->bar.pos(), m_plugin->bar.size());
        QVERIFY(QRect(canvasTop, m_window->canvas()->size()).contains(onScreen));
        QCOMPARE(m_window->bars()->visibleBars(), QVector<QWidget*>{&m_plugin->bar});
        // The list of visible bars must follow the widget itself, as nothing tells the window that
        // the bar was hidden.
        m_plugin->bar.hide();
        QVERIFY(m_window->bars()->visibleBars().isEmpty());
    }

    // Several instances side by side, driven through the window's named children.
    void canvasesSideBySideAtTheirSizes()
    {
        // Locals are destroyed in reverse order, so the window goes before the prompts and the
        // plugin, just as in cleanup().
        FakePlugin plugin;
        ScriptedPrompts prompts;
        MainWindow window(&plugin, &prompts, nullptr, 3);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The sizes expected by position. All three have the same shape, 0.5625 wide for each unit
        // of height, and differ only in scale.
        const QList<QSize> sizes{{720, 1280}, {1080, 1920}, {540, 960}};
        QVector<QRect> rects;
        QSet<int> ids;
        for (int i = 0; i < 3; ++i) {
            auto* canvas = window.findChild<InstanceCanvas*>(QStringLiteral("instanceCanvas%1").arg(i));
            QVERIFY(canvas);
            QCOMPARE(canvas, window.canvases().at(i));
            QCOMPARE(canvas->screenSize(), sizes.at(i));
            ids << canvas->instanceId();
            // Each canvas reports its screen in its own coordinates. Moving it into the window's
            // coordinates makes the three comparable.
            const QRect screen = canvas->screenRect().translated(canvas->mapTo(&window, QPoint()));
            QVERIFY(canvas->rect().contains(canvas->screenRect()));
            // Drawn to fit, in the shape of its own screen.
            QVERIFY(qAbs(double(screen.width()) / screen.height() - double(sizes.at(i).width()) / sizes.at(i).height())
                    < 0.02);
            rects << screen;
        }
        // The ids have to be distinct and set, because the plugin uses them to tell the instances
        // apart; -1 must not be among them.
        QCOMPARE(ids.size(), 3);
        QVERIFY(!ids.contains(-1));
        QVERIFY(rects.at(0).right() < rects.at(1).left());
        QVERIFY(rects.at(1).right() < rects.at(2).left());
        // The drawn widths keep the order of the real ones: 1080 is drawn wider than 720, and 720
        // wider than 540.
        QVERIFY(rects.at(1).width() > rects.at(0).width());
        QVERIFY(rects.at(0).width() > rects.at(2).width());
        QVERIFY(window.findChild<QPushButton*>(QStringLiteral("playAllInstances"))->isVisible());
    }

    void oneInstanceOffersNoPlayOnAll()
    {
        FakePlugin plugin;
        ScriptedPrompts prompts;
        MainWindow window(&plugin, &prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.canvases().size(), 1);
        // The button has to exist even with a single canvas, as the pointer is used without a
        // check; it is merely hidden.
        QVERIFY(!window.findChild<QPushButton*>(QStringLiteral("playAllInstances"))->isVisible());
        QVERIFY(!window.playsOnAllInstances());
    }

    // With "Play on all instances" on, the play icon's request replays on every canvas at its size
    // without asking about the size; each canvas draws what its own callback received.
    void playOnAllInstances()
    {
        FakePlugin plugin;
        ScriptedPrompts prompts;
        MainWindow window(&plugin, &prompts, nullptr, 3);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* button = window.findChild<QPushButton*>(QStringLiteral("playAllInstances"));
        // The click switches the mode on and starts nothing. The replay comes with the request
        // posted below.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(window.playsOnAllInstances());
        plugin.forget();

        const QString path = QStringLiteral("/records/Sketchpad操作录制.config");
        // deliver() serves the window made by init(), so posting and flushing are repeated here
        // for the local one.
        QCoreApplication::postEvent(&window, pluginEvent(CHECK_RESOLUTION_REQUEST, path, 720, 1280));
        QCoreApplication::sendPostedEvents(&window);
        // The bar is asked for once, each canvas registers its own callback, and a single
        // PLAY_RECORD_ON then starts them all. The plain PLAY_RECORD must not appear.
        QCOMPARE(plugin.actions(),
                 (QVector<int>{GET_RECORDBAR, REGISTER_INSTANCE_PUSHCALLBACK, REGISTER_INSTANCE_PUSHCALLBACK,
                               REGISTER_INSTANCE_PUSHCALLBACK, PLAY_RECORD_ON}));
        QVERIFY(prompts.asked.isEmpty());
        QVariantList targets;
        // Counts the registrations met so far and doubles as the canvas index, so the first
        // registration must belong to the first canvas, and so on.
        int registration = 0;
        for (int i = 0; i < plugin.commands.size(); ++i) {
            if (plugin.commands.at(i) != REGISTER_INSTANCE_PUSHCALLBACK)
                continue;
            const InstanceCanvas* canvas = window.canvases().at(registration);
            QCOMPARE(plugin.arguments.at(i),
                     (QVariantList{QVariant::fromValue(PushChannel::instanceCallbackAddress(registration)), path,
                                   canvas->instanceId()}));
            // Builds the target list from the canvases in the same order, each with its id and
            // real screen size, to compare with what PLAY_RECORD_ON received.
            targets << QVariantMap{{"id", canvas->instanceId()},
                                   {"width", canvas->screenSize().width()},
                                   {"height", canvas->screenSize().height()}};
            ++registration;
        }
        QCOMPARE(plugin.lastArguments(PLAY_RECORD_ON), (QVariantList{path, targets}));
        QCOMPARE(window.activity(), MainWindow::Activity::Replaying);

        // A tap at each instance's own centre, pushed through that instance's callback only.
        for (int i = 0; i < 3; ++i) {
            // The tracking id and the position differ for each instance, so a push drawn on the
            // wrong canvas would show. Instance 1, at 1080 by 1920, gets id 41 at (540, 960).
            const QSize screen = window.canvases().at(i)->screenSize();
            // The address is passed around as a plain pointer and has to be cast back to the
            // callback's exact signature before it is called.
            auto push = reinterpret_cast<PushEventCallback>(PushChannel::instanceCallbackAddress(i));
            for (const QVector<int>& e : QVector<QVector<int>>{{3, 0x2f, 0},
                                                               {3, 0x39, 40 + i},
                                                               {3, 0x35, screen.width() / 2},
                                                               {3, 0x36, screen.height() / 2},
                                                               {0, 0, 0}})
                push(e.at(0), e.at(1), e.at(2), 0);
        }
        for (int i = 0; i < 3; ++i) {
            const InstanceCanvas* canvas = window.canvases().at(i);
            // The pushed events may reach the canvas only once the event loop runs, so the check
            // retries for up to five seconds. More than one trail would mean input from another
            // instance came through.
            QTRY_COMPARE_WITH_TIMEOUT(canvas->replayTrails().trails().size(), 1, 5000);
            QCOMPARE(canvas->replayTrails().trails().first().trackingId, 40 + i);
            QCOMPARE(canvas->replayTrails().trails().first().points.first(),
                     QPoint(canvas->screenSize().width() / 2, canvas->screenSize().height() / 2));
            // Replayed input is kept apart from the user's own, so the live trails stay empty.
            QCOMPARE(canvas->liveTrails().trails().size(), 0);
        }
    }

    void closingEndsTheRuns_data()
    {
        QTest::addColumn<int>("runningType");
        QTest::addColumn<QVector<int>>("stops");
        // STOP_ALL_RUNS is sent even when nothing runs; the older command must not follow it.
        QTest::newRow("nothing runs") << int(TYPE_NONE) << QVector<int>{STOP_ALL_RUNS};
        // A plugin that still reports a run after the stop of all is told by the older command.
        QTest::newRow("a plugin without the stop of all runs")
            << int(TYPE_RECORDING) << QVector<int>{STOP_ALL_RUNS, STOP_RUNNING};
    }

    void closingEndsTheRuns()
    {
        QFETCH(int, runningType);
        QFETCH(QVector<int>, stops);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        // The fake keeps this answer after STOP_ALL_RUNS, so with TYPE_RECORDING it looks like a
        // plugin that did not obey, and STOP_RUNNING has to follow.
        m_plugin->runningType = runningType;
        m_plugin->forget();
        // close() returns true only if the window accepts it, so a running recording must not hold
        // the window open. Closing must not delete the window either, because cleanup() still
        // does.
        QVERIFY(m_window->close());
        QCOMPARE(m_plugin->actions(), stops);
    }
};

TARVIK_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
