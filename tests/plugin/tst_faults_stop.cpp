// A host that stops or drops the plugin while it works: during a capture the record is still
// written whole, during a replay the replay ends at once and pushes nothing more; records that
// were there before are never touched.
#include "faultfixture.h"
#include "pluginfixture.h"
#include "pushrecorder.h"
#include "testenv.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

#include <atomic>

namespace {

std::atomic<int> g_refusedEvents {0};
QtMessageHandler g_previousHandler = nullptr;

void countRefusals(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Sorry, You can't record right now until you are ready.")))
        ++g_refusedEvents;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// The capture takes events once its clock runs; until then each one is refused with a log line.
bool feedUntilAccepted(TarvikPluginInterface* plugin)
{
    for (int attempt = 0; attempt < 500; ++attempt) {
        const int before = g_refusedEvents;
        plugin->operate(POLLING_EVENT, {0, 0, 0, 0});
        if (g_refusedEvents == before)
            return true;
        QTest::qWait(10);
    }
    return false;
}

} // namespace

class TestFaultsStop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { g_previousHandler = qInstallMessageHandler(countRefusals); }
    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void init()
    {
        TestEnv::resetRecordDirectory();
        PushRecorder::instance().clear();
    }

    // "stop" is the host's stop(); "destroy" drops the plugin object without it.
    void endDuringACapture_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop") << false;
        QTest::newRow("destroy") << true;
    }

    void endDuringACapture()
    {
        QFETCH(bool, destroy);

        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 3);
        auto* fixture = new PluginFixture;
        fixture->plugin->init();
        QVERIFY(!fixture->plugin->operate(START_RECORD, {dir}).isValid());
        QVERIFY(feedUntilAccepted(fixture->plugin));
        const int fed = 500;
        for (int i = 0; i < fed; ++i)
            fixture->plugin->operate(POLLING_EVENT, {3, 57, i, 1});

        QElapsedTimer took;
        took.start();
        if (!destroy)
            fixture->plugin->stop();
        delete fixture;
        QVERIFY(took.elapsed() < 20000);

        const QString description = dir + QStringLiteral("操作录制.config");
        const QJsonObject object = QJsonDocument::fromJson(readFile(description)).object();
        QCOMPARE(object.value(keyFileName).toString(), dir + QStringLiteral("操作录制.record"));
        const QByteArray steps = readFile(object.value(keyFileName).toString());
        QCOMPARE(steps.size(), 16 * (fed + 1));
        for (int i = 0; i < fed; ++i) {
            const char* step = steps.constData() + 16 * (i + 1);
            QCOMPARE(qFromLittleEndian<quint32>(step + 4), quint32(i));
        }
        QCOMPARE(kept.damage(), QString());
    }

    void endDuringAReplay_data()
    {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("stop") << false;
        QTest::newRow("destroy") << true;
    }

    void endDuringAReplay()
    {
        QFETCH(bool, destroy);

        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 2);
        // Replays until stopped, one step every 10 ms.
        QVector<FixtureStep> steps;
        for (int i = 0; i < 10; ++i)
            steps.push_back({1, 2, uint32_t(i), uint32_t(i) * 10000u, 0});
        const QString description = writeRecordPair(dir, QStringLiteral("Endless"), steps, 100000,
                                                    {{keyManualStops, true}, {keySecond, 0}});
        const QByteArray before = readFile(description);

        auto* fixture = new PluginFixture;
        fixture->plugin->init();
        fixture->plugin->operate(REGISTER_CALLBACK, {QVariant::fromValue(reinterpret_cast<void*>(&PushRecorder::callback))});
        fixture->plugin->operate(START_PLAYRECORD, {description});
        QTRY_VERIFY_WITH_TIMEOUT(PushRecorder::instance().count() > 20, 20000);

        QElapsedTimer took;
        took.start();
        if (!destroy)
            fixture->plugin->stop();
        delete fixture;
        QVERIFY(took.elapsed() < 20000);
        const int pushed = PushRecorder::instance().count();
        QTest::qWait(100);
        QCOMPARE(PushRecorder::instance().count(), pushed);
        QCOMPARE(readFile(description), before);
        QCOMPARE(kept.damage(), QString());
    }
};

TARVIK_TEST_MAIN(TestFaultsStop)
#include "tst_faults_stop.moc"
