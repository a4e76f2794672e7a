// RecordView from the keyboard, as list views offer it: the list takes the focus, Up and Down
// (Home, End) move between the entries shown, the current one drawn with a focus frame; Return
// plays it, F2 opens its name editor, Delete asks the host to delete it (the host confirms, as
// after a click) and Menu or Shift+F10 opens its replay settings.
#include "ui/recordview.h"

#include "entrylook.h"
#include "record/recordstore.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QFrame>
#include <QtWidgets/QScrollArea>

using RecordEntry::WidgetRole;

namespace {

// The focus frame: a ring over the current entry, drawn above its widgets and transparent for the
// mouse. A child of the entry's frame rather than a border of it: a border would take room from
// the fixed-size frame's contents and move them.
class FocusRing : public QWidget
{
public:
    explicit FocusRing(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("RecordListFocusFrame"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (geometry() != parentWidget()->rect())
            setGeometry(parentWidget()->rect());
        // Of the frame's theme: the white theme's frames are light, the black one's dark.
        const bool white = parentWidget()->property("white").toString() == QLatin1String("true");
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(white ? QColor(QStringLiteral("#1F6FEB")) : QColor(QStringLiteral("#58A6FF")));
        pen.setWidth(2);
        painter.setPen(pen);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
};

} // namespace

QString RecordView::currentEntry() const
{
    return m_rows.showsOf(m_currentPath) == RecordRows::Shows::Whole ? m_currentPath : QString();
}

void RecordView::setCurrentEntry(const QString& fileName)
{
    setCurrentPath(m_entries.contains(fileName) ? fileName : QString());
}

bool RecordView::scrollToEntry(const QString& fileName)
{
    if (m_rows.showsOf(fileName) != RecordRows::Shows::Whole)
        return false;
    // Built where it belongs first, then scrolled to as any widget of the list would be; the
    // scroll builds what comes near with it and lets go of what is left behind.
    finishEntry(fileName);
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (!entry || !entry->hasWidgets())
        return false;
    m_scrollArea->ensureWidgetVisible(entry->widgets.frame, 0, 0);
    return true;
}

void RecordView::setCurrentPath(const QString& fileName)
{
    m_currentPath = fileName;
    const bool scrolled = scrollToEntry(fileName);
    showFocusRing();
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (scrolled && hasFocus() && entry && entry->hasWidgets()) {
        QAccessibleEvent focus(entry->widgets.frame, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void RecordView::showFocusRing()
{
    const RecordEntryInfo* entry = currentEntry().isEmpty() ? nullptr : m_entries.find(m_currentPath);
    QFrame* frame = entry ? entry->widgets.frame : nullptr;
    const bool shows = frame && hasFocus() && !RecordEntry::isHiddenForGood(frame);
    if (!shows) {
        if (m_focusRing)
            m_focusRing->hide();
        return;
    }
    if (!m_focusRing)
        m_focusRing = new FocusRing(frame);
    else if (m_focusRing->parentWidget() != frame)
        m_focusRing->setParent(frame);
    m_focusRing->setGeometry(frame->rect());
    m_focusRing->raise();
    m_focusRing->show();
    m_focusRing->update();
}

void RecordView::moveCurrent(int step)
{
    const QStringList entries = m_rows.wholePaths();
    if (entries.isEmpty())
        return;
    const int at = currentEntry().isEmpty() ? -1 : entries.indexOf(m_currentPath);
    int next = 0;
    if (step == INT_MAX)
        next = entries.size() - 1;
    else if (step == INT_MIN || at < 0)
        next = 0;
    else
        next = qBound(0, at + step, entries.size() - 1);
    setCurrentPath(entries.at(next));
}

void RecordView::followPress(QObject* watched)
{
    // A click on an entry makes it the current one, as in any list.
    if (!watched->isWidgetType() || !m_frameView->isAncestorOf(static_cast<QWidget*>(watched)))
        return;
    for (QWidget* w = static_cast<QWidget*>(watched); w && w != m_frameView; w = w->parentWidget()) {
        const RecordEntry::Name name = RecordEntry::parseName(w->objectName());
        if (name.role == WidgetRole::Frame) {
            if (m_entries.contains(name.path))
                setCurrentPath(name.path);
            return;
        }
    }
}

void RecordView::keyPressEvent(QKeyEvent* event)
{
    // Keys that a name editor left to its parents are not the list's.
    if (!hasFocus()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    const bool menu = key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    switch (key) {
    case Qt::Key_Up:
        moveCurrent(-1);
        return;
    case Qt::Key_Down:
        moveCurrent(currentEntry().isEmpty() ? 0 : 1);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const int rows = qMax(
            1,
            m_scrollArea->viewport()->height()
                / qMax(1, TarvikStyle::scaled(EntryLook::frameHeight, ComputerInfo::getPrimaryScreenPixelRatioEx())));
        moveCurrent(key == Qt::Key_PageUp ? -rows : rows);
        return;
    }
    case Qt::Key_Home:
        moveCurrent(INT_MIN);
        return;
    case Qt::Key_End:
        moveCurrent(INT_MAX);
        return;
    default:
        break;
    }

    const QString fileName = currentEntry();
    if (fileName.isEmpty() || (!menu && event->modifiers() & ~Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (menu) {
        slotConfigRecord(fileName);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        slotPlayRecord(fileName);
    } else if (key == Qt::Key_Delete) {
        slotDeleteRecordRequest(fileName);
    } else if (key == Qt::Key_F2) {
        finishEntry(fileName);
        showNamePage(fileName, WidgetRole::NameEditor);
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void RecordView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (currentEntry().isEmpty()) {
        moveCurrent(0);
        return;
    }
    // Where the list is scrolled to stays: the focus may come back because the current entry
    // scrolled away gave its widgets up, and that must not scroll the list back to it.
    showFocusRing();
    const RecordEntryInfo* entry = m_entries.find(m_currentPath);
    if (entry && entry->hasWidgets()) {
        QAccessibleEvent focus(entry->widgets.frame, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    }
}

void RecordView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    showFocusRing();
}
