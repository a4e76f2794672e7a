// The record bar for the keyboard, assistive tools and the window manager: it never takes the
// focus from the host, belongs to the host's window, is never what keeps the application running,
// and its controls take the focus, answer Space and Return and say what a click does now.
#include "testenv.h"

#include "ui/recordbar.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

namespace {

QLabel* control(RecordBar* bar, const char* name)
{
    return bar->findChild<QLabel*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}
QLabel* pauseControl(RecordBar* bar)
{
    QLabel* c = control(bar, "PauseBtn");
    return c ? c : control(bar, "StartBtn");
}
QLabel* stopControl(RecordBar* bar)
{
    return control(bar, "StopBtn");
}

// A host window with a text field that has the keyboard.
struct Host {
    QWidget window;
    QLineEdit* field = new QLineEdit(&window);
    Host()
    {
        (new QVBoxLayout(&window))->addWidget(field);
        window.show();
        window.activateWindow();
        field->setFocus();
    }
};

} // namespace

class TestRecordBarAccess : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::writeThemeFile(QByteArray())); }

    void showsWithoutTakingTheFocus_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("hostNamed");
        QTest::newRow("recording, active window") << int(RecordBar::MODE_RECORD) << false;
        QTest::newRow("recording, host named") << int(RecordBar::MODE_RECORD) << true;
        QTest::newRow("replay, host named") << int(RecordBar::MODE_PLAY) << true;
    }

    void showsWithoutTakingTheFocus()
    {
        QFETCH(int, mode);
        QFETCH(bool, hostNamed);
        Host host;
        QVERIFY(QTest::qWaitForWindowActive(&host.window));

        RecordBar bar;
        QVERIFY(bar.testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(!bar.testAttribute(Qt::WA_QuitOnClose));
        QVERIFY(bar.windowFlags() & Qt::WindowDoesNotAcceptFocus);
        QCOMPARE(bar.focusPolicy(), Qt::NoFocus);
        bar.setRecordMode(mode);
        if (hostNamed)
            bar.setHostWindow(host.field);
        bar.startRecord();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        // The offscreen platform activates every window it shows, whatever it asks for: that the
        // keys typed after the start still reach the host is shown under a window manager (the X
        // session test). The window manager keeps a transient window above the one it belongs to.
        QVERIFY(bar.windowHandle());
        QCOMPARE(bar.windowHandle()->transientParent(), host.window.windowHandle());
    }

    void controlsAnswerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    void controlsAnswerKeys()
    {
        QFETCH(int, key);
        RecordBar bar;
        bar.startRecord();
        QSignalSpy pauses(&bar, &RecordBar::sigPauseRecord);
        QSignalSpy stops(&bar, &RecordBar::sigStopRecord);
        QLabel* pause = pauseControl(&bar);
        QVERIFY(pause->focusPolicy() & Qt::TabFocus);
        QVERIFY(stopControl(&bar)->focusPolicy() & Qt::TabFocus);

        // Seen as the control's filter and as the application's, a key is one press.
        QTest::keyClick(pause, Qt::Key(key));
        QCOMPARE(pauses.count(), 1);
        QCOMPARE(pauses.at(0).at(0).toBool(), true);
        QCOMPARE(pause->objectName(), QStringLiteral("StartBtn"));
        QTest::keyClick(pause, Qt::Key(key));
        QCOMPARE(pauses.count(), 2);
        QCOMPARE(pauses.at(1).at(0).toBool(), false);
        QTest::keyClick(pause, Qt::Key_A);
        QCOMPARE(pauses.count(), 2);

        QTest::keyClick(stopControl(&bar), Qt::Key(key));
        QCOMPARE(stops.count(), 1);
        QVERIFY(bar.isHidden());
    }

    void textsFollowTheState_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("pauseTip");
        QTest::addColumn<QString>("resumeTip");
        QTest::addColumn<QString>("stopTip");
        QTest::addColumn<QString>("pauseName");
        QTest::addColumn<QString>("resumeName");
        QTest::addColumn<QString>("stopName");
        QTest::newRow("recording") << int(RecordBar::MODE_RECORD) << QString::fromUtf8("暂停录制")
                                   << QString::fromUtf8("继续录制") << QString::fromUtf8("停止录制")
                                   << "Pause recording"
                                   << "Resume recording"
                                   << "Stop recording";
        QTest::newRow("replay") << int(RecordBar::MODE_PLAY) << QString::fromUtf8("暂停执行")
                                << QString::fromUtf8("继续执行") << QString::fromUtf8("停止执行") << "Pause replay"
                                << "Resume replay"
                                << "Stop replay";
    }

    void textsFollowTheState()
    {
        QFETCH(int, mode);
        QFETCH(QString, pauseTip);
        QFETCH(QString, resumeTip);
        QFETCH(QString, stopTip);
        QFETCH(QString, pauseName);
        QFETCH(QString, resumeName);
        QFETCH(QString, stopName);
        RecordBar bar;
        bar.setRecordMode(mode);
        bar.startRecord();
        QLabel* pause = pauseControl(&bar);
        QAccessibleInterface* pauseAccess = QAccessible::queryAccessibleInterface(pause);
        QAccessibleInterface* stopAccess = QAccessible::queryAccessibleInterface(stopControl(&bar));
        QVERIFY(pauseAccess && stopAccess);
        QCOMPARE(pause->toolTip(), pauseTip);
        QCOMPARE(pauseAccess->text(QAccessible::Name), pauseName);
        QCOMPARE(stopControl(&bar)->toolTip(), stopTip);
        QCOMPARE(stopAccess->text(QAccessible::Name), stopName);
        QCOMPARE(pauseAccess->role(), QAccessible::Button);

        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->toolTip(), resumeTip);
        QCOMPARE(pauseAccess->text(QAccessible::Name), resumeName);
        QTest::mouseClick(pause, Qt::LeftButton);
        QCOMPARE(pause->toolTip(), pauseTip);

        // The press action is a click.
        QSignalSpy stops(&bar, &RecordBar::sigStopRecord);
        QVERIFY(stopAccess->actionInterface());
        QVERIFY(stopAccess->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        stopAccess->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(stops.count(), 1);
        // Stopped, the control resumes nothing but says what it is.
        QCOMPARE(pause->toolTip(), resumeTip);
    }

    void closingTheHostQuitsWhileABarShows()
    {
        Host host;
        RecordBar bar;
        bar.startRecord();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QTimer::singleShot(0, &host.window, &QWidget::close);
        // A bar left on screen must not keep the event loop going: the run ends with the host.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(7); });
        QCOMPARE(qApp->exec(), 0);
    }
};

TARVIK_TEST_MAIN(TestRecordBarAccess)
#include "tst_recordbar_access.moc"
