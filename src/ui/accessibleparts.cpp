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

using RecordEntry::Part;

namespace {

// A picture label that works as a button: pressing it is a left click, which runs what a click
// by the mouse runs, through the same filters.
class PictureButton : public QAccessibleWidget
{
public:
    PictureButton(QWidget* widget, QAccessible::Role role, bool presses)
        : QAccessibleWidget(widget, role)
        , m_presses(presses)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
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
        QMouseEvent press(QEvent::MouseButtonPress, centre, target->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QPointer<QWidget> alive(target);
        QCoreApplication::sendEvent(target, &press);
        if (!alive)
            return;
        QMouseEvent release(QEvent::MouseButtonRelease, centre, target->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
    }

private:
    bool m_presses;
};

bool isBarControl(QObject* object)
{
    if (!qobject_cast<RecordBar*>(object->parent()))
        return false;
    const QString name = object->objectName();
    return name == QLatin1String("PauseBtn") || name == QLatin1String("StartBtn") || name == QLatin1String("StopBtn");
}

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (className == QLatin1String("QLabel") && isBarControl(object))
        return new PictureButton(widget, QAccessible::Button, true);

    const Part part = RecordEntry::parseName(object->objectName()).part;
    switch (part) {
    case Part::Play:
    case Part::Directory:
    case Part::Delete:
    case Part::Settings:
    case Part::RenameIcon:
        return className == QLatin1String("QLabel") ? new PictureButton(widget, QAccessible::Button, true) : nullptr;
    case Part::NameLabel:
        // The label may show the name cut short; the name it tells is the whole one.
        return className == QLatin1String("QLabel") ? new PictureButton(widget, QAccessible::StaticText, false)
                                                    : nullptr;
    case Part::Frame:
        return className == QLatin1String("QFrame") ? new PictureButton(widget, QAccessible::ListItem, false)
                                                    : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

namespace TarvikAccessible {

void install()
{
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
    switch (name.part) {
    case Part::Play:
        return QCoreApplication::translate("RecordView", "Play %1").arg(record);
    case Part::Directory:
        return QCoreApplication::translate("RecordView", "Open Directory of %1").arg(record);
    case Part::Delete:
        return QCoreApplication::translate("RecordView", "Delete %1").arg(record);
    case Part::Settings:
        return QCoreApplication::translate("RecordView", "Replay Settings of %1").arg(record);
    case Part::RenameIcon:
        return QCoreApplication::translate("RecordView", "Rename %1").arg(record);
    case Part::NameLabel:
    case Part::Frame:
        return record;
    default:
        return QString();
    }
}

} // namespace TarvikAccessible
