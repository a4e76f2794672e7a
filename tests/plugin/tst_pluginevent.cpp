// The host event class: its type is always the code it was made with, and making events takes no
// process-wide event type ids beyond the first registration of each code, however many are made,
// in the host's code as in the plugin's.
#include "hostharness.h"
#include "recordfixture.h"
#include "testenv.h"

#include "TarvikRecordPlugin_global.h"
#include "interface.h"

#include <QtTest/QtTest>

namespace {
// registerEventType() without a hint takes the highest free id: two probes one id apart show
// that nothing took an id between them.
int probeFreeEventTypeId()
{
    return QEvent::registerEventType();
}
} // namespace

class TestPluginEvent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { RefusalCounter::install(); }
    void cleanupTestCase() { RefusalCounter::uninstall(); }
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void typeIsTheCode()
    {
        for (int code = APPLY_RECORD_SETTING; code <= JSON_PARSE_ERROR; ++code) {
            const TarvikPluginEvent event{QEvent::Type(code)};
            QCOMPARE(int(event.type()), code);
            QCOMPARE(int(event.eventType()), code);
        }
    }

    void hundredThousandEventsTakeNoFurtherIds()
    {
        delete new TarvikPluginEvent(QEvent::Type(STOP_RECORDING)); // registered here at the latest
        const int before = probeFreeEventTypeId();
        for (int i = 0; i < 100000; ++i) {
            const QEvent::Type type = QEvent::Type(APPLY_RECORD_SETTING
                                                   + i % (JSON_PARSE_ERROR - APPLY_RECORD_SETTING + 1));
            TarvikPluginEvent event(type);
            QCOMPARE(int(event.type()), int(type));
        }
        QCOMPARE(probeFreeEventTypeId(), before - 1);
    }

    // The plugin's own events, posted by a run manager (a replay refused for want of a callback,
    // the quickest run there is) and by replay threads, take no ids either.
    void pluginEventsTakeNoFurtherIds()
    {
        const QString config = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Ids"), {}, 1000);
        QVERIFY(!config.isEmpty());
        HostHarness host;
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING));
        host.op(REGISTER_PUSHCALLBACK, {QVariant::fromValue(reinterpret_cast<void*>(&PushRecorder::callback)), config});
        host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2));

        const int before = probeFreeEventTypeId();
        for (int i = 0; i < 3; ++i) {
            host.op(REGISTER_PUSHCALLBACK,
                    {QVariant::fromValue(reinterpret_cast<void*>(&PushRecorder::callback)), config});
            host.op(PLAY_RECORD, {config});
            QVERIFY(host.waitFor(STOP_PLAYRECORDING, 3 + i));
            QVERIFY(QTest::qWaitFor([&] { return host.runningType() == TYPE_NONE; }, 5000));
        }
        const int refusals = 300;
        for (int i = 0; i < refusals; ++i)
            host.op(PLAY_RECORD, {config});
        QVERIFY(host.waitFor(STOP_PLAYRECORDING, 2 + 3 + refusals));
        QCOMPARE(host.window.count(START_WORKING), 4);
        QCOMPARE(probeFreeEventTypeId(), before - 1);
    }
};

TARVIK_TEST_MAIN(TestPluginEvent)
#include "tst_pluginevent.moc"
