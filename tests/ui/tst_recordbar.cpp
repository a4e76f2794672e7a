// The record bar: texts of both modes, the one-second count, clicks on its controls, theme.
#include "testenv.h"
#include "hostwindow.h"

#include "interface.h"
#include "style/tarvikUIStyle.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/recordbar.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QScopedPointer>
#include <QtWidgets/QLabel>

namespace {

// Drives record bars through their public calls, hand-sent timer events, simulated mouse events
// and posted theme events, then reads the result back from their labels, signals and registered
// timers. The helpers find the four labels by their position among the bar's direct children, so a
// change in that order breaks nearly every test here. Time is simulated by sending the bar's own
// timer id to it, and a click is a press followed by a release on the same control. Theme changes
// are posted to a separate host window, which shows both that the bars notice them and that the
// event still arrives.
QList<QLabel*> labels(RecordBar* bar)
{
    return bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
}
// Positions 0 to 3 are the dot, the text, the pause control and the stop control. The list follows
// the bar's child order, and at() asserts when a label is missing.
QLabel* statusIcon(RecordBar* bar)
{
    return labels(bar).at(0);
}
QLabel* statusText(RecordBar* bar)
{
    return labels(bar).at(1);
}
QLabel* pauseControl(RecordBar* bar)
{
    return labels(bar).at(2);
}
QLabel* stopControl(RecordBar* bar)
{
    return labels(bar).at(3);
}

QString text(RecordBar* bar)
{
    return statusText(bar)->text();
}

// The label shows the resource's picture covering side x side logical pixels.
bool shows(QLabel* label, const char* resource, int side)
{
    const QPixmap shown = label->pixmap(Qt::ReturnByValue);
    const QImage expected = TarvikStyle::iconPixmap(QLatin1String(resource), QSize(side, side)).toImage();
    // The null check comes first so that a resource that fails to load cannot count as a match for
    // a label without a picture.
    return !expected.isNull() && TarvikStyle::logicalSize(shown) == QSize(side, side) && shown.toImage() == expected;
}

QColor textColour(RecordBar* bar)
{
    return statusText(bar)->palette().color(QPalette::WindowText);
}

// Recognises the counting timer by its interval of 1000 ms among the timers registered for the bar
// itself, and gives -1 when there is none.
int runTimerId(RecordBar* bar)
{
    for (const QAbstractEventDispatcher::TimerInfo& timer :
         QAbstractEventDispatcher::instance()->registeredTimers(bar)) {
        if (timer.interval == 1000)
            return timer.timerId;
    }
    return -1;
}

int runTimerCount(RecordBar* bar)
{
    int count = 0;
    for (const QAbstractEventDispatcher::TimerInfo& timer : QAbstractEventDispatcher::instance()->registeredTimers(bar))
        count += timer.interval == 1000 ? 1 : 0;
    return count;
}

// sendEvent delivers in place, so a test can let a minute pass without waiting. The id is a
// parameter so that a foreign timer can be imitated too.
void tick(RecordBar* bar, int timerId, int times)
{
    for (int i = 0; i < times; ++i) {
        QTimerEvent event(timerId);
        QCoreApplication::sendEvent(bar, &event);
    }
}

void click(QWidget* control)
{
    QTest::mousePress(control, Qt::LeftButton);
    QTest::mouseRelease(control, Qt::LeftButton);
}

// The event's type says that the theme changed and its message type says to which one. It is
// allocated with new because postEvent takes ownership and deletes it after delivery.
void postTheme(QObject* receiver, int themeId)
{
    auto* event = new TarvikPluginEvent(QEvent::Type(THEME_CHANGED));
    event->setMessageType(themeId);
    QCoreApplication::postEvent(receiver, event);
}

// What startRecord shows in record mode before the first tick, with hours, minutes and seconds all
// at 00.
const QString zeroTime = QString::fromUtf8("录制操作:%1:%2:%3").arg("00", "00", "00");

} // namespace

class TestRecordBar : public QObject
{
    Q_OBJECT

private slots:
    // An empty byte array stands for no theme file, so each test begins with the white look unless
    // it writes a file of its own.
    void init() { QVERIFY(TestEnv::writeThemeFile(QByteArray())); }

