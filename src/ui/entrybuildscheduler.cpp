#include "ui/entrybuildscheduler.h"

#include "style/tarvikUIStyle.h"
#include "ui/recordentry.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLayout>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <climits>

namespace {

QEvent::Type buildAheadEvent()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

EntryBuildScheduler::EntryBuildScheduler(QObject* receiver, QScrollArea* scrollArea, QVBoxLayout* list)
    : m_receiver(receiver)
    , m_scrollArea(scrollArea)
    , m_list(list)
{
}

void EntryBuildScheduler::setFinisher(std::function<void(const QString&)> finish)
{
    m_finish = std::move(finish);
}

void EntryBuildScheduler::setUnfinished(std::function<bool(QFrame*)> isUnfinished)
{
    m_isUnfinished = std::move(isUnfinished);
}

int EntryBuildScheduler::reachPixels(qreal factor)
{
    // As far ahead and behind as the list can ever be tall (the stacked widget's maximum height):
    // a scroll of a whole page still lands on built entries, and a list no taller than that is
    // built whole, shown or not.
    return TarvikStyle::scaled(2000, factor);
}

QStringList EntryBuildScheduler::entriesWithin(int margin, int limit) const
{
    const int scrolled = m_scrollArea->verticalScrollBar()->value();
    const int top = scrolled - margin;
    const int bottom = scrolled + m_scrollArea->viewport()->height() + margin;

    // Entries have fixed heights, so their places follow from the list's order alone: no layout
    // pass is needed (nor waited for) to know which ones are near.
    QStringList toFinish;
    int y = m_list->contentsMargins().top();
    for (int i = 0; i < m_list->count() && y <= bottom && toFinish.size() < limit; ++i) {
        QLayout* entry = m_list->itemAt(i)->layout();
        if (!entry)
            continue;
        for (int k = 0; k < entry->count(); ++k) {
            QWidget* widget = entry->itemAt(k)->widget();
            if (!widget || RecordEntry::isHiddenForGood(widget))
                continue;
            const int height = widget->minimumHeight();
            auto* frame = qobject_cast<QFrame*>(widget);
            const bool unfinished = frame && m_isUnfinished && m_isUnfinished(frame);
            if (unfinished && y + height > top && y <= bottom)
                toFinish.append(RecordEntry::parseName(frame->objectName()).path);
            y += height;
        }
    }
    return toFinish;
}

void EntryBuildScheduler::finishAll(const QStringList& paths) const
{
    if (!m_finish)
        return;
    for (const QString& path : paths)
        m_finish(path);
}

void EntryBuildScheduler::buildNearView()
{
    const int reach = reachPixels(ComputerInfo::getPrimaryScreenPixelRatioEx());
    if (!m_scrollArea->isVisible()) {
        // Nothing is painted yet: the whole reach now, so the list shows whole when it comes up.
        finishAll(entriesWithin(reach, INT_MAX));
        return;
    }
    // What is on screen before the next paint; the rest of the reach right after it, a few
    // entries per turn of the event loop, so an app switch or a record added shows at once.
    finishAll(entriesWithin(0, INT_MAX));
    scheduleAhead();
}

void EntryBuildScheduler::buildAhead()
{
    const int perTurn = 8;
    const int reach = reachPixels(ComputerInfo::getPrimaryScreenPixelRatioEx());
    const QStringList toFinish = entriesWithin(reach, perTurn + 1);
    finishAll(toFinish.mid(0, perTurn));
    if (toFinish.size() > perTurn)
        scheduleAhead();
}

void EntryBuildScheduler::scheduleAhead()
{
    if (m_aheadPosted)
        return;
    m_aheadPosted = true;
    // At the priority Qt asks for a repaint with, so the paint that is due comes first; input
    // that arrives meanwhile is handled between two turns.
    QCoreApplication::postEvent(m_receiver, new QEvent(buildAheadEvent()), Qt::LowEventPriority);
}

bool EntryBuildScheduler::takeEvent(QEvent* event)
{
    if (event->type() != buildAheadEvent())
        return false;
    m_aheadPosted = false;
    buildAhead();
    return true;
}
