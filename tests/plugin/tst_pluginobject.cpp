// The plugin as a host meets it: loaded from its library file, identified, started and stopped.
#include "capturereadiness.h"
#include "pluginfixture.h"
#include "refusals.h"
#include "testenv.h"

#include "TarvikRecordPlugin_global.h"

#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

// Takes the plugin through its life with nothing but the library file and the interface, using a
// new PluginFixture in each test. The tests go from metadata and casts, through repeated init()
// and stop(), to commands sent outside the started state and destruction during a capture. The
// refusal counter is installed once for the whole class, while the record directory is reset
// before each test, so a check for files sees only what that test caused.
class TestPluginObject : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void loaderShowsIidAndClassName()
    {
        PluginFixture fixture;
        QVERIFY2(fixture.object(), qPrintable(fixture.loader().errorString()));
        const QJsonObject meta = fixture.loader().metaData();
        QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("com.tarvik.halvorntech"));
        QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("TarvikRecordPlugin"));
        // MetaData holds the JSON that a plugin names with FILE in Q_PLUGIN_METADATA; empty means
        // it brings none.
        QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());
    }

    void castsToTheInterfaceByIid()
    {
        PluginFixture fixture;
        QVERIFY(fixture.plugin);
        QVERIFY(fixture.object()->inherits("TarvikRecordPlugin"));
        // moc's qt_metacast() answers to both strings for an interface listed in Q_INTERFACES.
        // qobject_cast relies on the iid, so this lookup is what a host's cast depends on.
        QVERIFY(fixture.object()->qt_metacast(TarvikPluginInterface_iid));
        QVERIFY(fixture.object()->qt_metacast("TarvikPluginInterface"));
    }

    void identityBeforeAndAfterInit()
    {
        PluginFixture fixture;
        TarvikPluginInterface* plugin = fixture.plugin;
        QVERIFY(plugin);
        // Round 0 reads the identity before any init(), round 1 after the first. The init() ending
        // round 1 is therefore a second one without a stop() between.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(plugin->name(), QStringLiteral("Tarvik Recording Operation Plugin"));
            QCOMPARE(plugin->type(), 2);
            QCOMPARE(plugin->version(), 10000);
            plugin->init();
        }
        plugin->stop();
    }

    void stopBeforeInitAndTwiceReturns()
    {
        PluginFixture fixture;
        QVERIFY(fixture.plugin);
        fixture.plugin->stop();
        fixture.plugin->init();
        fixture.plugin->stop();
        fixture.plugin->stop();
    }

    void widgetOfUnknownKindIsNull()
    {
        PluginFixture fixture;
        fixture.plugin->init();
        QCOMPARE(fixture.plugin->widget(1), nullptr);
        QCOMPARE(fixture.plugin->widget(-1), nullptr);
        fixture.plugin->stop();
    }

    void operateBeforeInitIsRefused()
    {
        PluginFixture fixture;
        // Has to be set before the command runs; QtTest fails the test if the expected warning
        // never comes.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(START_RECORD, "m_inited")));
        QCOMPARE(refusalsOf(fixture.plugin, START_RECORD, {TestEnv::recordDirectory()}),
                 QStringList{refusal(START_RECORD, "m_inited")});
        QVERIFY(QDir(TestEnv::recordDirectory()).entryList(QDir::Files).isEmpty());
    }

    void commandsAfterStopAreRefused()
    {
        PluginFixture fixture;
        fixture.plugin->init();
        fixture.plugin->stop();
        // After stop() the refusal names the missing threads, not m_inited as before the first
        // init().
        const QString check = QStringLiteral("nullptr != m_recordThread && nullptr != m_playThread");
        for (int code : {POLLING_EVENT, START_RECORD, PAUSE_RECORD})
            QTest::ignoreMessage(QtWarningMsg, qPrintable(refusal(code, check)));
        QCOMPARE(refusalsOf(fixture.plugin, POLLING_EVENT, {1, 2, 3, 4}), QStringList{refusal(POLLING_EVENT, check)});
        QCOMPARE(refusalsOf(fixture.plugin, START_RECORD, {TestEnv::recordDirectory()}),
                 QStringList{refusal(START_RECORD, check)});
        QCOMPARE(refusalsOf(fixture.plugin, PAUSE_RECORD), QStringList{refusal(PAUSE_RECORD, check)});
        QVERIFY(QDir(TestEnv::recordDirectory()).entryList(QDir::Files).isEmpty());
    }

    void destroyingWhileCapturingDoesNotAbort()
    {
        const QString dir = TestEnv::recordDirectory();
        // On the heap, so that the test picks the moment of destruction.
        auto* fixture = new PluginFixture;
        fixture->plugin->init();
        QCOMPARE(refusalsOf(fixture->plugin, START_RECORD, {dir}), QStringList());
        QVERIFY(feedUntilAccepted([&] { fixture->plugin->operate(POLLING_EVENT, {3, 57, 1, 1}); }));
        // Must interrupt and wait for the capture, not kill the process: the capture then ends
        // the normal way and writes its one step.
        delete fixture;
        QCOMPARE(QDir(dir).entryList(QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("操作录制.config"), QStringLiteral("操作录制.record")}));
        // A step takes 16 bytes, so the one accepted event is all that was written.
        QCOMPARE(QFileInfo(dir + QStringLiteral("操作录制.record")).size(), qint64(16));
    }
};

TARVIK_TEST_MAIN(TestPluginObject)
#include "tst_pluginobject.moc"