    void constructedHiddenAndPaused()
    {
        RecordBar bar;
        QVERIFY(bar.isHidden());
        // As wide as its contents: spacing 8, dot 12, text 126 and two controls of 32 with the
        // spacing of 8 between them.
        QCOMPARE(bar.size(), QSize(234, 34));
        QCOMPARE(bar.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        QVERIFY(bar.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(pauseControl(&bar)->objectName(), QStringLiteral("PauseBtn"));
        QCOMPARE(stopControl(&bar)->objectName(), QStringLiteral("StopBtn"));
        QCOMPARE(pauseControl(&bar)->size(), QSize(32, 32));
        QCOMPARE(statusText(&bar)->size(), QSize(126, 34));
        QCOMPARE(pauseControl(&bar)->toolTip(), QString::fromUtf8("暂停录制"));
        QCOMPARE(text(&bar), QString::fromUtf8("录制操作:00:00::00"));
        QVERIFY(shows(stopControl(&bar), ":/stop@2x", 32));
        QVERIFY(shows(statusIcon(&bar), ":/reddot@2x", 12));
        QCOMPARE(runTimerCount(&bar), 0);
    }

    // Only a missing file or the value 1 gives the white look. Zero, text, a negative and a large
    // number all end in the black one.
    void themeAtConstruction_data()
    {
        QTest::addColumn<QByteArray>("themeFile");
        QTest::addColumn<QString>("white");
        QTest::addColumn<QString>("pauseIcon");
        QTest::addColumn<QColor>("colour");

        QTest::newRow("no file: white") << QByteArray() << "true"
                                        << ":/pause_black@2x" << QColor("#1C1C1C");
        QTest::newRow("1: white") << QByteArray("[config]\nwindow_qss_mode=1\n") << "true"
                                  << ":/pause_black@2x" << QColor("#1C1C1C");
        QTest::newRow("0: black") << QByteArray("[config]\nwindow_qss_mode=0\n") << "false"
                                  << ":/pause_white@2x" << QColor("#FFFFFF");
        QTest::newRow("abc: black") << QByteArray("[config]\nwindow_qss_mode=abc\n") << "false"
                                    << ":/pause_white@2x" << QColor("#FFFFFF");
        QTest::newRow("-3: black") << QByteArray("[config]\nwindow_qss_mode=-3\n") << "false"
                                   << ":/pause_white@2x" << QColor("#FFFFFF");
        QTest::newRow("5000: black") << QByteArray("[config]\nwindow_qss_mode=5000\n") << "false"
                                     << ":/pause_white@2x" << QColor("#FFFFFF");
    }

    void themeAtConstruction()
    {
        QFETCH(QByteArray, themeFile);
        QFETCH(QString, white);
        QFETCH(QString, pauseIcon);
        QFETCH(QColor, colour);
        // Replaces what init() set up, and has to happen before the bar is constructed, since the
        // look is checked straight after that.
        QVERIFY(TestEnv::writeThemeFile(themeFile));

        RecordBar bar;
        QCOMPARE(bar.property("white").toString(), white);
        QVERIFY(shows(pauseControl(&bar), pauseIcon.toLatin1().constData(), 32));
        QCOMPARE(textColour(&bar), colour);
    }

    void recordModeCountsSeconds()
    {
        RecordBar bar;
        bar.setRecordMode(RecordBar::MODE_RECORD);
        QCOMPARE(pauseControl(&bar)->toolTip(), QString::fromUtf8("暂停录制"));
        QCOMPARE(stopControl(&bar)->toolTip(), QString::fromUtf8("停止录制"));
        bar.startRecord();
        QVERIFY(bar.isVisible());
        QCOMPARE(text(&bar), zeroTime);
        QVERIFY(shows(statusIcon(&bar), ":/reddot@2x", 12));

        const int timerId = runTimerId(&bar);
        QVERIFY(timerId > 0);
        // Ticks with an id that is not the bar's must not count.
        tick(&bar, timerId + 1000, 3);
        QCOMPARE(text(&bar), zeroTime);
        // 65 ticks carry over into the minutes: 65 is one minute and 5 seconds, shown as 00:01:05.
        tick(&bar, timerId, 65);
        QCOMPARE(text(&bar), QString::fromUtf8("录制操作:%1:%2:%3").arg("00", "01", "05"));
    }

    // Ten ticks count, the 30 during the pause are dropped, and three more after resuming give 13
    // rather than 43 or 3.
    void pausedTicksChangeNothing()
    {
        RecordBar bar;
        bar.setRecordMode(RecordBar::MODE_RECORD);
        bar.startRecord();
        const int timerId = runTimerId(&bar);
        tick(&bar, timerId, 10);
        click(pauseControl(&bar));
        tick(&bar, timerId, 30);
        QCOMPARE(text(&bar), QString::fromUtf8("录制操作:00:00:10"));
        click(pauseControl(&bar));
        tick(&bar, timerId, 3);
        QCOMPARE(text(&bar), QString::fromUtf8("录制操作:00:00:13"));
    }

    // A second start must begin again from zero and leave a single one-second timer. With two
    // timers the count would run at double speed.
    void restartCountsWithOneTimer()
    {
        RecordBar bar;
        bar.setRecordMode(RecordBar::MODE_RECORD);
        bar.startRecord();
        bar.stopRecord();
        bar.startRecord();
        QCOMPARE(runTimerCount(&bar), 1);
        QCOMPARE(text(&bar), zeroTime);
        // The id is looked up anew, as the restart may have registered a different timer.
        tick(&bar, runTimerId(&bar), 2);
        QCOMPARE(text(&bar), QString::fromUtf8("录制操作:00:00:02"));
    }

    void playModeShowsPasses_data()
    {
        QTest::addColumn<bool>("manualStop");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");

        // The total after the slash appears only when the replay has a fixed number of passes. One
        // that runs until stopped shows the current pass alone.
        QTest::newRow("five passes") << false << QString::fromUtf8("执行操作:1/5") << QString::fromUtf8("执行操作:2/5");
        QTest::newRow("until stopped") << true << QString::fromUtf8("执行操作:1") << QString::fromUtf8("执行操作:2");
    }

    void playModeShowsPasses()
    {
        QFETCH(bool, manualStop);
        QFETCH(QString, first);
        QFETCH(QString, second);

        RecordBar bar;
        // The mode comes first because the repeat count and the manual stop are ignored while the
        // bar is in record mode.
        bar.setRecordMode(RecordBar::MODE_PLAY);
        bar.setRepeatTime(5);
        bar.setManualStop(manualStop);
        QCOMPARE(pauseControl(&bar)->toolTip(), QString::fromUtf8("暂停执行"));
        QCOMPARE(stopControl(&bar)->toolTip(), QString::fromUtf8("停止执行"));
        QVERIFY(shows(statusIcon(&bar), ":/greendot@2x", 12));
        bar.startRecord();
        QCOMPARE(text(&bar), first);
        QVERIFY(shows(statusIcon(&bar), ":/greendot@2x", 12));
        // Play mode counts passes, not seconds, so it runs no one-second timer. The text moves on
        // only through slotRoundEvent.
        QCOMPARE(runTimerCount(&bar), 0);
        bar.slotRoundEvent(2);
        QCOMPARE(text(&bar), second);
    }

    // The values set in record mode are dropped, not kept for later. After the switch to play mode
    // a remembered 9 would show as 1/9, and a remembered manual stop would leave out the total.
    void playSettingsIgnoredInRecordMode()
    {
        RecordBar bar;
        bar.setRecordMode(RecordBar::MODE_RECORD);
        bar.setRepeatTime(9);
        bar.setManualStop(true);
        bar.startRecord();
        bar.slotRoundEvent(4);
        QCOMPARE(text(&bar), zeroTime);

        bar.setRecordMode(RecordBar::MODE_PLAY);
        bar.startRecord();
        QCOMPARE(text(&bar), QString::fromUtf8("执行操作:1/1"));
    }

    // A mode that is neither record nor play gets no dot and no text, even after a start, while
    // the pause tooltip reads as in record mode.
    void unknownModeShowsNoDot()
    {
        RecordBar bar;
        bar.setRecordMode(7);
        QVERIFY(statusIcon(&bar)->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(pauseControl(&bar)->toolTip(), QString::fromUtf8("暂停录制"));
        bar.startRecord();
        QVERIFY(text(&bar).isEmpty());
    }

    void pauseAndResumeClicks()
    {
        RecordBar bar;
        bar.setRecordMode(RecordBar::MODE_PLAY);
        bar.startRecord();
        QSignalSpy pauses(&bar, &RecordBar::sigPauseRecord);
        QSignalSpy stops(&bar, &RecordBar::sigStopRecord);
        QLabel* control = pauseControl(&bar);

        // The bar sees each event as the control's filter and as the application's.
        QTest::mousePress(control, Qt::LeftButton);
        // The press alone reports nothing; the click completes on the release.
        QCOMPARE(pauses.count(), 0);
        QTest::mouseRelease(control, Qt::LeftButton);
        QCOMPARE(pauses.count(), 1);
        // The signal's argument is true when the bar pauses and false when it resumes.
        QCOMPARE(pauses.at(0).at(0).toBool(), true);
        // The object name follows the state: StartBtn while paused, PauseBtn while running.
        QCOMPARE(control->objectName(), QStringLiteral("StartBtn"));
        QVERIFY(shows(control, ":/start_black@2x", 32));

        click(control);
        QCOMPARE(pauses.count(), 2);
        QCOMPARE(pauses.at(1).at(0).toBool(), false);
        QCOMPARE(control->objectName(), QStringLiteral("PauseBtn"));
        QVERIFY(shows(control, ":/pause_black@2x", 32));
        QCOMPARE(stops.count(), 0);
        QVERIFY(bar.isVisible());
    }

    // A click needs its press and its release on the same control. Releases without a press, and a
    // press on stop released over pause, emit nothing.
    void halfClicksDoNothing()
    {
        RecordBar bar;
        bar.startRecord();
        QSignalSpy pauses(&bar, &RecordBar::sigPauseRecord);
        QSignalSpy stops(&bar, &RecordBar::sigStopRecord);

        QTest::mouseRelease(pauseControl(&bar), Qt::LeftButton);
        QTest::mouseRelease(stopControl(&bar), Qt::LeftButton);
        QTest::mousePress(stopControl(&bar), Qt::LeftButton);
        QTest::mouseRelease(pauseControl(&bar), Qt::LeftButton);
        QCOMPARE(pauses.count(), 0);
        QCOMPARE(stops.count(), 0);
        QCOMPARE(pauseControl(&bar)->objectName(), QStringLiteral("PauseBtn"));
        // The press on stop above is still remembered, since releasing over the pause control did
        // not cancel it. This release therefore completes the click.
        QTest::mouseRelease(stopControl(&bar), Qt::LeftButton);
        QCOMPARE(stops.count(), 1);
    }

    // stopRecord forgets a press that is still waiting for its release. Otherwise the late release
    // would toggle the pause state of a bar that has already stopped.
    void pressBeforeStopIsNoClickAfterIt()
    {
        RecordBar bar;
        bar.startRecord();
        QSignalSpy pauses(&bar, &RecordBar::sigPauseRecord);
        QTest::mousePress(pauseControl(&bar), Qt::LeftButton);
        bar.stopRecord();
        QTest::mouseRelease(pauseControl(&bar), Qt::LeftButton);
        QCOMPARE(pauses.count(), 0);
        QCOMPARE(pauseControl(&bar)->objectName(), QStringLiteral("StartBtn"));
    }

    // Stopping by click emits only the stop signal, hides the bar and leaves the pause control
    // offering a start.
    void stopClick()
    {
        RecordBar bar;
        bar.setRecordMode(RecordBar::MODE_RECORD);
        bar.startRecord();
        QSignalSpy pauses(&bar, &RecordBar::sigPauseRecord);
        QSignalSpy stops(&bar, &RecordBar::sigStopRecord);
        click(stopControl(&bar));
        QCOMPARE(stops.count(), 1);
        QCOMPARE(pauses.count(), 0);
        QVERIFY(bar.isHidden());
        QCOMPARE(pauseControl(&bar)->objectName(), QStringLiteral("StartBtn"));
        QVERIFY(shows(pauseControl(&bar), ":/start_black@2x", 32));

        const QString shown = text(&bar);
        // The id may be -1 here if the timer is gone after the stop. Either way the ticks must
        // leave the text alone.
        tick(&bar, runTimerId(&bar), 5);
        QCOMPARE(text(&bar), shown);
    }

    // The receiver runs inside the signal's emission and destroys the bar there, so the bar must
    // not touch its own members once it has emitted sigStopRecord. The QPointer turns null when
    // the bar is gone.
    void barDeletedByStopReceiver()
    {
        auto* bar = new RecordBar;
        bar->startRecord();
        QPointer<RecordBar> watch(bar);
        connect(bar, &RecordBar::sigStopRecord, [bar] { delete bar; });
        click(stopControl(bar));
        QVERIFY(watch.isNull());
    }

    // Each bar also sees the application's events, including those meant for the other bar's
    // controls, and has to act on its own only.
    void twoBarsAreIndependent()
    {
        RecordBar first;
        RecordBar second;
        first.startRecord();
        second.startRecord();
        QSignalSpy firstPauses(&first, &RecordBar::sigPauseRecord);
        QSignalSpy secondPauses(&second, &RecordBar::sigPauseRecord);
        QSignalSpy firstStops(&first, &RecordBar::sigStopRecord);
        QSignalSpy secondStops(&second, &RecordBar::sigStopRecord);

        click(pauseControl(&first));
        QCOMPARE(firstPauses.count(), 1);
        QCOMPARE(secondPauses.count(), 0);
        QCOMPARE(pauseControl(&first)->objectName(), QStringLiteral("StartBtn"));
        QCOMPARE(pauseControl(&second)->objectName(), QStringLiteral("PauseBtn"));

        // A press on one bar never completes a click on the other.
        QTest::mousePress(pauseControl(&second), Qt::LeftButton);
        QTest::mouseRelease(pauseControl(&first), Qt::LeftButton);
        QCOMPARE(firstPauses.count(), 1);
        QCOMPARE(secondPauses.count(), 0);
        QTest::mouseRelease(pauseControl(&second), Qt::LeftButton);
        QCOMPARE(secondPauses.count(), 1);

        click(stopControl(&second));
        QCOMPARE(secondStops.count(), 1);
        QCOMPARE(firstStops.count(), 0);
        QVERIFY(second.isHidden());
        QVERIFY(first.isVisible());
    }

    void postedThemeChangeRestylesAndPassesOn()
    {
        HostWindow host;
        RecordBar first;
        RecordBar second;
        first.startRecord();
        // Pauses the second bar, so that one theme change is seen to pick the pause icon for one
        // bar and the start icon for the other.
        click(pauseControl(&second));
        const QString sheetBefore = first.styleSheet();

        // Posted to the host, not to either bar. The bars have to notice it on its way, and the
        // host's count shows that they did not swallow it.
        postTheme(&host, THEME_BLACK);
        QTRY_COMPARE_WITH_TIMEOUT(host.count(THEME_CHANGED), 1, 5000);
        QVERIFY(shows(pauseControl(&first), ":/pause_white@2x", 32));
        QVERIFY(shows(pauseControl(&second), ":/start_white@2x", 32));
        QCOMPARE(textColour(&first), QColor("#FFFFFF"));
        QCOMPARE(textColour(&second), QColor("#FFFFFF"));
        // The bar keeps the property it was built with, and its style sheet.
        QCOMPARE(first.property("white").toString(), QStringLiteral("true"));
        QCOMPARE(first.styleSheet(), sheetBefore);

        postTheme(&host, THEME_WHITE);
        QTRY_COMPARE_WITH_TIMEOUT(host.count(THEME_CHANGED), 2, 5000);
        QVERIFY(shows(pauseControl(&first), ":/pause_black@2x", 32));
        QCOMPARE(textColour(&first), QColor("#1C1C1C"));
    }

    // Codes that are neither of the two themes, including a negative one and the largest int, must
    // fall back to the black look and not be used as a position in a table.
    void unknownThemeCodeUsesBlackRow_data()
    {
        QTest::addColumn<int>("themeId");
        QTest::newRow("2") << 2;
        QTest::newRow("-1") << -1;
        QTest::newRow("int max") << int(0x7fffffff);
    }

    void unknownThemeCodeUsesBlackRow()
    {
        HostWindow host;
        RecordBar bar;
        bar.show();
        QFETCH(int, themeId);
        postTheme(&host, themeId);
        QTRY_COMPARE_WITH_TIMEOUT(host.count(THEME_CHANGED), 1, 5000);
        QVERIFY(shows(pauseControl(&bar), ":/pause_white@2x", 32));
        QCOMPARE(textColour(&bar), QColor("#FFFFFF"));
        // Painting reads the table as well.
        QCOMPARE(bar.grab().toImage().pixelColor(bar.width() / 2, 1), QColor("#402E33"));
    }

    void otherEventTypesPassUntouched()
    {
        RecordBar bar;
        // This event has the theme type but is a plain QEvent, which carries no message type. The
        // type number alone must not be enough for the bar to read it as a plugin event.
        QEvent plain{QEvent::Type(THEME_CHANGED)};
        QCoreApplication::sendEvent(&bar, &plain);
        QVERIFY(shows(pauseControl(&bar), ":/pause_black@2x", 32));
    }

    void filterRefusesNullArguments()
    {
        RecordBar bar;
        QEvent event(QEvent::MouseButtonPress);
        // QObject declares eventFilter public, so calling through the base pointer works whatever
        // access the bar gives its override.
        QObject* asObject = &bar;
        // ignoreMessage covers one occurrence and fails the test if the warning never comes, so it
        // is set again before the second call.
        QTest::ignoreMessage(QtWarningMsg, "Precondition failed: nullptr != watched && nullptr != event");
        QCOMPARE(asObject->eventFilter(nullptr, &event), false);
        QTest::ignoreMessage(QtWarningMsg, "Precondition failed: nullptr != watched && nullptr != event");
        // False means that the event is not held back, even when the filter declines to look at
        // it.
        QCOMPARE(asObject->eventFilter(&bar, nullptr), false);
    }
};

TARVIK_TEST_MAIN(TestRecordBar)
#include "tst_recordbar.moc"
