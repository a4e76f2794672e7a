// RecordBar: construction, sizes, theme and painting.
#include "ui/recordbar.h"

#include "TarvikRecordPlugin_global.h"
#include "style/tarvikUIStyle.h"
#include "ui/accessibleparts.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QResizeEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace {

enum ThemeColumn {
    PauseIcon = 0,
    ResumeIcon = 1,
    TextColour = 2,
    BackgroundColour = 3
};

const int dotSide = 12;
const int controlSide = 32;
const int statusWidth = 126;
const int barWidth = 205;
const int barHeight = 34;
// Unscaled, as the layout's spacing (construct()).
const int spacing = 8;

QPixmap iconAt(const QString& resource, int side)
{
    return TarvikStyle::iconPixmap(resource, QSize(side, side));
}

// The designed 205 leaves the controls no room for the status text: the layout needs the leading
// spacing, the dot, the text and both controls with the spacing between them.
int barWidthAt(qreal r)
{
    using TarvikStyle::scaled;
    const int contents = spacing + scaled(dotSide, r) + spacing + scaled(statusWidth, r) + spacing
        + scaled(controlSide, r) + spacing + scaled(controlSide, r);
    return qMax(scaled(barWidth, r), contents);
}

} // namespace

RecordBar::RecordBar(QWidget* parent)
    : QWidget(parent)
{
    TarvikAccessible::install();
    init();
    decorate();
    configuration();
    construct();
    QCoreApplication::instance()->installEventFilter(this);
}

RecordBar::~RecordBar() = default;

void RecordBar::init()
{
    m_themeId = getThemeId();
    TarvikStyle::setWhite(this, m_themeId);

    m_thememVariable.clear();
    m_thememVariable << QList<QVariant>{QStringLiteral(":/pause_white@2x"), QStringLiteral(":/start_white@2x"),
                                        QVariant::fromValue(QColor(QStringLiteral("#FFFFFF"))),
                                        QVariant::fromValue(QColor(QStringLiteral("#402E33")))};
    m_thememVariable << QList<QVariant>{QStringLiteral(":/pause_black@2x"), QStringLiteral(":/start_black@2x"),
                                        QVariant::fromValue(QColor(QStringLiteral("#1C1C1C"))),
                                        QVariant::fromValue(QColor(QStringLiteral("#F4F4F4")))};

    m_statusIcon = new QLabel(this);
    m_statusText = new QLabel(this);
    m_pauseBtn = new QLabel(this);
    m_stopBtn = new QLabel(this);
    m_pauseBtn->setToolTip(tr("暂停录制"));

    m_backgroundColor = themeValue(BackgroundColour).value<QColor>();
    m_bPaused = true;
    m_runTimer = -1;
    m_manualStopEnabeld = false;
}

void RecordBar::decorate()
{
    const qreal r = ComputerInfo::getPrimaryScreenPixelRatioEx();
    const int dot = TarvikStyle::scaled(dotSide, r);
    const int control = TarvikStyle::scaled(controlSide, r);
    TarvikStyle::setFontPixelsBelow(this, TarvikStyle::TextPixels, r);

    // The dot and the pause icon follow the current mode and role, so that a resize in play mode
    // or while paused does not show the wrong picture.
    const QString dotResource = m_recordMode == MODE_PLAY ? QStringLiteral(":/greendot@2x")
                                                          : QStringLiteral(":/reddot@2x");
    m_statusIcon->setPixmap(iconAt(dotResource, dot));
    m_pauseBtn->setPixmap(themePixmap(m_pauseBtn->objectName() == QLatin1String("StartBtn") ? ResumeIcon : PauseIcon));
    m_stopBtn->setPixmap(iconAt(QStringLiteral(":/stop@2x"), control));
    m_pauseBtn->setFixedSize(control, control);
    m_stopBtn->setFixedSize(control, control);
    m_statusText->setFixedSize(TarvikStyle::scaled(statusWidth, r), TarvikStyle::scaled(barHeight, r));
    m_statusText->setScaledContents(true);

    m_statusIcon->setAlignment(Qt::AlignCenter);
    m_statusText->setAlignment(Qt::AlignCenter);
    m_stopBtn->setAlignment(Qt::AlignCenter);
    m_pauseBtn->setAlignment(Qt::AlignCenter | Qt::AlignRight);

    setFixedSize(barWidthAt(r), TarvikStyle::scaled(barHeight, r));
}

void RecordBar::configuration()
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The bar floats over the instance while the user goes on typing into it: a bar that took the
    // keyboard when it appeared would swallow the very keys the recording is for. It is no reason
    // for the application to stay either; the host's main window is.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    // A tool window: X11 window managers learn whose window it is (WM_TRANSIENT_FOR, which Qt
    // writes for tool windows only) and keep it above that one.
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);

    // Reachable from the keyboard inside the bar and named for assistive tools; the window
    // itself still never asks for the focus.
    m_pauseBtn->setFocusPolicy(Qt::TabFocus);
    m_stopBtn->setFocusPolicy(Qt::TabFocus);

    m_pauseBtn->setObjectName(QStringLiteral("PauseBtn"));
    m_stopBtn->setObjectName(QStringLiteral("StopBtn"));
    m_pauseBtn->installEventFilter(this);
    m_stopBtn->installEventFilter(this);

    m_backgroundColor = themeValue(BackgroundColour).value<QColor>();
    if (m_recordMode == MODE_RECORD)
        m_statusText->setText(tr("录制操作:00:00::00"));
    else
        m_statusText->setText(tr("执行操作:1/%1").arg(m_repeatTime));

    QPalette palette = m_statusText->palette();
    palette.setColor(QPalette::WindowText, themeValue(TextColour).value<QColor>());
    m_statusText->setPalette(palette);
}

