/*
 * Puts each question to the user in a modal box and returns the answer as a bool, where anything
 * but a clear yes counts as no.
 */
#include "hostprompts.h"

#include "settingsdialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtWidgets/QMessageBox>

namespace {
QString tr(const char* text)
{
    // InteractivePrompts is not a QObject and has no tr() of its own. Translations are looked up
    // under the context HostPrompts, so translation files must use that name.
    return QCoreApplication::translate("HostPrompts", text);
}
} // namespace

bool InteractivePrompts::confirmDelete(QWidget* parent, const QString& descriptionPath)
{
    const QString name = QFileInfo(descriptionPath).completeBaseName();
    // No is the default button, so pressing Enter straight away deletes nothing.
    return QMessageBox::question(parent, tr("Delete record"), tr("Delete the record \"%1\" and its steps?").arg(name),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool InteractivePrompts::confirmResolution(QWidget* parent, const QSize& recorded, const QSize& screen)
{
    return QMessageBox::question(parent, tr("Different screen size"),
                                 tr("The record was made on a %1 x %2 screen, this instance has %3 x %4. "
                                    "Replay it all the same?")
                                     .arg(recorded.width())
                                     .arg(recorded.height())
                                     .arg(screen.width())
                                     .arg(screen.height()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

bool InteractivePrompts::editSettings(QWidget* parent, QWidget* panel, const QString& descriptionPath)
{
    SettingsDialog dialog(panel, descriptionPath, parent);
    // exec() blocks in its own event loop until the dialog closes; closing it without accepting
    // gives false.
    return dialog.exec() == QDialog::Accepted;
}

void InteractivePrompts::inform(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text);
}
