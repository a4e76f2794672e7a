// RecordConfigDialog: the replay speed row below the loop interval, a choice of 0.25x to 4x.
#include "ui/recordconfigdialog.h"

#include "record/replayspeed.h"
#include "style/tarvikUIStyle.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

#include <cmath>

namespace {

// Unscaled sizes: decorateSpeedRow passes them through TarvikStyle with the factor f before a
// widget gets them.
const int speedRowHeight = 32;
const int labelHeight = 13;
const int choiceWidth = 80;
const int choiceHeight = 32;

// Must stay in ascending order: showSpeed places a speed that is not among these before the first
// larger one.
const double choices[] = {0.25, 0.5, 1.0, 2.0, 4.0};

QString speedText(double speed)
{
    // The default number format drops trailing zeros, so 1.0 reads "1x" and 0.25 reads "0.25x".
    return QStringLiteral("%1x").arg(speed);
}

// The colours and arrow images of the spin boxes beside it.
QString choiceStyleSheet(qreal f)
{
    using TarvikStyle::scaled;
    // Each arg() fills the lowest marker left, so the calls must keep this order: %1 padding, %2
    // button width, %3 arrow. %3 occurs twice, which keeps the arrow square.
    return QStringLiteral("QComboBox{border:none;border-radius:3px;padding-left:%1px;}"
                          "QComboBox[white='true']{background:#F4F4F4;color:#1B1B1C;}"
                          "QComboBox[white='false']{background:#292B2E;color:#FFFFFF;}"
                          "QComboBox::drop-down{border:none;width:%2px;}"
                          "QComboBox::down-arrow{width:%3px;height:%3px;}"
                          "QComboBox[white='true']::down-arrow{image:url(:/add_bottom_white2x);}"
                          "QComboBox[white='false']::down-arrow{image:url(:/add_bottom_black2x);}"
                          "QComboBox[white='true'] QAbstractItemView{background:#F4F4F4;color:#1B1B1C;}"
                          "QComboBox[white='false'] QAbstractItemView{background:#292B2E;color:#FFFFFF;}")
        .arg(scaled(4, f))
        .arg(scaled(20, f))
        .arg(scaled(10, f));
}

} // namespace

void RecordConfigDialog::buildSpeedRow()
{
    m_labelSpeed->setObjectName(QStringLiteral("labelSpeed"));
    m_labelSpeed->setText(tr("回放速度"));
    m_comboBoxSpeed->setObjectName(QStringLiteral("comboBoxSpeed"));
    // Fills the box before a description is loaded, so that chosenSpeed() has an item to read.
    showSpeed(ReplaySpeed::normal);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_labelSpeed);
    row->addWidget(m_comboBoxSpeed);
    row->addStretch();
    m_groupSpeed->setLayout(row);
    m_groupSpeed->setContentsMargins(0, 0, 0, 0);
}

void RecordConfigDialog::decorateSpeedRow(qreal f)
{
    using TarvikStyle::scaled;
    m_groupSpeed->setFixedWidth(scaled(308, f));
    m_groupSpeed->setFixedHeight(scaled(speedRowHeight, f));
    m_comboBoxSpeed->setFixedSize(scaled(choiceWidth, f), scaled(choiceHeight, f));
    m_labelSpeed->setFixedHeight(TarvikStyle::lineHeight(m_labelSpeed, labelHeight, f));
}

void RecordConfigDialog::styleSpeedRow(qreal f)
{
    TarvikStyle::setWhite(m_labelSpeed, m_themeId);
    // Borrowed from the loop delay label, which must have its own sheet by now.
    m_labelSpeed->setStyleSheet(m_labelLoopDelay->styleSheet());
    // The property is set before the sheet, whose [white='...'] selectors are evaluated when it is
    // applied.
    TarvikStyle::setWhite(m_comboBoxSpeed, m_themeId);
    m_comboBoxSpeed->setStyleSheet(choiceStyleSheet(f));
}

// The five choices, and a speed between them that a description holds (written by hand or by
// another program) as one more, so that applying keeps it unless the user picks another.
void RecordConfigDialog::showSpeed(double speed)
{
    // Starting afresh drops the extra item of the description shown before.
    m_comboBoxSpeed->clear();
    bool shown = false;
    for (double choice : choices) {
        // 1.5 is added when the loop reaches 2.0, giving six items; 0.5 sets shown at its own
        // choice, so 1.0 does not add it again.
        if (!shown && speed < choice) {
            m_comboBoxSpeed->addItem(speedText(speed), speed);
            shown = true;
        }
        m_comboBoxSpeed->addItem(speedText(choice), choice);
        shown = shown || speed == choice;
    }
    m_comboBoxSpeed->setCurrentIndex(m_comboBoxSpeed->findData(speed));
}

double RecordConfigDialog::chosenSpeed() const
{
    // Taken from the item's data, so the format of the text can change freely.
    return m_comboBoxSpeed->currentData().toDouble();
}
