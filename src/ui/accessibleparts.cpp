/*
 * Gives assistive tools names for the parts of a record entry and a press action for the picture
 * labels that work as buttons. install() registers the factory with Qt, which calls it when a
 * widget's accessible interface is wanted; the factory recognises the widget by its object name
 * and class and wraps it in a PictureButton. That object finds its name through entryPartName and
 * turns a press into mouse events. Renaming a widget object therefore changes what is told about
 * it.
 */
#include "ui/accessibleparts.h"

#include "record/processstate.h"
#include "record/recordstore.h"
#include "ui/recordbar.h"
#include "ui/recordentry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QAccessible>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QLabel>

using RecordEntry::WidgetRole;

namespace {

// A picture label that works as a button: pressing it is a left click, which runs what a click
// by the mouse runs, through the same filters.
class PictureButton : public QAccessibleWidget
{
public:
    // With presses false the object adds no action and just supplies the role and name, as for
    // name labels and frames.
    PictureButton(QWidget* widget, QAccessible::Role role, bool presses)
        : QAccessibleWidget(widget, role)
        , m_presses(presses)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            // A name set on the widget itself goes before the one derived from its object name;
            // the base class answers when both are empty.
            const QString own = widget()->accessibleName();
            if (!own.isEmpty())
                return own;
            const QString part = TarvikAccessible::entryPartName(widget()->objectName());
            if (!part.isEmpty())
                return part;
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Put first, ahead of the actions the base class offers, such as setting the focus.
        if (m_presses)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& actionName) override
    {
        if (!m_presses || actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        QWidget* target = widget();
        const QPoint centre = target->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, target->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Taken before the press is sent, because a handler may delete the widget, and a release
        // sent to it then would reach freed memory.
        QPointer<QWidget> alive(target);
        // sendEvent delivers at once and leaves the event to the caller, so an event on the stack
        // will do; postEvent would need one on the heap.
        QCoreApplication::sendEvent(target, &press);
        if (!alive)
            return;
        // The left button caused this event but is no longer held, hence NoButton as the held
        // state.
        QMouseEvent release(QEvent::MouseButtonRelease, centre, target->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

private:
    bool m_presses;
};

bool isBarControl(QObject* object)
{
    // The object names alone could occur elsewhere, so the direct parent must be a bar; an object
    // without a parent fails here too.
    if (!qobject_cast<RecordBar*>(object->parent()))
        return false;
    const QString name = object->objectName();
    return name == QLatin1String("PauseBtn") || name == QLatin1String("StartBtn") || name == QLatin1String("StopBtn");
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    // Qt asks for objects that are not widgets as well; this check is what makes the static_cast
    // below valid.
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // Qt asks with the object's own class name first and then with those of its base classes, so a
    // subclass of QLabel is matched as well. A null answer lets Qt go on looking.
    if (className == QLatin1String("QLabel") && isBarControl(object))
        return new PictureButton(widget, QAccessible::Button, true);

    const WidgetRole role = RecordEntry::parseName(object->objectName()).role;
    switch (role) {
    case WidgetRole::Play:
    case WidgetRole::Directory:
    case WidgetRole::Delete:
    case WidgetRole::Settings:
    case WidgetRole::RenameIcon:
        return className == QLatin1String("QLabel") ? new PictureButton(widget, QAccessible::Button, true) : nullptr;
    case WidgetRole::NameLabel:
        // The label may show the name cut short; the name it tells is the whole one.
        return className == QLatin1String("QLabel") ? new PictureButton(widget, QAccessible::StaticText, false)
                                                    : nullptr;
    case WidgetRole::Frame:
        return className == QLatin1String("QFrame") ? new PictureButton(widget, QAccessible::ListItem, false) : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

namespace TarvikAccessible {

void install()
{
    // A reference, so that setting it below changes the flag of the whole process; a copy would
    // leave that false.
    bool& installed = ProcessState::accessibleFactoryInstalled();
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

QString entryPartName(const QString& objectName)
{
    const RecordEntry::Name name = RecordEntry::parseName(objectName);
    const QString record = RecordStore::baseName(name.path);
    switch (name.role) {
    case WidgetRole::Play:
        // The part's action is put before the record's name: for a record called demo this reads
        // "Play demo". The context is RecordView, so the translations are looked up there.
        return QCoreApplication::translate("RecordView", "Play %1").arg(record);
    case WidgetRole::Directory:
        return QCoreApplication::translate("RecordView", "Open Directory of %1").arg(record);
    case WidgetRole::Delete:
        return QCoreApplication::translate("RecordView", "Delete %1").arg(record);
    case WidgetRole::Settings:
        return QCoreApplication::translate("RecordView", "Replay Settings of %1").arg(record);
    case WidgetRole::RenameIcon:
        return QCoreApplication::translate("RecordView", "Rename %1").arg(record);
    case WidgetRole::NameLabel:
    case WidgetRole::Frame:
        return record;
    default:
        // Empty tells PictureButton::text to fall back to the base class.
        return QString();
    }
}

} // namespace TarvikAccessible
