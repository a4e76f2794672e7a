// A host that drops the plugin while the run managers work: during a recording, during a replay,
// and while a record is being renamed in the list (which stays with the host). No crash, no hang,
// the recording is written whole, and every record that was there before is whole.
#include "faultfixture.h"
#include "hostharness.h"
#include "testenv.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonDocument>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>

namespace {

const QString kPackage = QStringLiteral("com.example.notes");

QVariant pointer(PushEventCallback callback)
{
    return QVariant::fromValue(reinterpret_cast<void*>(callback));
}

// With stop() first, or the plugin object simply destroyed.
void addDropRows()
{
    QTest::addColumn<bool>("stopFirst");
    QTest::newRow("stop, then destroy") << true;
    QTest::newRow("destroy") << false;
}

// Drops the host's plugin the way the row says (the host and its list go too); returns how long
// that took, in milliseconds.
qint64 dropPlugin(HostHarness* host, bool stopFirst)
{
    QElapsedTimer took;
    took.start();
    if (stopFirst)
        host->plugin->stop();
    delete host;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return took.elapsed();
}

} // namespace

class TestFaultsStopRuns : public QObject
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

    void dropDuringARecording_data() { addDropRows(); }

    void dropDuringARecording()
    {
        QFETCH(bool, stopFirst);
        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 3);
        QVERIFY(kept.written());

        auto* host = new HostHarness;
        host->declare(kPackage);
        host->op(RECORD_EVENT, {kPackage, 7, 720, 1280, QStringLiteral("Notes")});
        QVERIFY(host->feedUntilAccepted(kPackage));
        const int fed = 300;
        for (int i = 0; i < fed; ++i)
            host->op(WATCH_EVENT, {kPackage, 3, 57, i, 1});

        QVERIFY(dropPlugin(host, stopFirst) < 20000);

        QCOMPARE(capturedStepsMismatch(dir + QStringLiteral("Notes操作录制.config"),
                                       dir + QStringLiteral("Notes操作录制.record"), fed),
                 QString());
        QCOMPARE(kept.damage(), QString());
    }

    void dropDuringAReplay_data() { addDropRows(); }

    void dropDuringAReplay()
    {
        QFETCH(bool, stopFirst);
        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 2);
        QVERIFY(kept.written());
        const QString description = writeEndlessRecord(dir);
        QVERIFY(!description.isEmpty());
        const QByteArray before = readFile(description);

        auto* host = new HostHarness;
        host->op(REGISTER_PUSHCALLBACK, {pointer(&PushRecorder::callback), description});
        host->bar(0, description);
        host->op(PLAY_RECORD, {description});
        QTRY_VERIFY_WITH_TIMEOUT(PushRecorder::instance().count() > 20, 20000);

        QVERIFY(dropPlugin(host, stopFirst) < 20000);
        const int pushed = PushRecorder::instance().count();
        // Ten steps' time: a replay left running would push meanwhile. Nothing that is gone with
        // the plugin can show that it stopped, so only time can.
        QTest::qWait(100);
        QCOMPARE(PushRecorder::instance().count(), pushed);
        QCOMPARE(readFile(description), before);
        QCOMPARE(kept.damage(), QString());
    }

    // The user has typed a new name into an entry's editor when the host drops the plugin; the
    // list is the host's and commits the rename afterwards on its own.
    void dropDuringARename()
    {
        const QString dir = TestEnv::recordDirectory();
        KeptRecords kept(dir, 2);
        QVERIFY(kept.written());
        const QString game = writeRecordPair(dir, QStringLiteral("Game"), {{3, 57, 1, 1000, 1}}, 2000,
                                             {{keyPackageName, kPackage}});
        QVERIFY(!game.isEmpty());
        const QByteArray steps = readFile(dir + QStringLiteral("Game.record"));

        HostHarness host;
        host.declare(kPackage);
        QPointer<QWidget> view = host.view;
        QVERIFY(view);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view));
        QLabel* renameIcon = view->findChild<QLabel*>(game + QStringLiteral("#editor"));
        QVERIFY(renameIcon);
        QTest::mouseClick(renameIcon, Qt::LeftButton);
        QLineEdit* editor = view->findChild<QLineEdit*>(game + QStringLiteral("#lineEdit"));
        QVERIFY(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("Match"));

        host.plugin->stop();
        delete host.fixture.object();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view);
        QTest::keyClick(editor, Qt::Key_Return);

        const QString renamed = dir + QStringLiteral("Match.config");
        const QJsonObject description = QJsonDocument::fromJson(readFile(renamed)).object();
        QCOMPARE(description.value(keyFileName).toString(), dir + QStringLiteral("Match.record"));
        QCOMPARE(readFile(dir + QStringLiteral("Match.record")), steps);
        QVERIFY(!QFileInfo::exists(game));
        QCOMPARE(kept.damage(), QString());
    }
};

TARVIK_TEST_MAIN(TestFaultsStopRuns)
#include "tst_faults_stopruns.moc"
