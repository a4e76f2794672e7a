// RecordView: which entries are whole. An entry starts as its item frame and spacer, both at
// their full size so the list is laid out as if it were whole, and gets the twelve widgets inside
// its frame when it first comes within reach of the screen. The list then costs two widgets per
// record however many there are, and a record scrolled to is built before it is painted.
#include "ui/recordview.h"

#include "record/recordstore.h"
#include "style/tarvikUIStyle.h"

#include <QtWidgets/QFrame>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

namespace {

// Hidden by the package filter (or by whoever hid it), as opposed to not shown yet: a widget
// just put into a list on screen is shown by Qt a moment later and takes its place already.
bool isHiddenForGood(const QWidget* widget)
{
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

} // namespace

int RecordView::buildWindow() const
{
    // As far ahead and behind as the list can ever be tall (the stacked widget's maximum height):
    // a scroll of a whole page still lands on built entries, and a list no taller than that is
    // built whole, shown or not.
    return TarvikStyle::scaled(2000, ComputerInfo::getPrimaryScreenPixelRatioEx());
}

void RecordView::buildEntriesNearView()
{
    const int scrolled = m_scrollArea->verticalScrollBar()->value();
    const int windowTop = scrolled - buildWindow();
    const int windowBottom = scrolled + m_scrollArea->viewport()->height() + buildWindow();

    // Entries have fixed heights, so their places follow from the list's order alone: no layout
    // pass is needed (nor waited for) to know which ones are near.
    QStringList near;
    int y = m_listLayout->contentsMargins().top();
    for (int i = 0; i < m_listLayout->count() && y <= windowBottom; ++i) {
        QLayout* entry = m_listLayout->itemAt(i)->layout();
        if (!entry)
            continue;
        for (int k = 0; k < entry->count(); ++k) {
            QWidget* widget = entry->itemAt(k)->widget();
            if (!widget || isHiddenForGood(widget))
                continue;
            const int height = widget->minimumHeight();
            auto* frame = qobject_cast<QFrame*>(widget);
            if (frame && y + height > windowTop && y <= windowBottom)
                near.append(RecordEntry::parseName(frame->objectName()).path);
            y += height;
        }
    }
    for (const QString& path : qAsConst(near))
        buildEntryContents(path);
}
