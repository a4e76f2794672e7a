// The scripted session's answers: yes to every question, settings changed by a given function,
// and every notice kept for the report instead of a message box.
#ifndef TARVIK_HOST_SCRIPTEDPROMPTS_H
#define TARVIK_HOST_SCRIPTEDPROMPTS_H

#include "hostprompts.h"

#include <QtCore/QStringList>

#include <functional>

class SettingsDialog;

class ScriptedPrompts : public HostPrompts
{
public:
    // Called with the shown dialog; returns whether to apply.
    std::function<bool(SettingsDialog&)> onSettings;

    QStringList asked;   // the questions answered
    QStringList notices; // the notices shown

    bool confirmDelete(QWidget* parent, const QString& descriptionPath) override;
    bool confirmResolution(QWidget* parent, const QSize& recorded, const QSize& screen) override;
    bool editSettings(QWidget* parent, QWidget* panel, const QString& descriptionPath) override;
    void inform(QWidget* parent, const QString& title, const QString& text) override;
};

#endif // TARVIK_HOST_SCRIPTEDPROMPTS_H
