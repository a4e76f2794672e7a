// RecordView: which entries are whole. An entry starts as its item frame and spacer, both at
// their full size so the list is laid out as if it were whole, and gets the eleven widgets inside
// its frame when it first comes within reach of the screen; after a theme change it is re-polished
// the same way. The list then costs two widgets per record however many there are, and a record
// scrolled to is whole, in the current look, before it is painted.
#include "ui/recordview.h"

#include "record/recordstore.h"
#include "style/tarvikUIStyle.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <climits>

int RecordView::buildReachPixels() const
{
    // As far ahead and behind as the list can ever be tall (the stacked widget's maximum height):
    // a scroll of a whole page still lands on built entries, and a list no taller than that is
    // built whole, shown or not.
    return TarvikStyle::scaled(2000, ComputerInfo::getPrimaryScreenPixelRatioEx());
}

QStringList RecordView::entriesToFinishWithin(int margin, int limit) const
{
    const int scrolled = m_scrollArea->verticalScrollBar()->value();
    const int top = scrolled - margin;
    const int bottom = scrolled + m_scrollArea->viewport()->height() + margin;

    // Entries have fixed heights, so their places follow from the list's order alone: no layout
    // pass is needed (nor waited for) to know which ones are near.
    QStringList toFinish;
    int y = m_listLayout->contentsMargins().top();
    for (int i = 0; i < m_listLayout->count() && y <= bottom && toFinish.size() < limit; ++i) {
        QLayout* entry = m_listLayout->itemAt(i)->layout();
        if (!entry)
            continue;
        for (int k = 0; k < entry->count(); ++k) {
            QWidget* widget = entry->itemAt(k)->widget();
            if (!widget || RecordEntry::isHiddenForGood(widget))
                continue;
            const int height = widget->minimumHeight();
            auto* frame = qobject_cast<QFrame*>(widget);
            // A frame gets its grid with its widgets.
            const bool unfinished = frame && (!frame->layout() || m_awaitingRepolish.contains(frame));
            if (unfinished && y + height > top && y <= bottom)
                toFinish.append(RecordEntry::parseName(frame->objectName()).path);
            y += height;
        }
    }
    return toFinish;
}

void RecordView::finishEntry(const QString& fileName)
{
    buildEntryContents(fileName);
    const RecordEntryInfo* entry = m_entries.find(fileName);
    if (entry && m_awaitingRepolish.remove(entry->widgets.frame))
        repolishEntry(entry->widgets);
}

void RecordView::buildEntriesNearView()
{
    if (!m_scrollArea->isVisible()) {
        // Nothing is painted yet: the whole reach now, so the list shows whole when it comes up.
        for (const QString& path : entriesToFinishWithin(buildReachPixels(), INT_MAX))
            finishEntry(path);
        return;
    }
    // What is on screen before the next paint; the rest of the reach right after it, a few
    // entries per turn of the event loop, so an app switch or a record added shows at once.
    for (const QString& path : entriesToFinishWithin(0, INT_MAX))
        finishEntry(path);
    scheduleBuildAhead();
}

void RecordView::buildAhead()
{
    const int perTurn = 8;
    const QStringList toFinish = entriesToFinishWithin(buildReachPixels(), perTurn + 1);
    for (int i = 0; i < qMin(perTurn, toFinish.size()); ++i)
        finishEntry(toFinish.at(i));
    if (toFinish.size() > perTurn)
        scheduleBuildAhead();
}

namespace {

QEvent::Type buildAheadEvent()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

void RecordView::scheduleBuildAhead()
{
    if (m_buildAheadPosted)
        return;
    m_buildAheadPosted = true;
    // At the priority Qt asks for a repaint with, so the paint that is due comes first; input
    // that arrives meanwhile is handled between two turns.
    QCoreApplication::postEvent(this, new QEvent(buildAheadEvent()), Qt::LowEventPriority);
}

bool RecordView::handleBuildAheadEvent(QEvent* event)
{
    if (event->type() != buildAheadEvent())
        return false;
    m_buildAheadPosted = false;
    buildAhead();
    return true;
}
