// RecordBar: the run it shows (start, stop, elapsed time, replay pass) and the clicks on its
// two controls.
#include "ui/recordbar.h"

#include "interface.h"
#include "record/precondition.h"
#include "style/tarvikUIStyle.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QPointer>
#include <QtCore/QTimerEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLabel>

namespace {

const QString pauseRole = QStringLiteral("PauseBtn");
const QString resumeRole = QStringLiteral("StartBtn");

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

void RecordBar::setRepeatTime(int repeatTime)
{
    if (m_recordMode == MODE_PLAY)
        m_repeatTime = repeatTime;
}

void RecordBar::setManualStop(bool enabled)
{
    if (m_recordMode == MODE_PLAY)
        m_manualStopEnabeld = enabled;
}

void RecordBar::startRecord()
{
    slotStartRecord(true);
}

void RecordBar::stopRecord()
{
    slotStartRecord(false);
}

void RecordBar::slotStartRecord(bool enable)
{
    const int dotSide = TarvikStyle::scaled(12, ComputerInfo::getPrimaryScreenPixelRatioEx());
    if (!enable) {
        hide();
        setPauseRole(resumeRole, 1);
        m_bPaused = true;
        return;
    }

    if (isHidden())
        show();

    if (m_recordMode == MODE_PLAY) {
        if (m_manualStopEnabeld)
            m_statusText->setText(tr("执行操作:%1").arg(1));
        else
            m_statusText->setText(tr("执行操作:%1/%2").arg(1).arg(m_repeatTime));
    } else if (m_recordMode == MODE_RECORD) {
        m_statusText->setText(
            tr("录制操作:%1:%2:%3").arg(QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00")));
    } else {
        m_statusText->clear();
    }

    const QString dot = m_recordMode == MODE_PLAY ? QStringLiteral(":/greendot@2x") : QStringLiteral(":/reddot@2x");
    m_statusIcon->setPixmap(TarvikStyle::iconPixmap(dot, QSize(dotSide, dotSide)));
    setPauseRole(pauseRole, 0);
    m_bPaused = false;

    if (m_recordMode == MODE_RECORD) {
        // A bar started again counts with one timer, not with one more per start.
        if (m_runTimer != -1)
            killTimer(m_runTimer);
        m_runTimer = startTimer(1000, Qt::CoarseTimer);
    }
    m_timeRecord = QTime(0, 0, 0, 0);
}

void RecordBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_runTimer || m_recordMode != MODE_RECORD || m_bPaused)
        return;
    m_timeRecord = m_timeRecord.addSecs(1);
    slotTimerEvent(m_timeRecord.hour(), m_timeRecord.minute(), m_timeRecord.second());
}

void RecordBar::slotTimerEvent(int hours, int minute, int second)
{
    m_statusText->setText(tr("录制操作:%1:%2:%3").arg(twoDigits(hours), twoDigits(minute), twoDigits(second)));
}

void RecordBar::slotRoundEvent(int pass)
{
    if (m_recordMode != MODE_PLAY)
        return;
    if (m_manualStopEnabeld)
        m_statusText->setText(QString::fromUtf8("执行操作:%1").arg(pass));
    else
        m_statusText->setText(QString::fromUtf8("执行操作:%1/%2").arg(pass).arg(m_repeatTime));
}

bool RecordBar::eventFilter(QObject* watched, QEvent* event)
{
    TARVIK_REFUSE_UNLESS(nullptr != watched && nullptr != event, "nullptr != watched && nullptr != event", false);

    // A receiver of the click signals may delete the bar, and its controls with it: then nothing
    // of it may be touched, and the event must not go on to the deleted control.
    if (handleControlKey(watched, event))
        return true;
    if (watched == m_pauseBtn && !handlePauseControl(event))
        return true;
    if (watched == m_stopBtn && !handleStopControl(event))
        return true;

    if (event->type() == QEvent::Type(THEME_CHANGED)) {
        if (auto* themeEvent = dynamic_cast<TarvikPluginEvent*>(event))
            setThemeId(themeEvent->messageType());
    }
    return QWidget::eventFilter(watched, event);
}

bool RecordBar::handlePauseControl(QEvent* event)
{
    const QString role = m_pauseBtn->objectName();
    if (event->type() == QEvent::MouseButtonPress) {
        m_pausePressedRole = role;
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease || m_pausePressedRole.isEmpty())
        return true;

    // The role may have changed between press and release (the run was stopped meanwhile):
    // such a release is no click on the control as it is now.
    const bool sameRole = m_pausePressedRole == role;
    m_pausePressedRole.clear();
    if (!sameRole)
        return true;

    if (role != pauseRole && role != resumeRole)
        return true;
    QPointer<RecordBar> alive(this);
    togglePause(role == pauseRole);
    return !alive.isNull();
}

bool RecordBar::handleControlKey(QObject* control, QEvent* event)
{
    // Space, Return or Enter on a control that has the focus is a click on it. Consumed here, so
    // the second look at the same event (the control's own filter) finds nothing to do.
    if (event->type() != QEvent::KeyPress || (control != m_pauseBtn && control != m_stopBtn))
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if (control == m_stopBtn) {
        triggerStop();
        return true;
    }
    const QString role = m_pauseBtn->objectName();
    if (role == pauseRole || role == resumeRole)
        togglePause(role == pauseRole);
    return true;
}

bool RecordBar::triggerPause(bool pause)
{
    // A recording's bar shows itself once its capture has started; a pause before that would be
    // undone on the bar by the start while the capture stayed paused.
    if (isHidden() || m_pauseBtn->objectName() != (pause ? pauseRole : resumeRole))
        return false;
    togglePause(pause);
    return true;
}

void RecordBar::togglePause(bool pause)
{
    setPauseRole(pause ? resumeRole : pauseRole, pause ? 1 : 0);
    m_bPaused = pause;
    emit sigPauseRecord(pause);
}

bool RecordBar::handleStopControl(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        m_stopPressed = true;
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease || !m_stopPressed)
        return true;

    m_stopPressed = false;
    QPointer<RecordBar> alive(this);
    triggerStop();
    return !alive.isNull();
}

void RecordBar::triggerStop()
{
    setPauseRole(resumeRole, 1);
    QPointer<RecordBar> alive(this);
    emit sigStopRecord();
    if (!alive.isNull())
        slotStartRecord(false);
}
