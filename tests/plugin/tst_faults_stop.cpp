// A host that stops or drops the plugin while it works: during a capture the record is still
// written whole, during a replay the replay ends at once and pushes nothing more; records that
// were there before are never touched.
#include "capturereadiness.h"
#include "faultfixture.h"
#include "pluginfixture.h"
#include "pushrecorder.h"
#include "refusals.h"
#include "testenv.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtTest/QtTest>

namespace {

// The capture takes events once its clock runs; until then each one is refused with a log line.
bool feedUntilAccepted(TarvikPluginInterface* plugin)
{
    return ::feedUntilAccepted([plugin] { plugin->operate(POLLING_EVENT, {0, 0, 0, 0}); });
}

// "stop" is the host's stop(); "destroy" drops the plugin object without it.
void addEndingRows()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("stop") << false;
    QTest::newRow("destroy") << true;
}

// Ends the plugin the way the row says; returns how long that took, in milliseconds.
qint64 endPlugin(PluginFixture* fixture, bool destroy)
{
    QElapsedTimer took;
    took.start();
    if (!destroy)
        fixture->plugin->stop();
    delete fixture;
    return took.elapsed();
}

} // namespace

class TestFaultsStop : public QObject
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

    void endDuringACapture_data() { addEndingRows(); }

    void endDuringACapture()
    {
        QFETCH(bool, destroy);

        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 3);
        QVERIFY(kept.written());
        auto* fixture = new PluginFixture;
        fixture->plugin->init();
        QCOMPARE(refusalsOf(fixture->plugin, START_RECORD, {dir}), QStringList());
        QVERIFY(feedUntilAccepted(fixture->plugin));
        const int fed = 500;
        for (int i = 0; i < fed; ++i)
            fixture->plugin->operate(POLLING_EVENT, {3, 57, i, 1});

        QVERIFY(endPlugin(fixture, destroy) < 20000);

        QCOMPARE(capturedStepsMismatch(dir + QStringLiteral("操作录制.config"), dir + QStringLiteral("操作录制.record"),
                                       fed),
                 QString());
        QCOMPARE(kept.damage(), QString());
    }

    void endDuringAReplay_data() { addEndingRows(); }

    void endDuringAReplay()
    {
        QFETCH(bool, destroy);

        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 2);
        QVERIFY(kept.written());
        const QString description = writeEndlessRecord(dir);
        QVERIFY(!description.isEmpty());
        const QByteArray before = readFile(description);

        auto* fixture = new PluginFixture;
        fixture->plugin->init();
        fixture->plugin->operate(REGISTER_CALLBACK,
                                 {QVariant::fromValue(reinterpret_cast<void*>(&PushRecorder::callback))});
        fixture->plugin->operate(START_PLAYRECORD, {description});
        QTRY_VERIFY_WITH_TIMEOUT(PushRecorder::instance().count() > 20, 20000);

        QVERIFY(endPlugin(fixture, destroy) < 20000);
        const int pushed = PushRecorder::instance().count();
        // Ten steps' time: a replay left running would push meanwhile. Nothing that is gone with
        // the plugin can show that it stopped, so only time can.
        QTest::qWait(100);
        QCOMPARE(PushRecorder::instance().count(), pushed);
        QCOMPARE(readFile(description), before);
        QCOMPARE(kept.damage(), QString());
    }
};

TARVIK_TEST_MAIN(TestFaultsStop)
#include "tst_faults_stop.moc"
