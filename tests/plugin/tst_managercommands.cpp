// Codes 10 to 26 of operate() that answer questions or set state, and the refusals of bad input.
#include "hostharness.h"
#include "refusals.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtWidgets/QFrame>

// Drives the plugin through operate() and judges it by the returned QVariant, the warning it logs
// and the state it leaves behind. An expected refusal is announced with QTest::ignoreMessage,
// which swallows the warning and fails the test if it never comes, so the announcement has to
// precede the call. The record directory is reset before each test and data row, and a test that
// needs records writes them before it builds the harness. An invalid QVariant alone does not prove
// a refusal, since an accepted SET_WINDOW_SIZE returns one too.
class TestManagerCommands : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void widgetIsMadeOnceAndHandedOutAgain()
    {
        HostHarness host;
        QVERIFY(host.view);
        // Compares pointers: a second request has to return the very widget the harness already
        // holds, not a new one that looks the same.
        QCOMPARE(host.plugin->widget(RECORD_VIEW), host.view.data());
        QCOMPARE(host.plugin->widget(1), nullptr);
    }

    void windowSizeRoundTrip()
    {
        HostHarness host;
        // The question has to come before the first SET_WINDOW_SIZE; once a size is set, this
        // refusal can no longer be provoked.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(GET_WINDOW_SIZE, "m_bHasSetWindowSize")));
        QVERIFY(!host.op(GET_WINDOW_SIZE).isValid());
        QVERIFY(!host.op(SET_WINDOW_SIZE, {800, 600, 400, 300}).isValid());
        QCOMPARE(host.op(GET_WINDOW_SIZE).toList(), QVariantList({800, 600, 400, 300}));
    }

    // The filter answers true only while a recording runs and the package asked about is another
    // one: with com.example.a recording, a itself gives false and com.example.b gives true. With
    // nothing recording, both packages asked about give false.
    void runningFilter()
    {
        HostHarness host;
        const QString a = QStringLiteral("com.example.a");
        QCOMPARE(host.op(RUNNING_FILTER, {a}).toBool(), false);
        QCOMPARE(host.op(RUNNING_FILTER, {QStringLiteral("com.other")}).toBool(), false);

        host.declare(a);
        host.op(RECORD_EVENT, {a, 7, 720, 1280, QStringLiteral("A")});
        QCOMPARE(host.op(RUNNING_FILTER, {a}).toBool(), false);
        QCOMPARE(host.op(RUNNING_FILTER, {QStringLiteral("com.example.b")}).toBool(), true);
        QCOMPARE(host.op(GET_RECORD_PACKAGENAME).toString(), a);
        host.op(STOP_RUNNING);
        // No event was fed, so the stopped recording ends as EMPTY_RECORD. Waiting for it lets the
        // recording finish before the harness goes.
        QVERIFY(host.waitFor(EMPTY_RECORD));
    }

    void appPackageFiltersTheList()
    {
        const QString dir = TestEnv::recordDirectory();
        QVERIFY(!writeRecordPair(dir, QStringLiteral("Alpha"), {{1, 1, 1, 0, 0}}, 1000, {{keyPackageName, "com.a"}})
                     .isEmpty());
        QVERIFY(!writeRecordPair(dir, QStringLiteral("Beta"), {{1, 1, 1, 0, 0}}, 1000, {{keyPackageName, "com.b"}})
                     .isEmpty());
        HostHarness host;
        // isVisible() is false below a hidden parent, so without show() the checks for a visible
        // entry would fail and those for a hidden one would prove nothing.
        host.view->show();
        // An entry filtered out gives its widgets up: each is looked for again after a switch.
        auto shown = [&](const QString& package, const QString& name) {
            // The frame is found by its object name, package, '#', description path and "#3"; a
            // change to that naming makes entries look filtered out.
            auto* frame = host.view->findChild<QFrame*>(package + "#" + dir + name + ".config#3");
            return frame && frame->isVisible();
        };
        QVERIFY(shown("com.a", "Alpha") && shown("com.b", "Beta"));
        host.declare(QStringLiteral("com.a"));
        QVERIFY(shown("com.a", "Alpha"));
        QVERIFY(!shown("com.b", "Beta"));
        host.declare(QStringLiteral("com.b"));
        QVERIFY(!shown("com.a", "Alpha"));
        QVERIFY(shown("com.b", "Beta"));
    }

    // The message column has to match the logged line character for character, down to the blank
    // in "size ()" that some conditions have and others lack. Changing the spelling of a checked
    // condition in the plugin therefore breaks its row here.
    void badInputIsRefused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("delete without path")
            << int(DELETE_RECORD) << QVariantList{} << refusal(DELETE_RECORD, "args.size () == 1");
        // The list holds one empty string, so it passes the count check and reaches the check for
        // an empty path.
        QTest::newRow("delete empty path")
            << int(DELETE_RECORD) << QVariantList{QString()} << refusal(DELETE_RECORD, "!path.isEmpty ()");
        QTest::newRow("apply missing file")
            << int(APPLY_SETTING) << QVariantList{"/nowhere.config"} << refusal(APPLY_SETTING, "file.exists ()");
        QTest::newRow("play two paths") << int(PLAY_RECORD) << QVariantList{"a", "b"}
                                        << refusal(PLAY_RECORD, "args.size () == 1");
        QTest::newRow("play empty path") << int(PLAY_RECORD) << QVariantList{QString()}
                                         << refusal(PLAY_RECORD, "!path.isEmpty ()");
        QTest::newRow("bar without key") << int(GET_RECORDBAR) << QVariantList{1}
                                         << refusal(GET_RECORDBAR, "args.size () == 2");
        // This refusal is no failed precondition, so its text is put together here instead of by
        // refusal().
        QTest::newRow("bar of mode 2") << int(GET_RECORDBAR) << QVariantList{2, "com.a"}
                                       << QString(QStringLiteral("Q_UNREACHABLE was reached: no bar of mode 2; ")
                                                  + takes(GET_RECORDBAR));
        QTest::newRow("bar of empty key")
            << int(GET_RECORDBAR) << QVariantList{1, QString()} << refusal(GET_RECORDBAR, "!key.isEmpty ()");
        // The null is wrapped as a void* and a second value follows, so the call has the right
        // shape and fails on the pointer itself.
        QTest::newRow("null push callback")
            << int(REGISTER_PUSHCALLBACK) << QVariantList{QVariant::fromValue<void*>(nullptr), "p"}
            << refusal(REGISTER_PUSHCALLBACK, "nullptr != callback");
        QTest::newRow("record with four values")
            << int(RECORD_EVENT) << QVariantList{"com.a", 1, 2, 3} << refusal(RECORD_EVENT, "args.size () == 5");
        QTest::newRow("record empty package") << int(RECORD_EVENT) << QVariantList{QString(), 1, 2, 3, "A"}
                                              << refusal(RECORD_EVENT, "!packageName.isEmpty ()");
        // Five values pass the count check; the text "Notes" in second place is what gets the call
        // refused.
        QTest::newRow("record with the app name where the instance id goes")
            << int(RECORD_EVENT) << QVariantList{"com.a", "Notes", 1, 720, 1280}
            << refusal(RECORD_EVENT, "instance id, width and height are numbers");
        QTest::newRow("watch with four values")
            << int(WATCH_EVENT) << QVariantList{"com.a", 1, 2, 3} << refusal(WATCH_EVENT, "args.size () == 5");
        QTest::newRow("app package without ids")
            << int(SET_APP_PACKAGE) << QVariantList{"com.a"} << refusal(SET_APP_PACKAGE, "args.size () == 3");
        QTest::newRow("filter empty package")
            << int(RUNNING_FILTER) << QVariantList{QString()} << refusal(RUNNING_FILTER, "!packageName.isEmpty()");
        QTest::newRow("filter two packages")
            << int(RUNNING_FILTER) << QVariantList{"a", "b"} << refusal(RUNNING_FILTER, "args.size() == 1");
        QTest::newRow("window size of three")
            << int(SET_WINDOW_SIZE) << QVariantList{1, 2, 3} << refusal(SET_WINDOW_SIZE, "args.size() == 4");
        QTest::newRow("null main window") << int(SET_MAINUI) << QVariantList{QVariant::fromValue<void*>(nullptr)}
                                          << refusal(SET_MAINUI, "nullptr != w");
        QTest::newRow("main window missing")
            << int(SET_MAINUI) << QVariantList{} << refusal(SET_MAINUI, "!args.isEmpty ()");
    }

    void badInputIsRefused()
    {
        QFETCH(int, code);
        QFETCH(QVariantList, args);
        QFETCH(QString, message);
        HostHarness host;
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
        QVERIFY(!host.op(code, args).isValid());
        QCOMPARE(host.runningType(), int(TYPE_NONE));
        // init() left the directory empty, so a file found here would have been written by the
        // refused command.
        QVERIFY(QDir(TestEnv::recordDirectory()).entryList(QDir::Files).isEmpty());
    }

    // The settings panel rewrites the file it is given: a JSON file elsewhere, reached directly or
    // through a link in the record directory, stays as it is.
    void applySettingOutsideTheRecordDirectoryIsRefused_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("elsewhere") << false;
        QTest::newRow("through a link in the record directory") << true;
    }

    void applySettingOutsideTheRecordDirectoryIsRefused()
    {
        QFETCH(bool, throughLink);
        const QString outside = QDir::homePath() + QStringLiteral("/outside/");
        QDir().mkpath(outside);
        const QString target = outside + QStringLiteral("settings.config");
        // Well-formed JSON, so the refusal cannot be put down to a file that does not parse; the
        // bytes are compared afterwards to show that nothing rewrote it.
        const QByteArray contents("{\"repeatTimes\": 5, \"keep\": true}");
        QVERIFY(writeBytes(target, contents));
        QString given = target;
        if (throughLink) {
            // In this row the path itself lies inside the record directory and only the link's
            // target does not, so a check of the path's text alone would let it through.
            given = TestEnv::recordDirectory() + QStringLiteral("settings.config");
            QVERIFY(QFile::link(target, given));
        }
        HostHarness host;
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(refusal(APPLY_SETTING, "description inside the record directory")));
        QVERIFY(!host.op(APPLY_SETTING, {given}).isValid());
        QCOMPARE(readFile(target), contents);
        // init() resets the record directory, not this one, so the test removes it itself.
        QDir(outside).removeRecursively();
    }

    void stopRunningWithNothingRunning()
    {
        HostHarness host;
        QVERIFY(!host.op(STOP_RUNNING).isValid());
        QCOMPARE(host.runningType(), int(TYPE_NONE));
    }

    void commandsBeforeTheListExistAreRefused()
    {
        // Uses the bare fixture and never asks for widget(RECORD_VIEW), because the harness comes
        // with a view and the missing view is the point here.
        PluginFixture fixture;
        fixture.plugin->init();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(SET_APP_PACKAGE, "nullptr != m_recordView")));
        QVERIFY(!fixture.plugin->operate(SET_APP_PACKAGE, {"com.a", 1, 0}).isValid());
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(RECORD_EVENT, "nullptr != m_recordView")));
        // The two refusals answer differently: SET_APP_PACKAGE gives an invalid QVariant,
        // RECORD_EVENT a valid one holding false.
        QCOMPARE(fixture.plugin->operate(RECORD_EVENT, {"com.a", 1, 720, 1280, "A"}), QVariant(false));
        fixture.plugin->stop();
    }

    // A host may still ask after stop(): the running type and the filter have to answer as they do
    // when idle, without a view of a running recording.
    void commandsAfterStopStillAnswer()
    {
        HostHarness host;
        host.plugin->stop();
        QCOMPARE(host.runningType(), int(TYPE_NONE));
        QCOMPARE(host.op(RUNNING_FILTER, {"com.a"}).toBool(), false);
    }
};

TARVIK_TEST_MAIN(TestManagerCommands)
#include "tst_managercommands.moc"
