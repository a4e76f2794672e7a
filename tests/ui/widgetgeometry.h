// Judges a widget tree by its geometry, the way a person judges a screenshot: every text whole in
// its label (or cut with "…" and whole in the tool tip), every icon at its designed logical size,
// no two siblings on top of each other and no child reaching out of its parent.
#ifndef TARVIK_WIDGETGEOMETRY_H
#define TARVIK_WIDGETGEOMETRY_H

#include "style/tarvikUIStyle.h"

#include <QtCore/QStringList>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionButton>

#include <functional>

class WidgetGeometry
{
public:
    // The designed logical side of the icon a label shows, from the label; 0 for no icon.
    using IconSide = std::function<int(const QLabel*)>;

    explicit WidgetGeometry(IconSide iconSide)
        : m_iconSide(std::move(iconSide))
    {
    }

    // Everything wrong below top; empty when the tree looks finished.
    QStringList problems(QWidget* top)
    {
        m_problems.clear();
        walk(top);
        return m_problems;
    }

private:
    static QString nameOf(const QWidget* w)
    {
        const QString name = w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName();
        return QStringLiteral("%1 %2").arg(QLatin1String(w->metaObject()->className()), name);
    }

    static QString rectText(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    void report(const QWidget* w, const QString& what) { m_problems << nameOf(w) + QStringLiteral(": ") + what; }

    void checkLabel(const QLabel* label)
    {
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                          -label->margin());
        const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
        if (!pixmap.isNull()) {
            const QSize shown = TarvikStyle::logicalSize(pixmap);
            const int side = m_iconSide(label);
            if (side > 0 && shown != QSize(side, side))
                report(label,
                       QStringLiteral("icon %1x%2 instead of %3x%3").arg(shown.width()).arg(shown.height()).arg(side));
            if (shown.width() > room.width() || shown.height() > room.height())
                report(
                    label,
                    QStringLiteral("icon %1x%2 cut by %3").arg(shown.width()).arg(shown.height()).arg(rectText(room)));
        }
        const QString text = label->text();
        if (text.isEmpty())
            return;
        const QFontMetrics metrics(label->font());
        if (metrics.height() > room.height())
            report(label,
                   QStringLiteral("\"%1\" needs %2 px of height, has %3")
                       .arg(text)
                       .arg(metrics.height())
                       .arg(room.height()));
        if (text.contains(QChar(0x2026))) {
            const QString whole = label->toolTip();
            // Texts are cut at their end, record names in their middle (which keeps their end).
            const bool cutAsMeant = metrics.elidedText(whole, Qt::ElideRight, room.width()) == text
                || TarvikStyle::elidedName(metrics, whole, room.width()) == text;
            if (whole.isEmpty() || !cutAsMeant)
                report(label,
                       QStringLiteral("\"%1\" is cut without the whole text \"%2\" in its tool tip").arg(text, whole));
        } else if (metrics.horizontalAdvance(text) > room.width()) {
            report(label,
                   QStringLiteral("\"%1\" needs %2 px of width, has %3")
                       .arg(text)
                       .arg(metrics.horizontalAdvance(text))
                       .arg(room.width()));
        }
    }

    void checkSpinBox(const QSpinBox* box)
    {
        // The widest value the box may show, in the room its line edit leaves.
        const QString widest = box->prefix() + QString::number(box->maximum()) + box->suffix();
        const QLineEdit* edit = box->findChild<QLineEdit*>();
        const int needs = QFontMetrics(box->font()).horizontalAdvance(widest);
        if (edit && needs > edit->width())
            report(box,
                   QStringLiteral("\"%1\" needs %2 px, its field has %3").arg(widest).arg(needs).arg(edit->width()));
        if (edit && QFontMetrics(box->font()).height() > edit->height())
            report(box,
                   QStringLiteral("its field is %1 px high for a %2 px line")
                       .arg(edit->height())
                       .arg(QFontMetrics(box->font()).height()));
    }

    void checkRadioButton(const QRadioButton* button)
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect indicator = button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button);
        if (!button->rect().contains(indicator))
            report(button, QStringLiteral("indicator %1 cut by %2").arg(rectText(indicator), rectText(button->rect())));
        if (!button->text().isEmpty()) {
            const QRect contents = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
            const int needs = QFontMetrics(button->font()).horizontalAdvance(button->text());
            if (needs > contents.width())
                report(
                    button,
                    QStringLiteral("\"%1\" needs %2 px, has %3").arg(button->text()).arg(needs).arg(contents.width()));
        }
    }

    void checkComboBox(const QComboBox* box)
    {
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                         box);
        const QFontMetrics metrics(box->font());
        for (int i = 0; i < box->count(); ++i) {
            const int needs = metrics.horizontalAdvance(box->itemText(i));
            if (needs > field.width())
                report(
                    box,
                    QStringLiteral("\"%1\" needs %2 px, has %3").arg(box->itemText(i)).arg(needs).arg(field.width()));
        }
    }

    // The children a person sees inside w, each laid out by w: pages other than the current one,
    // the parts of compound controls and hidden widgets are none of them.
    static QList<QWidget*> shownChildren(QWidget* w)
    {
        QList<QWidget*> shown;
        if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractScrollArea*>(w))
            return shown;
        auto* stack = qobject_cast<QStackedWidget*>(w);
        for (QObject* object : w->children()) {
            auto* child = qobject_cast<QWidget*>(object);
            if (!child || child->isWindow() || !child->isVisibleTo(w))
                continue;
            if (stack && child != stack->currentWidget())
                continue;
            shown << child;
        }
        return shown;
    }

    void walk(QWidget* w)
    {
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label);
        if (auto* box = qobject_cast<QSpinBox*>(w))
            checkSpinBox(box);
        if (auto* button = qobject_cast<QRadioButton*>(w))
            checkRadioButton(button);
        if (auto* box = qobject_cast<QComboBox*>(w))
            checkComboBox(box);

        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            // The list scrolls up and down, never sideways: its contents must fit the width that
            // the scroll bar leaves.
            QWidget* contents = area->widget();
            if (contents) {
                if (contents->width() > area->viewport()->width())
                    report(contents,
                           QStringLiteral("%1 px wide in a viewport of %2")
                               .arg(contents->width())
                               .arg(area->viewport()->width()));
                walk(contents);
            }
            return;
        }

        const QList<QWidget*> children = shownChildren(w);
        for (int i = 0; i < children.size(); ++i) {
            QWidget* child = children.at(i);
            if (!w->rect().contains(child->geometry()))
                report(child,
                       QStringLiteral("%1 reaches out of its parent %2 (%3)")
                           .arg(rectText(child->geometry()), nameOf(w), rectText(w->rect())));
            for (int j = i + 1; j < children.size(); ++j) {
                // A decoration drawn over its siblings on purpose (the list's focus frame) takes
                // no room of theirs and no click.
                if (child->testAttribute(Qt::WA_TransparentForMouseEvents)
                    || children.at(j)->testAttribute(Qt::WA_TransparentForMouseEvents))
                    continue;
                if (child->geometry().intersects(children.at(j)->geometry()))
                    report(child,
                           QStringLiteral("%1 lies over %2 (%3)")
                               .arg(rectText(child->geometry()), nameOf(children.at(j)),
                                    rectText(children.at(j)->geometry())));
            }
            walk(child);
        }
    }

    IconSide m_iconSide;
    QStringList m_problems;
};

#endif // TARVIK_WIDGETGEOMETRY_H
