// RecordConfigDialog: construction, sizes and theme.
#include "ui/recordconfigdialog.h"

#include "interface.h"
#include "record/logging.h"
#include "style/tarvikUIStyle.h"
#include "TarvikRecordPlugin_global.h"
#include "ui/viewmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <initializer_list>

namespace {

// The [white='...'] selectors match a dynamic property as text. Qt looks at it when a widget is
// polished, so a later change of the property shows only after a repolish, as in setThemeId().
const char labelStyleSheet[] = "QLabel[white='true']{color:#1C1C1C;}QLabel[white='false']{color:#FFFFFF;}";

const int stopConditionHeight = 75;
// The same 32 as the spin boxes in decorate(), which stand in this row: raise one without the
// other and the boxes are cut or the row gets slack.
const int loopDelayHeight = 32;

// The panel's shared style sheets draw the radio indicator and the spin box arrows in fixed
// pixels. These rules, set on the controls themselves, give them their designed size times the
// factor; the shared sheets stay as they are and still give the images.
QString scaledIndicatorRule(qreal f)
{
    // One arg() call fills all four %1. Equal minimum and maximum pin the size: at factor 2 every
    // one of them is 28px.
    return QStringLiteral("QRadioButton::indicator{min-width:%1px;min-height:%1px;max-width:%1px;max-height:%1px;}")
        .arg(TarvikStyle::scaled(14, f));
}

// Builds the rules for both values of the white property at once, so a theme change needs only the
// property and a repolish, not a new style sheet.
QString scaledArrowRules(qreal f)
{
    using TarvikStyle::scaled;
    const QString arrow = QStringLiteral("width:%1px;height:%1px;").arg(scaled(12, f));
    const int inset = scaled(3, f);
    const int right = scaled(5, f);
    QString rules;
    for (const char* white : {"true", "false"}) {
        // The two-string arg() fills %1 and %2 together; each later arg() fills the lowest marker
        // left, so inset must come before right. At factor 1 the padding reads 3px 5px 0px 0px, in
        // the order top, right, bottom, left.
        rules += QStringLiteral("QSpinBox[white='%1']::up-button{%2padding:%3px %4px 0px 0px;}")
                     .arg(QLatin1String(white), arrow)
                     .arg(inset)
                     .arg(right);
        // Mirrors the up button: the inset moves from the top to the bottom, which keeps both
        // arrows equally far from the edges of the box.
        rules += QStringLiteral("QSpinBox[white='%1']::down-button{%2padding:0px %4px %3px 0px;}")
                     .arg(QLatin1String(white), arrow)
                     .arg(inset)
                     .arg(right);
    }
    return rules;
}

// Setting the layout hands it to the row and makes the widgets in it children of the row, no
// longer of the panel they were created with.
QWidget* rowWidget(QWidget* parent, QLayout* layout)
{
    auto* row = new QWidget(parent);
    row->setContentsMargins(0, 0, 0, 0);
    row->setLayout(layout);
    return row;
}

} // namespace

// The order matters: decorate() and layoutUI() use the widgets init() makes, and configuration()
// comes last because it installs the application filter, after which a theme event can reach
// setThemeId() and the map layoutUI() fills.
RecordConfigDialog::RecordConfigDialog(QWidget* parent)
    : QWidget(parent)
{
    init();
    decorate();
    layoutUI();
    configuration();
}

RecordConfigDialog::~RecordConfigDialog()
{
    // By value, not only under m_fileName: the record list registers a panel under the path it
    // asked for, also when that description could not be loaded and m_fileName stayed empty.
    for (auto it = g_viewMap.begin(); it != g_viewMap.end();) {
        // The scan goes on after a hit, since one panel may stand under several keys. erase()
        // returns the next entry; stepping on from the erased iterator would be invalid.
        if (it.value() == this)
            it = g_viewMap.erase(it);
        else
            ++it;
    }
}

