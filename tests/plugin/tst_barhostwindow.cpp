// A run's bar belongs to the host's main window (SET_MAINUI), not to whichever window is active
// when it shows: a window manager keeps it above that window only, so a bar tied to another
// window would drop behind the host at the user's first click on it.
#include "hostharness.h"
#include "pushrecorder.h"
#include "recordfixture.h"
#include "testenv.h"

#include <QtWidgets/QWidget>

namespace {

const QString kPackage = QStringLiteral("com.example.notes");

QVariant pointer(PushEventCallback callback)
{
    return QVariant::fromValue<void*>(reinterpret_cast<void*>(callback));
}

} // namespace

class TestBarHostWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void barBelongsToTheHostWindow_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("recording") << 1;
        QTest::newRow("replay") << 0;
    }

    void barBelongsToTheHostWindow()
    {
        QFETCH(int, mode);
        HostHarness host;
        host.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host.window));
        // Another window of the host's process is the active one when the run starts.
        QWidget other;
        other.setObjectName(QStringLiteral("otherWindow"));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        host.declare(kPackage);

        QString key = kPackage;
        if (mode == 1) {
            host.op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        } else {
            key = writeRecordPair(TestEnv::recordDirectory(), QStringLiteral("Held"), {{3, 53, 1, 0, 0}}, 250000,
                                  {{keyManualStops, true}, {keyPackageName, kPackage}});
            QVERIFY(!key.isEmpty());
            host.op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), key});
        }
        QPointer<QWidget> bar = host.bar(mode, key);
        QVERIFY(bar);
        if (mode == 0)
            QVERIFY(host.op(PLAY_RECORD, {key}).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(bar && bar->isVisible() && bar->windowHandle(), 10000);
        QCOMPARE(bar->windowHandle()->transientParent(), host.window.windowHandle());

        host.op(STOP_RUNNING);
        // Nothing was fed: the recording ends without a record.
        QVERIFY(host.waitFor(mode == 1 ? EMPTY_RECORD : STOP_PLAYRECORDING));
        QTRY_VERIFY_WITH_TIMEOUT(bar.isNull(), 10000);
    }
};

TARVIK_TEST_MAIN(TestBarHostWindow)

#include "tst_barhostwindow.moc"
