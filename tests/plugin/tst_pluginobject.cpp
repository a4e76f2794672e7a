// The plugin as a host meets it: loaded from its library file, identified, started and stopped.
#include "pluginfixture.h"
#include "testenv.h"

#include "TarvikRecordPlugin_global.h"

#include <QtCore/QJsonObject>
#include <QtTest/QtTest>

class TestPluginObject : public QObject
{
    Q_OBJECT
private slots:
    void init() { TestEnv::resetRecordDirectory(); }

    void loaderShowsIidAndClassName()
    {
        PluginFixture fixture;
        QVERIFY2(fixture.object(), qPrintable(fixture.loader().errorString()));
        const QJsonObject meta = fixture.loader().metaData();
        QCOMPARE(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("com.tarvik.halvorntech"));
        QCOMPARE(meta.value(QStringLiteral("className")).toString(), QStringLiteral("TarvikRecordPlugin"));
        QVERIFY(meta.value(QStringLiteral("MetaData")).toObject().isEmpty());
    }

    void castsToTheInterfaceByIid()
    {
        PluginFixture fixture;
        QVERIFY(fixture.plugin);
        QVERIFY(fixture.object()->inherits("TarvikRecordPlugin"));
        QVERIFY(fixture.object()->qt_metacast(TarvikPluginInterface_iid));
        QVERIFY(fixture.object()->qt_metacast("TarvikPluginInterface"));
    }

    void identityBeforeAndAfterInit()
    {
        PluginFixture fixture;
        TarvikPluginInterface* plugin = fixture.plugin;
        QVERIFY(plugin);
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
        QTest::ignoreMessage(QtWarningMsg, "Precondition failed: m_inited");
        const QVariant result = fixture.plugin->operate(START_RECORD, {TestEnv::recordDirectory()});
        QVERIFY(!result.isValid());
        QVERIFY(QDir(TestEnv::recordDirectory()).entryList(QDir::Files).isEmpty());
    }

    void commandsAfterStopAreRefused()
    {
        PluginFixture fixture;
        fixture.plugin->init();
        fixture.plugin->stop();
        QVERIFY(!fixture.plugin->operate(POLLING_EVENT, {1, 2, 3, 4}).isValid());
        QVERIFY(!fixture.plugin->operate(START_RECORD, {TestEnv::recordDirectory()}).isValid());
        QVERIFY(!fixture.plugin->operate(PAUSE_RECORD, {}).isValid());
        QVERIFY(QDir(TestEnv::recordDirectory()).entryList(QDir::Files).isEmpty());
    }

    void destroyingWhileCapturingDoesNotAbort()
    {
        auto* fixture = new PluginFixture;
        fixture->plugin->init();
        fixture->plugin->operate(START_RECORD, {TestEnv::recordDirectory()});
        delete fixture; // must interrupt and wait for the capture, not kill the process
        QVERIFY(true);
    }
};

TARVIK_TEST_MAIN(TestPluginObject)
#include "tst_pluginobject.moc"