void RecordConfigDialog::init()
{
    m_themeId = getThemeId();
    TarvikStyle::setWhite(this, m_themeId);

    m_groupStopCondition = new QWidget(this);
    m_groupLoopDelay = new QWidget(this);
    m_labelLoopDelay = new QLabel(this);
    m_labelManualStop = new QLabel(this);
    m_labelStopCondition = new QLabel(this);
    m_labelRunTimes = new QLabel(this);
    m_rdbtnLoopRun = new QRadioButton(this);
    m_rdBtnManualRun = new QRadioButton(this);
    m_spinBoxHours = new QSpinBox(this);
    m_spinBoxLoopRun = new QSpinBox(this);
    m_spinboxMinutes = new QSpinBox(this);
    m_spinboxSeconds = new QSpinBox(this);
    m_groupSpeed = new QWidget(this);
    m_labelSpeed = new QLabel(this);
    m_comboBoxSpeed = new QComboBox(this);
}

// Runs at construction and again on each change of size. Every size is worked out from its
// designed number, never from the current one, so repeated calls do not add up. It may touch only
// what init() made, because the first call comes before layoutUI().
void RecordConfigDialog::decorate()
{
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();
    using TarvikStyle::scaled;
    TarvikStyle::setFontPixelsBelow(this, TarvikStyle::TextPixels, f);
    m_groupStopCondition->setFixedWidth(scaled(308, f));
    m_groupLoopDelay->setFixedWidth(scaled(308, f));
    // Designed for factor 1.0 only: unscaled, the rows are cut at every larger factor.
    m_groupStopCondition->setFixedHeight(scaled(stopConditionHeight, f));
    m_groupLoopDelay->setFixedHeight(scaled(loopDelayHeight, f));
    for (QSpinBox* box : {m_spinBoxHours, m_spinBoxLoopRun, m_spinboxMinutes, m_spinboxSeconds})
        box->setFixedSize(scaled(68, f), scaled(32, f));
    // Room for the 14px indicator alone; the captions are separate labels beside the buttons.
    for (QRadioButton* button : {m_rdbtnLoopRun, m_rdBtnManualRun})
        button->setFixedSize(scaled(16, f), scaled(16, f));
    m_labelLoopDelay->setFixedHeight(TarvikStyle::lineHeight(m_labelLoopDelay, 13, f));
    m_labelStopCondition->setFixedHeight(TarvikStyle::lineHeight(m_labelStopCondition, 28, f));
    decorateSpeedRow(f);
}

