#include "ui/entrybuildscheduler.h"

#include "style/tarvikUIStyle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <climits>

namespace {

QEvent::Type buildAheadEvent()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

EntryBuildScheduler::EntryBuildScheduler(QObject* receiver, QScrollArea* scrollArea)
    : m_receiver(receiver)
    , m_scrollArea(scrollArea)
{
}

void EntryBuildScheduler::setFinisher(std::function<void(const QString&)> finish)
{
    m_finish = std::move(finish);
}

void EntryBuildScheduler::setUnfinishedBetween(UnfinishedBetween unfinishedBetween)
{
    m_unfinishedBetween = std::move(unfinishedBetween);
}

int EntryBuildScheduler::reachPixels(qreal factor)
{
    // As far ahead and behind as the list can ever be tall (the stacked widget's maximum height):
    // a scroll of a whole page still lands on built entries, and a shown list no taller than that
    // is built whole.
    return TarvikStyle::scaled(2000, factor);
}

QStringList EntryBuildScheduler::entriesWithin(int margin, int limit) const
{
    if (!m_unfinishedBetween)
        return QStringList();
    const int scrolled = m_scrollArea->verticalScrollBar()->value();
    return m_unfinishedBetween(scrolled - margin, scrolled + m_scrollArea->viewport()->height() + margin, limit);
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
    if (!m_scrollArea->isVisible()) {
        // Nothing is painted yet: what the list shows as it stands. Showing it lays it out at its
        // real size first, which asks again before the first paint; the reach follows then.
        finishAll(entriesWithin(0, INT_MAX));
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

void EntryBuildScheduler::notePainted()
{
    if (m_painted)
        return;
    m_painted = true;
    if (m_aheadWanted)
        scheduleAhead();
}

void EntryBuildScheduler::scheduleAhead()
{
    if (!m_painted) {
        m_aheadWanted = true;
        return;
    }
    if (m_aheadPosted)
        return;
    m_aheadPosted = true;
    // Below the priority Qt asks for a repaint with: a paint asked for after this was posted
    // still comes first (at the same priority it would wait behind a turn of building). Input
    // that arrives meanwhile is handled between two turns.
    QCoreApplication::postEvent(m_receiver, new QEvent(buildAheadEvent()), Qt::LowEventPriority - 1);
}

bool EntryBuildScheduler::takeEvent(QEvent* event)
{
    if (event->type() != buildAheadEvent())
        return false;
    m_aheadPosted = false;
    buildAhead();
    return true;
}
