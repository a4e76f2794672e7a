// The questions and notices with which the host answers the plugin's requests. The window asks
// through this interface, so the scripted session can answer without a person.
#ifndef TARVIK_HOST_HOSTPROMPTS_H
#define TARVIK_HOST_HOSTPROMPTS_H

#include <QtCore/QSize>
#include <QtCore/QString>

class QWidget;

class HostPrompts
{
public:
    virtual ~HostPrompts() = default;
    virtual bool confirmDelete(QWidget* parent, const QString& descriptionPath) = 0;
    // The record was made on a screen of another size: replay all the same?
    virtual bool confirmResolution(QWidget* parent, const QSize& recorded, const QSize& screen) = 0;
    // Shows the record's settings panel; true when the user applies it.
    virtual bool editSettings(QWidget* parent, QWidget* panel, const QString& descriptionPath) = 0;
    virtual void inform(QWidget* parent, const QString& title, const QString& text) = 0;
};

// A person at the screen: message boxes and a settings dialog.
class InteractivePrompts : public HostPrompts
{
public:
    bool confirmDelete(QWidget* parent, const QString& descriptionPath) override;
    bool confirmResolution(QWidget* parent, const QSize& recorded, const QSize& screen) override;
    bool editSettings(QWidget* parent, QWidget* panel, const QString& descriptionPath) override;
    void inform(QWidget* parent, const QString& title, const QString& text) override;
};

#endif // TARVIK_HOST_HOSTPROMPTS_H