void RecordBar::construct()
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addSpacing(spacing);
    layout->addWidget(m_statusIcon);
    layout->addWidget(m_statusText);
    layout->addStretch();
    layout->addWidget(m_pauseBtn);
    layout->addWidget(m_stopBtn);
}

QVariant RecordBar::themeValue(int column) const
{
    return m_thememVariable.at(TarvikStyle::themeRow(m_themeId)).value(column);
}

QPixmap RecordBar::themePixmap(int column) const
{
    const int side = TarvikStyle::scaled(controlSide, ComputerInfo::getPrimaryScreenPixelRatioEx());
    return iconAt(themeValue(column).toString(), side);
}

void RecordBar::setPauseRole(const QString& role, int pixmapColumn)
{
    m_pauseBtn->setObjectName(role);
    m_pauseBtn->setPixmap(themePixmap(pixmapColumn));
    updateControlTexts();
}

void RecordBar::updateControlTexts()
{
    // The control says what a click on it does now: pause while the run goes on, resume while it
    // is paused (or over).
    const bool play = m_recordMode == MODE_PLAY;
    const bool resumes = m_pauseBtn->objectName() == QLatin1String("StartBtn");
    if (m_recordMode != MODE_PLAY && m_recordMode != MODE_RECORD)
        return;
    if (resumes) {
        m_pauseBtn->setToolTip(play ? tr("继续执行") : tr("继续录制"));
        m_pauseBtn->setAccessibleName(play ? tr("Resume replay") : tr("Resume recording"));
    } else {
        m_pauseBtn->setToolTip(play ? tr("暂停执行") : tr("暂停录制"));
        m_pauseBtn->setAccessibleName(play ? tr("Pause replay") : tr("Pause recording"));
    }
    m_stopBtn->setToolTip(play ? tr("停止执行") : tr("停止录制"));
    m_stopBtn->setAccessibleName(play ? tr("Stop replay") : tr("Stop recording"));
}

void RecordBar::setRecordMode(int mode)
{
    QString dot;
    if (mode == MODE_PLAY) {
        m_pauseBtn->setToolTip(tr("暂停执行"));
        m_stopBtn->setToolTip(tr("停止执行"));
        dot = QStringLiteral(":/greendot@2x");
    } else if (mode == MODE_RECORD) {
        m_pauseBtn->setToolTip(tr("暂停录制"));
        m_stopBtn->setToolTip(tr("停止录制"));
        dot = QStringLiteral(":/reddot@2x");
    }
    const int side = TarvikStyle::scaled(dotSide, ComputerInfo::getPrimaryScreenPixelRatioEx());
    m_statusIcon->setPixmap(dot.isEmpty() ? QPixmap() : iconAt(dot, side));
    m_recordMode = RECORD_MODE(mode);
    updateControlTexts();
}

void RecordBar::setHostWindow(QWidget* host)
{
    m_hostWindow = host ? host->window() : nullptr;
    if (isVisible())
        keepAboveHost();
}

void RecordBar::keepAboveHost()
{
    // A window manager keeps a transient window above the window it belongs to, also when the
    // user clicks that one; without it a click on the host buries the bar for the rest of the run.
    QWidget* host = m_hostWindow.data();
    if (!host) {
        host = QApplication::activeWindow();
        if (host && (host == this || qobject_cast<RecordBar*>(host)))
            host = nullptr;
    }
    if (!host || !windowHandle())
        return;
    host->winId();
    if (host->windowHandle() && windowHandle()->transientParent() != host->windowHandle())
        windowHandle()->setTransientParent(host->windowHandle());
}

void RecordBar::showEvent(QShowEvent* event)
{
    // Before the window is mapped, so the window manager sees whose it is from the start.
    keepAboveHost();
    QWidget::showEvent(event);
}

void RecordBar::setThemeId(int themeId)
{
    m_themeId = themeId;
    const bool pauses = m_pauseBtn->objectName().contains(QLatin1String("PauseBtn"), Qt::CaseSensitive);
    m_pauseBtn->setPixmap(themePixmap(pauses ? PauseIcon : ResumeIcon));
    QPalette palette = m_statusText->palette();
    palette.setColor(QPalette::WindowText, themeValue(TextColour).value<QColor>());
    m_statusText->setPalette(palette);
    update();
}

void RecordBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(rect()), 14, 14, Qt::AbsoluteSize);
    painter.fillPath(path, QBrush(themeValue(BackgroundColour).value<QColor>(), Qt::SolidPattern));
    painter.end();
    QWidget::paintEvent(event);
}

void RecordBar::resizeEvent(QResizeEvent* event)
{
    if (event->size() != event->oldSize())
        decorate();
    QWidget::resizeEvent(event);
}
