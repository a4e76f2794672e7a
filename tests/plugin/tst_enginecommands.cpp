// Codes 0 to 9 of operate(), driven only through the loaded plugin, as a host would.
#include "capturereadiness.h"
#include "logcapture.h"
#include "pluginfixture.h"
#include "pushrecorder.h"
#include "recordfixture.h"
#include "refusals.h"
#include "testenv.h"

#include "TarvikRecordPlugin_global.h"

#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {

// The plugin takes its callback as a void* inside a QVariant, the same form in which the null row
// of badArgumentsAreRefused_data passes one. A callback handed over as another type, such as text,
// counts as null there.
QVariant pointer(PushEventCallback callback)
{
    return QVariant::fromValue(reinterpret_cast<void*>(callback));
}

// Lists regular files only, sorted by name, so a subfolder does not show up. An empty list is how
// the tests tell that no capture wrote anything into the record directory.
QStringList recordFiles()
{
    return QDir(TestEnv::recordDirectory()).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Each test builds its own PluginFixture, calls init() on the plugin, drives it through operate()
// and ends with stop(). Refusals are checked twice: the expected log line is announced with
// ignoreMessage, which fails the test if the line does not come, and refusalsOf returns the
// refusals of that one call for an exact comparison. An empty list from refusalsOf therefore means
// that the call was accepted. The record directory and the PushRecorder singleton are shared by
// all tests, so init() empties both before each test function and each data row.
class TestEngineCommands : public QObject
{
    Q_OBJECT

    // Sends (0, 0, 0, 0) until the running capture takes it; that event is the first step.
    static bool feedUntilAccepted(TarvikPluginInterface* plugin)
    {
        // The leading :: is needed, because this member hides the free function of the same name
        // and a plain call would look up only the member. The step that gets accepted stays in the
        // record, so a test has to count one step more than it feeds afterwards.
        return ::feedUntilAccepted([plugin] { plugin->operate(POLLING_EVENT, {0, 0, 0, 0}); });
    }

private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }

    void init()
    {
        // If this fails, QtTest skips the test function, so no test runs on files left over from
        // another.
        QVERIFY(TestEnv::resetRecordDirectory());
        PushRecorder::instance().clear();
    }

    // Codes 6 and 7 lie inside the range of known codes yet have no handler in operate(). The
    // other rows lie outside the range on both sides, with 34 the first value past its end.
    void codesWithoutHandler_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("post play record callback") << 6;
        QTest::newRow("post record callback") << 7;
        QTest::newRow("one past the last code") << 34;
        QTest::newRow("negative") << -1;
        QTest::newRow("int min") << std::numeric_limits<int>::min();
    }

    void codesWithoutHandler()
    {
        QFETCH(int, code);
        PluginFixture fixture;
        fixture.plugin->init();
        const QString line = QStringLiteral("Q_UNREACHABLE was reached: operate() has no command of code %1").arg(code);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(line));
        // Starts as a valid value so that the isValid() check below means something: it passes
        // only if the call replaced 42 with an invalid QVariant.
        QVariant answer(42);
        QCOMPARE(refusalsOf(fixture.plugin, code, {}, &answer), QStringList{line});
        QVERIFY(!answer.isValid());
        fixture.plugin->stop();
    }

    // The check column holds the text of the failed condition exactly as the refusal line prints
    // it, including the space before the parentheses. Changing such a condition in the plugin,
    // even its spelling, means changing the row here.
    void badArgumentsAreRefused_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("check");
        const QString dir = TestEnv::recordDirectory();
        QTest::newRow("callback missing") << int(REGISTER_CALLBACK) << QVariantList{} << "!args.empty ()";
        QTest::newRow("callback null") << int(REGISTER_CALLBACK) << QVariantList{QVariant::fromValue<void*>(nullptr)}
                                       << "nullptr != callback";
        QTest::newRow("callback as text")
            << int(REGISTER_CALLBACK) << QVariantList{QStringLiteral("0x1234")} << "nullptr != callback";
        QTest::newRow("push three values") << int(PUSH_EVENT) << QVariantList{1, 2, 3} << "args.size () == 4";
        QTest::newRow("push five values") << int(PUSH_EVENT) << QVariantList{1, 2, 3, 4, 5} << "args.size () == 4";
        // No x.config is created. The expected refusal names the callback check, so the row also
        // shows that this check comes before any complaint about the file.
        QTest::newRow("replay without callback")
            << int(START_PLAYRECORD) << QVariantList{dir + "x.config"} << "m_callbackRegistered";
        QTest::newRow("file path missing") << int(SET_FILE_PATH) << QVariantList{} << "args.size () == 1";
        QTest::newRow("file path empty") << int(SET_FILE_PATH) << QVariantList{QString()} << "!path.isEmpty ()";
        QTest::newRow("file path twice") << int(SET_FILE_PATH) << QVariantList{dir, dir} << "args.size () == 1";
        QTest::newRow("polling none") << int(POLLING_EVENT) << QVariantList{} << "args.size () == 4";
        QTest::newRow("start record empty directory")
            << int(START_RECORD) << QVariantList{QString()} << "!path.isEmpty ()";
        // START_RECORD without a value falls back on the directory set earlier. A fresh plugin has
        // none, so the recording path is still empty and the call is refused.
        QTest::newRow("start record never given a directory")
            << int(START_RECORD) << QVariantList{} << "!m_recordThread->recordingPath ().isEmpty ()";
        // Takes off the trailing slash, so that a directory ending in "record/" is passed as
        // "record". The plugin demands the slash, since file names are appended directly to the
        // path.
        QTest::newRow("start record directory without slash")
            << int(START_RECORD) << QVariantList{dir.chopped(1)} << "directory.endsWith (\"/\")";
    }

    // A directory given before is no fallback for one that is refused now.
    void startRecordAfterARefusedDirectoryIsRefused_data()
    {
        QTest::addColumn<bool>("refusedWithStart");
        QTest::newRow("refused directory given with START_RECORD") << true;
        QTest::newRow("refused SET_FILE_PATH before START_RECORD") << false;
    }

    void startRecordAfterARefusedDirectoryIsRefused()
    {
        QFETCH(bool, refusedWithStart);
        const QString dir = TestEnv::recordDirectory();
        // Without a trailing slash this path fails the endsWith check, although its parent is a
        // directory the plugin has just accepted.
        const QString refused = dir + QStringLiteral("elsewhere");
        PluginFixture fixture;
        fixture.plugin->init();
        fixture.plugin->operate(SET_FILE_PATH, {dir});
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(refusal(refusedWithStart ? START_RECORD : SET_FILE_PATH, "directory.endsWith (\"/\")")));
        if (refusedWithStart) {
            QVERIFY(!fixture.plugin->operate(START_RECORD, {refused}).isValid());
        } else {
            fixture.plugin->operate(SET_FILE_PATH, {refused});
            // The refused SET_FILE_PATH must also have cleared the good directory set before it.
            // START_RECORD therefore finds an empty path and reports that, where a kept path would
            // have started a capture in the old directory.
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(refusal(START_RECORD, "!m_recordThread->recordingPath ().isEmpty ()")));
            QVERIFY(!fixture.plugin->operate(START_RECORD, {}).isValid());
        }
        // This debug line is what a polling event gets when no capture is running. Since
        // ignoreMessage fails the test if the line is missing, it proves that the refused
        // START_RECORD started nothing.
        QTest::ignoreMessage(QtDebugMsg, "Sorry, You can't record right now until you are ready.");
        fixture.plugin->operate(POLLING_EVENT, {1, 2, 3, 4});
        fixture.plugin->stop();
        QVERIFY(recordFiles().isEmpty());
        QVERIFY(!QFileInfo::exists(refused));
    }

    void badArgumentsAreRefused()
    {
        QFETCH(int, code);
        QFETCH(QVariantList, args);
        QFETCH(QString, check);
        PluginFixture fixture;
        fixture.plugin->init();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(code, check)));
        // Comparing with a list of one entry demands exactly one refusal: a second check failing
        // after the first, or the call going on past it, would show up as an extra line.
        QCOMPARE(refusalsOf(fixture.plugin, code, args), QStringList{refusal(code, check)});
        fixture.plugin->stop(); // a capture started by mistake would be written out here
        QVERIFY(recordFiles().isEmpty());
        QCOMPARE(PushRecorder::instance().count(), 0);
    }

    // A registration that was refused must not set the registered flag. Otherwise the replay would
    // start with no callback to push to.
    void replayWithoutCallbackIsRefusedEvenAfterAFailedRegistration()
    {
        PluginFixture fixture;
        fixture.plugin->init();
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(REGISTER_CALLBACK, "nullptr != callback")));
        fixture.plugin->operate(REGISTER_CALLBACK, {QVariant::fromValue<void*>(nullptr)});
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(START_PLAYRECORD, "m_callbackRegistered")));
        QCOMPARE(refusalsOf(fixture.plugin, START_PLAYRECORD, {TestEnv::recordDirectory() + "x.config"}),
                 QStringList{refusal(START_PLAYRECORD, "m_callbackRegistered")});
        fixture.plugin->stop();
    }

    // The host names the folder: the record directory, or one of its own, where the engine capture
    // writes and from where the engine replay plays.
    void recordThenReplayEndToEnd_data()
    {
        // An empty folder stands for the record directory. The other row has a space in its name,
        // so paths with spaces are covered too.
        QTest::addColumn<QString>("folder");
        QTest::newRow("record directory") << QString();
        QTest::newRow("a folder of the host's own") << QStringLiteral("host records/");
    }

    void recordThenReplayEndToEnd()
    {
        QFETCH(QString, folder);
        PluginFixture fixture;
        TarvikPluginInterface* plugin = fixture.plugin;
        plugin->init();
        const QString hostFolder = QDir::homePath() + QLatin1Char('/') + folder;
        QDir(hostFolder).removeRecursively();
        const QString dir = folder.isEmpty() ? TestEnv::recordDirectory() : hostFolder;

        QCOMPARE(refusalsOf(plugin, SET_FILE_PATH, {dir}), QStringList());
        QCOMPARE(refusalsOf(plugin, START_RECORD), QStringList());
        QVERIFY(feedUntilAccepted(plugin));
        // The values include a negative one, -1, and a nonzero event type, so a lost sign or a
        // dropped fourth field would show in the comparison after the replay.
        const QVector<QVector<int>> fed = {{3, 57, 12, 0}, {3, 53, 360, 0}, {1, 330, 1, 1}, {0, 0, -1, 0}};
        for (const QVector<int>& e : fed)
            QCOMPARE(refusalsOf(plugin, POLLING_EVENT, {e[0], e[1], e[2], e[3]}), QStringList());
        QCOMPARE(refusalsOf(plugin, STOP_RECORD), QStringList());

        const QString config = dir + QStringLiteral("操作录制.config");
        const QString steps = dir + QStringLiteral("操作录制.record");
        // STOP_RECORD returns before the files need to be there, hence the wait. Only the
        // description is waited for and the step file is opened right after it, so the test relies
        // on the step file being complete once the description exists.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(config), 10000);
        QFile stepFile(steps);
        QVERIFY(stepFile.open(QIODevice::ReadOnly));
        // A step takes 16 bytes on disk. Four fed steps and the one from feedUntilAccepted make 5
        // * 16 = 80 bytes.
        QCOMPARE(stepFile.size(), qint64(16 * (fed.size() + 1)));
        QFile configFile(config);
        QVERIFY(configFile.open(QIODevice::ReadOnly));
        const QJsonObject description = QJsonDocument::fromJson(configFile.readAll()).object();
        QCOMPARE(description.value(keyFileName).toString(), steps);

        QCOMPARE(refusalsOf(plugin, REGISTER_CALLBACK, {pointer(&PushRecorder::callback)}), QStringList());
        QCOMPARE(refusalsOf(plugin, START_PLAYRECORD, {config}), QStringList());
        // The record ends with a finger down (tracking id 12, BTN_TOUCH 1): the replay's end lifts
        // it, in one frame, with the kinds of the steps that put it down.
        const QVector<QVector<int>> release = {{3, 47, 0, 0}, {3, 57, -1, 0}, {1, 330, 0, 1}, {0, 0, 0, 0}};
        // Expects 1 accepted step, 4 fed steps and 4 release steps, 9 pushes in all.
        QTRY_COMPARE_WITH_TIMEOUT(PushRecorder::instance().count(), fed.size() + 1 + release.size(), 10000);
        const QVector<PushedEvent> pushed = PushRecorder::instance().events();
        QCOMPARE(pushed.first().type, 0);
        // Index 0 of pushed is the step from feedUntilAccepted, hence the i + 1. For i = 0 to 3
        // the push must equal the fed step; from i = 4 on it must equal the release frame, so i =
        // 5 compares pushed.at(6) with release.at(1), the tracking id -1.
        for (int i = 0; i < fed.size() + release.size(); ++i) {
            const PushedEvent& p = pushed.at(i + 1);
            QCOMPARE(QVector<int>({p.type, p.code, p.value, p.eventType}),
                     i < fed.size() ? fed.at(i) : release.at(i - fed.size()));
            QVERIFY(p.thread != QThread::currentThreadId()); // the replay pushes from its own thread
        }

        // PUSH_EVENT calls the callback at once, on the caller's thread.
        QCOMPARE(refusalsOf(plugin, PUSH_EVENT, {3, 47, 1, 0}), QStringList());
        const PushedEvent direct = PushRecorder::instance().events().last();
        QCOMPARE(QVector<int>({direct.type, direct.code, direct.value, direct.eventType}), QVector<int>({3, 47, 1, 0}));
        QCOMPARE(direct.thread, QThread::currentThreadId());
        plugin->stop();
        // With a folder of the host's own, nothing may have been written to the record directory
        // as well.
        if (!folder.isEmpty())
            QCOMPARE(recordFiles(), QStringList());
    }

    // A description of the host's own folder is played wherever it lies; what its "fileName" names
    // is taken only from that folder or the record directory, a regular step file, no link.
    void replayOfAHostFolderTakesOnlyItsStepFile_data()
    {
        // The words in angle brackets are placeholders, which the test replaces with real paths
        // because those are known only at run time. The name ends up in the description's file
        // name entry.
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("played");
        QTest::newRow("step file beside it") << "<folder>Game.record" << true;
        QTest::newRow("step file in the record directory") << "<records>Game.record" << true;
        QTest::newRow("another machine's path, its step file beside it")
            << "/home/someone/config/record/Game.record" << true;
        QTest::newRow("its folder named through a link") << "<folderlink>Game.record" << true;
        QTest::newRow("its folder named with ./ and ..") << "<folder>./../host records/Game.record" << true;
        QTest::newRow("another folder named with ..") << "<folder>../other/Game.record" << false;
        QTest::newRow("/proc/self/pagemap") << "/proc/self/pagemap" << false;
        QTest::newRow("a FIFO beside it") << "<folder>Fifo.record" << false;
        QTest::newRow("a symbolic link beside it") << "<folder>Link.record" << false;
        QTest::newRow("a step file in another folder") << "<other>Game.record" << false;
        // This file lies in the right folder and is a regular file, but it is the description
        // itself and not a step file.
        QTest::newRow("a description beside it") << "<folder>Game.config" << false;
    }

    void replayOfAHostFolderTakesOnlyItsStepFile()
    {
        QFETCH(QString, named);
        QFETCH(bool, played);
        const QString folder = QDir::homePath() + QStringLiteral("/host records/");
        const QString other = QDir::homePath() + QStringLiteral("/other/");
        for (const QString& dir : {folder, other}) {
            QDir(dir).removeRecursively();
            QVERIFY(QDir().mkpath(dir));
        }
        // Relative motion holds nothing down, so the replay adds no release frame.
        const QVector<FixtureStep> steps{{2, 0, 7, 0, 0}, {0, 0, 0, 0, 0}};
        const QByteArray stepBytes = encodeSteps(steps);
        // The step file is put beside the description only in rows that expect it to be played
        // from there. In the other rows a Game.record in that place could be picked up by its bare
        // name and hide where the replay really looked. This has to be decided before the
        // placeholders are replaced, as the comparisons are with the raw row text.
        const bool besideIsNamed = named.endsWith(QLatin1String("host records/Game.record"))
            || named == QLatin1String("<folder>Game.record") || named == QLatin1String("<folderlink>Game.record")
            || named.startsWith(QLatin1String("/home/someone"));
        if (besideIsNamed)
            QVERIFY(writeBytes(folder + QStringLiteral("Game.record"), stepBytes));
        if (named.startsWith(QLatin1String("<records>")))
            QVERIFY(writeBytes(TestEnv::recordDirectory() + QStringLiteral("Game.record"), stepBytes));
        // Written in every row, so the rows that point to the other folder are turned down for the
        // place and not because the file is missing.
        QVERIFY(writeBytes(other + QStringLiteral("Game.record"), stepBytes));
        // Opening a FIFO for reading blocks while nobody writes to it. A replay that tried would
        // hang and run into the timeout below. mkfifo also fails on an existing name, which is why
        // the folders are emptied first.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + QStringLiteral("Fifo.record")).constData(), 0600), 0);
        // The link leads to a valid step file, so being a link is the only thing that can rule it
        // out.
        QVERIFY(QFile::link(other + QStringLiteral("Game.record"), folder + QStringLiteral("Link.record")));
        const QString folderLink = QDir::homePath() + QStringLiteral("/records link");
        // Removes the link left by the previous row, not the folder behind it. QFile::link does
        // not overwrite, so the next call would fail otherwise.
        QFile::remove(folderLink);
        QVERIFY(QFile::link(folder, folderLink));
        named.replace(QLatin1String("<folderlink>"), folderLink + QLatin1Char('/'));
        named.replace(QLatin1String("<folder>"), folder);
        named.replace(QLatin1String("<records>"), TestEnv::recordDirectory());
        named.replace(QLatin1String("<other>"), other);
        const QString config = folder + QStringLiteral("Game.config");
        QVERIFY(writeBytes(config, QJsonDocument(captureDescription(named, 0)).toJson()));

        PluginFixture fixture;
        TarvikPluginInterface* plugin = fixture.plugin;
        plugin->init();
        LogCapture log;
        plugin->operate(REGISTER_CALLBACK, {pointer(&PushRecorder::callback)});
        // The call is accepted even in rows with a bad step file. The file is judged later, in the
        // replay itself, so the outcome can only be read from the log.
        QCOMPARE(refusalsOf(plugin, START_PLAYRECORD, {config}), QStringList());
        // Both texts must match the plugin's log output letter for letter, including the spelling
        // "reocrd".
        const QString end = played ? QStringLiteral("End of play reocrd") : QStringLiteral("Exception when read file.");
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(end), 10000);
        plugin->stop();
        QCOMPARE(PushRecorder::instance().count(), played ? steps.size() : 0);
        // 7 is the value of the relative motion step, so the pushes came from the step file
        // written above.
        if (played)
            QCOMPARE(PushRecorder::instance().events().first().value, 7);
    }

    // Only a single value is taken as a directory. With two, START_RECORD uses the path from
    // SET_FILE_PATH, so the record appears there and /nowhere is not created.
    void startRecordWithTwoValuesIgnoresThemAndStarts()
    {
        PluginFixture fixture;
        TarvikPluginInterface* plugin = fixture.plugin;
        plugin->init();
        plugin->operate(SET_FILE_PATH, {TestEnv::recordDirectory()});
        QCOMPARE(refusalsOf(plugin, START_RECORD, {QStringLiteral("/nowhere/"), 7}), QStringList());
        QVERIFY(feedUntilAccepted(plugin));
        plugin->operate(STOP_RECORD, {});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(TestEnv::recordDirectory() + QStringLiteral("操作录制.config")), 10000);
        QVERIFY(!QDir(QStringLiteral("/nowhere")).exists());
        plugin->stop();
    }

    // Stopping or pausing with nothing running is accepted without a refusal, and neither that nor
    // the final stop() may leave an empty record behind.
    void stopRecordBeforeStartDoesNothing()
    {
        PluginFixture fixture;
        fixture.plugin->init();
        QCOMPARE(refusalsOf(fixture.plugin, STOP_RECORD), QStringList());
        QCOMPARE(refusalsOf(fixture.plugin, PAUSE_RECORD), QStringList());
        fixture.plugin->stop();
        QVERIFY(recordFiles().isEmpty());
    }

    void pushEventAfterPauseCallsNothing()
    {
        // A record that replays until stopped keeps the engine replay running while we look.
        const QString config = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Endless"),
                                               {{1, 2, 3, 0, 0}, {1, 2, 3, 60000000, 0}}, 120000000,
                                               QJsonObject{{keyManualStops, true}});
        QVERIFY(!config.isEmpty());
        PluginFixture fixture;
        TarvikPluginInterface* plugin = fixture.plugin;
        plugin->init();
        plugin->operate(REGISTER_CALLBACK, {pointer(&PushRecorder::callback)});
        // Shows first that the direct push works. Without this, the unchanged count after the
        // pause could also come from a callback that was never reached.
        plugin->operate(PUSH_EVENT, {9, 9, 9, 9});
        QCOMPARE(PushRecorder::instance().count(), 1);
        plugin->operate(START_PLAYRECORD, {config});
        // The first step, due at once, shows that the replay loop runs; the next is a minute away.
        QTRY_COMPARE_WITH_TIMEOUT(PushRecorder::instance().count(), 2, 10000);
        QCOMPARE(refusalsOf(plugin, PAUSE_RECORD), QStringList());
        plugin->operate(PUSH_EVENT, {9, 9, 9, 9});
        // Still 2, one direct push and the first replay step: PUSH_EVENT no longer reaches the
        // callback after PAUSE_RECORD.
        QCOMPARE(PushRecorder::instance().count(), 2);
        plugin->stop(); // interrupts the endless replay and waits for it
    }

    // The only step is due after 60000000 microseconds, one minute, so the first replay is still
    // running when the second START_PLAYRECORD arrives.
    void secondReplayWhileRunningIsRefused()
    {
        const QString config = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Endless"),
                                               {{1, 2, 3, 60000000, 0}}, 120000000,
                                               QJsonObject{{keyManualStops, true}});
        QVERIFY(!config.isEmpty());
        PluginFixture fixture;
        fixture.plugin->init();
        fixture.plugin->operate(REGISTER_CALLBACK, {pointer(&PushRecorder::callback)});
        fixture.plugin->operate(START_PLAYRECORD, {config});
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(START_PLAYRECORD, "!m_playThread->isRunning ()")));
        QCOMPARE(refusalsOf(fixture.plugin, START_PLAYRECORD, {config}),
                 QStringList{refusal(START_PLAYRECORD, "!m_playThread->isRunning ()")});
        fixture.plugin->stop();
    }
};

// Q_OBJECT sits in a .cpp file here, so the generated moc code has to be included at the end of
// this same file, after the class is complete. Without it the test would not link.
TARVIK_TEST_MAIN(TestEngineCommands)
#include "tst_enginecommands.moc"
