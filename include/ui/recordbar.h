// The floating bar of a running recording or replay: a status dot, the elapsed time or the replay
// pass, and a pause/resume and a stop control. It reports clicks by signals and knows nothing of
// threads or files.
#ifndef TARVIK_RECORDBAR_H
#define TARVIK_RECORDBAR_H

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTime>
#include <QtCore/QVariant>
#include <QtCore/QVector>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

class QLabel;

class RecordBar : public QWidget
{
    Q_OBJECT
public:
    // Fixed underlying type: setRecordMode stores whatever code it is given.
    enum RECORD_MODE : int {
        MODE_PLAY = 0,
        MODE_RECORD = 1
    };
    Q_ENUM(RECORD_MODE)

    explicit RecordBar(QWidget* parent = nullptr);
    ~RecordBar() override;

    void setRecordMode(int mode);
    void setManualStop(bool enabled);
    void setThemeId(int themeId);

    // What a click on the pause control (pause true) or on it as the resume control (false) does,
    // for hosts that offer the controls elsewhere, as shortcuts for instance. False, and nothing
    // happens, while the bar shows no run or its control is not in that role (paused already, or
    // not paused).
    bool triggerPause(bool pause);
    // What a click on the stop control does.
    void triggerStop();

    // The window the bar belongs to: the window manager keeps the bar above it while it shows.
    // Without one, the window that is active when the bar shows is taken.
    void setHostWindow(QWidget* host);

public Q_SLOTS:
    void slotStartRecord(bool enable);
    void startRecord();
    void stopRecord();
    void slotTimerEvent(int hours, int minute, int second);
    void slotRoundEvent(int pass);
    void setRepeatTime(int repeatTime);

Q_SIGNALS:
    void sigPauseRecord(bool enabled);
    void sigStopRecord();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void init();
    void decorate();
    void configuration();
    void construct();

    QVariant themeValue(int column) const;
    QPixmap themePixmap(int column) const;
    void setPauseRole(const QString& role, int pixmapColumn);
    bool handlePauseControl(QEvent* event);
    bool handleStopControl(QEvent* event);
    void togglePause(bool pause);
    void updateControlTexts();
    void keepAboveHost();
    bool handleControlKey(QObject* control, QEvent* event);

    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_pauseBtn = nullptr;
    QLabel* m_stopBtn = nullptr;
    QColor m_backgroundColor;
    QTime m_timeRecord;
    int m_runTimer = -1;
    RECORD_MODE m_recordMode = MODE_RECORD;
    int m_repeatTime = 1;
    bool m_bPaused = true;
    bool m_manualStopEnabeld = false;
    QVector<QList<QVariant>> m_thememVariable;
    int m_themeId = 1;

    // A click is a press and a release on the same control in the same role. The bar sees each
    // event twice (as the controls' filter and as the application's), and every bar sees every
    // event of the application, so a pending press belongs to this bar and to one role only.
    QString m_pausePressedRole;
    bool m_stopPressed = false;
    QPointer<QWidget> m_hostWindow;
};

#endif // TARVIK_RECORDBAR_H