void RecordConfigDialog::layoutUI()
{
    // Radio buttons exclude each other by themselves only under a common parent. These two end up
    // in different row widgets, so the group is what keeps just one of them checked.
    auto* buttons = new QButtonGroup(this);
    buttons->addButton(m_rdbtnLoopRun);
    buttons->addButton(m_rdBtnManualRun);

    m_labelTimes = new QLabel(tr("次数"), this);
    auto* roundsRow = new QHBoxLayout;
    roundsRow->setContentsMargins(0, 0, 0, 0);
    roundsRow->addWidget(m_rdbtnLoopRun);
    roundsRow->addWidget(m_labelRunTimes);
    roundsRow->addSpacing(8);
    roundsRow->addWidget(m_spinBoxLoopRun);
    roundsRow->addWidget(m_labelTimes);
    QWidget* roundsWidget = rowWidget(this, roundsRow);

    auto* manualRow = new QHBoxLayout;
    manualRow->setContentsMargins(0, 0, 0, 0);
    manualRow->addWidget(m_rdBtnManualRun);
    manualRow->addSpacing(8);
    manualRow->addWidget(m_labelManualStop);
    QWidget* manualWidget = rowWidget(this, manualRow);

    auto* conditionRows = new QVBoxLayout;
    conditionRows->setContentsMargins(0, 0, 0, 0);
    conditionRows->addWidget(roundsWidget);
    conditionRows->addSpacing(14);
    conditionRows->addWidget(manualWidget);

    auto* stopCondition = new QHBoxLayout;
    stopCondition->setContentsMargins(0, 0, 0, 0);
    stopCondition->addWidget(m_labelStopCondition, 0, Qt::AlignTop | Qt::AlignVCenter);
    stopCondition->addSpacing(8);
    stopCondition->addLayout(conditionRows);
    // Takes up what is left of the group's fixed width, so the caption and the rows stay together
    // at the left.
    stopCondition->addStretch();
    m_groupStopCondition->setLayout(stopCondition);
    m_groupStopCondition->setContentsMargins(0, 0, 0, 0);

    m_labelHourColon = new QLabel(tr(":"), this);
    m_labelSecondColon = new QLabel(tr(":"), this);
    auto* loopDelay = new QHBoxLayout;
    loopDelay->setContentsMargins(0, 0, 0, 0);
    // Five gaps of 8 between six items. At factor 1 they take 40 and the three boxes 204 of the
    // group's 308, which leaves 64 for the caption and both colons. The gaps do not grow with the
    // factor.
    loopDelay->setSpacing(8);
    loopDelay->addWidget(m_labelLoopDelay);
    loopDelay->addWidget(m_spinBoxHours);
    loopDelay->addWidget(m_labelHourColon);
    loopDelay->addWidget(m_spinboxMinutes);
    loopDelay->addWidget(m_labelSecondColon);
    loopDelay->addWidget(m_spinboxSeconds);
    m_groupLoopDelay->setLayout(loopDelay);
    m_groupLoopDelay->setContentsMargins(0, 0, 0, 0);

    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(22);
    panel->addWidget(m_groupStopCondition);
    panel->addWidget(m_groupLoopDelay);
    buildSpeedRow();
    panel->addWidget(m_groupSpeed);

    // setThemeId() walks this map, so a themed child left out of it keeps its old look unless it
    // is handled there by name. The keys also become object names: changing one changes what a
    // lookup by name finds. The map owns nothing; the widgets belong to their parents.
    m_themeWidgetMap.insert(QStringLiteral("spinBoxHours"), m_spinBoxHours);
    m_themeWidgetMap.insert(QStringLiteral("spinBoxLoopRun"), m_spinBoxLoopRun);
    m_themeWidgetMap.insert(QStringLiteral("spinBoxMinutes"), m_spinboxMinutes);
    m_themeWidgetMap.insert(QStringLiteral("spinBoxSeconds"), m_spinboxSeconds);
    m_themeWidgetMap.insert(QStringLiteral("rdbtnLoopRun"), m_rdbtnLoopRun);
    m_themeWidgetMap.insert(QStringLiteral("rdbtnManualRun"), m_rdBtnManualRun);
    m_themeWidgetMap.insert(QStringLiteral("hourSpacer"), m_labelHourColon);
    m_themeWidgetMap.insert(QStringLiteral("secondSpacer"), m_labelSecondColon);
    m_themeWidgetMap.insert(QStringLiteral("labelStopCondition"), m_labelStopCondition);
    m_themeWidgetMap.insert(QStringLiteral("labelLoopDelay"), m_labelLoopDelay);
    m_themeWidgetMap.insert(QStringLiteral("labelRunTimes"), m_labelRunTimes);
    m_themeWidgetMap.insert(QStringLiteral("labelManualStop"), m_labelManualStop);
    // Named as registered, so that the host (and a test) can find each themed child by name.
    for (auto it = m_themeWidgetMap.cbegin(); it != m_themeWidgetMap.cend(); ++it)
        it.value()->setObjectName(it.key());
    m_labelTimes->setObjectName(QStringLiteral("labelTimes"));

    // Set before the style sheets below, so that their selectors find the property when they are
    // first applied.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_labelHourColon, m_labelSecondColon, m_spinBoxHours, m_spinBoxLoopRun,
                                         m_spinboxMinutes, m_spinboxSeconds, m_rdbtnLoopRun, m_rdBtnManualRun})
        TarvikStyle::setWhite(widget, m_themeId);

    // Both sheets are joined because setStyleSheet() replaces the previous one. A resource that
    // does not open is left out, and with neither the panel's sheet stays untouched.
    QString styleSheet;
    for (const QString& resource : {QStringLiteral(":/radiobutton.qss"), QStringLiteral(":/spinbox.qss")}) {
        QFile file(resource);
        if (file.open(QIODevice::ReadOnly))
            styleSheet += QString::fromUtf8(file.readAll());
    }
    if (!styleSheet.isEmpty())
        setStyleSheet(styleSheet);
    const qreal f = ComputerInfo::getPrimaryScreenPixelRatioEx();
    // A widget's own sheet wins over one inherited from its parent, whatever the selectors, so
    // these sizes override the panel's while its other rules still apply.
    for (QRadioButton* button : {m_rdbtnLoopRun, m_rdBtnManualRun})
        button->setStyleSheet(scaledIndicatorRule(f));
    for (QSpinBox* box : {m_spinBoxHours, m_spinBoxLoopRun, m_spinboxMinutes, m_spinboxSeconds})
        box->setStyleSheet(scaledArrowRules(f));

    for (QLabel* label : {m_labelStopCondition, m_labelLoopDelay, m_labelRunTimes, m_labelManualStop, m_labelHourColon,
                          m_labelSecondColon, m_labelTimes}) {
        TarvikStyle::setWhite(label, m_themeId);
        label->setStyleSheet(QLatin1String(labelStyleSheet));
    }
    styleSpeedRow(f);
    // The labels and rows made here need the font that decorate() gave the others.
    TarvikStyle::setFontPixelsBelow(this, TarvikStyle::TextPixels, f);
}

