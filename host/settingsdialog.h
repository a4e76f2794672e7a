// Shows a record's replay settings panel, which belongs to the plugin, with Apply and Cancel.
// The panel is only lent: it is given back, parentless and hidden, when the dialog goes, so the
// plugin can hand the same panel out again. It takes its parent window's colours, which the host
// sets for its theme.
#ifndef TARVIK_HOST_SETTINGSDIALOG_H
#define TARVIK_HOST_SETTINGSDIALOG_H

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

class QDialogButtonBox;

class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    SettingsDialog(QWidget* panel, const QString& descriptionPath, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    QWidget* panel() const { return m_panel; }
    QDialogButtonBox* buttons() const { return m_buttons; }

private:
    QPointer<QWidget> m_panel;
    QDialogButtonBox* m_buttons = nullptr;
};

#endif // TARVIK_HOST_SETTINGSDIALOG_H
