#include "settingsdialog.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

SettingsDialog::SettingsDialog(QWidget* panel, const QString& descriptionPath, QWidget* parent)
    : QDialog(parent)
    , m_panel(panel)
{
    setWindowTitle(tr("Replay settings: %1").arg(QFileInfo(descriptionPath).completeBaseName()));
    // A window of its own does not take its parent's palette: the panel's texts are drawn for the
    // host's theme and need its background. The host themes open dialogs again when it switches.
    if (parent)
        setPalette(parent->window()->palette());
    auto* layout = new QVBoxLayout(this);
    if (m_panel) {
        m_panel->setParent(this);
        layout->addWidget(m_panel);
        m_panel->show();
    }
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    layout->addWidget(m_buttons);
    // Return confirms what was typed, as in any dialog; Escape cancels (QDialog's own). Without a
    // default, Return pressed the first button that took the focus, which may be Cancel.
    QPushButton* apply = m_buttons->button(QDialogButtonBox::Apply);
    apply->setDefault(true);
    m_buttons->button(QDialogButtonBox::Cancel)->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SettingsDialog::~SettingsDialog()
{
    if (m_panel) {
        m_panel->hide();
        m_panel->setParent(nullptr);
    }
}
