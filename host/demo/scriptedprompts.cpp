/*
 * Answers each prompt at once and logs questions and notices as text in two lists, which grow in
 * the order of the calls.
 */
#include "scriptedprompts.h"

#include "settingsdialog.h"

#include <QtCore/QFileInfo>

bool ScriptedPrompts::confirmDelete(QWidget*, const QString& descriptionPath)
{
    asked << QStringLiteral("delete %1: yes").arg(QFileInfo(descriptionPath).fileName());
    return true;
}

bool ScriptedPrompts::confirmResolution(QWidget*, const QSize& recorded, const QSize& screen)
{
    asked << QStringLiteral("replay a %1x%2 record on %3x%4: yes")
                 .arg(recorded.width())
                 .arg(recorded.height())
                 .arg(screen.width())
                 .arg(screen.height());
    return true;
}

bool ScriptedPrompts::editSettings(QWidget* parent, QWidget* panel, const QString& descriptionPath)
{
    SettingsDialog dialog(panel, descriptionPath, parent);
    dialog.show();
    // The dialog is shown without exec(), so the callback runs while it is visible and its return
    // value replaces the user's choice. With no callback set the answer is cancel.
    const bool apply = onSettings ? onSettings(dialog) : false;
    asked << QStringLiteral("settings of %1: %2")
                 .arg(QFileInfo(descriptionPath).fileName(),
                      apply ? QStringLiteral("apply") : QStringLiteral("cancel"));
    dialog.hide();
    return apply;
}

void ScriptedPrompts::inform(QWidget*, const QString& title, const QString& text)
{
    notices << QStringLiteral("%1: %2").arg(title, text);
}