void RecordConfigDialog::configuration()
{
    m_labelRunTimes->setText(tr("执行"));
    m_labelLoopDelay->setText(tr("循环间隔"));
    m_labelManualStop->setText(tr("手动停止循环"));
    m_labelStopCondition->setText(tr("停止条件"));

    // 1 lies within a spin box's default range of 0 to 99, so it survives until the real range is
    // set. The lower bound of 1 rules out a run of no rounds.
    m_spinBoxLoopRun->setValue(1);
    m_spinBoxLoopRun->setRange(1, 999);
    // The delay goes from 0:00:00 to 23:59:59, that is 86399 seconds.
    m_spinBoxHours->setRange(0, 23);
    m_spinboxMinutes->setRange(0, 59);
    m_spinboxSeconds->setRange(0, 59);

    // On the application the filter sees the events of all objects in its thread, whoever a theme
    // event is sent to. Qt drops the filter when the panel is destroyed.
    QCoreApplication::instance()->installEventFilter(this);
}

// The property goes first and the repolish second, widget by widget: the other way round the
// selectors would match the old theme.
void RecordConfigDialog::setThemeId(int themeId)
{
    qCDebug(lcRecord) << "Theme Changed property";
    m_themeId = themeId;
    TarvikStyle::setWhite(this, m_themeId);
    TarvikStyle::repolish(this);
    for (QWidget* widget : qAsConst(m_themeWidgetMap)) {
        TarvikStyle::setWhite(widget, m_themeId);
        TarvikStyle::repolish(widget);
    }
    // layoutUI() does not put m_labelTimes into the map, so the loop above misses it.
    for (QWidget* widget : std::initializer_list<QWidget*>{m_labelTimes, m_labelSpeed, m_comboBoxSpeed}) {
        TarvikStyle::setWhite(widget, m_themeId);
        TarvikStyle::repolish(widget);
    }
}

bool RecordConfigDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event && event->type() == QEvent::Type(THEME_CHANGED)) {
        // The type number alone does not prove the class. An event of another class gives null
        // here and takes the ordinary way out below.
        if (auto* themeEvent = dynamic_cast<TarvikPluginEvent*>(event)) {
            setThemeId(themeEvent->messageType());
            event->accept();
            // Passed on: a panel that ended the delivery here would keep the record list, the
            // other panels and the bars made before it in the old theme.
            return false;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool RecordConfigDialog::event(QEvent* event)
{
    return QWidget::event(event);
}

// decorate() fixes the sizes of children, not of the panel, and gives the same values again at the
// same factor, so a resize that follows from it settles. Events without a change of size are
// skipped.
void RecordConfigDialog::resizeEvent(QResizeEvent* event)
{
    if (event->oldSize() != event->size())
        decorate();
    QWidget::resizeEvent(event);
}
