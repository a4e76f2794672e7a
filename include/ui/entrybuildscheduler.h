// Which entries of the record list get their widgets, and when. An entry far from the screen is
// a row of data (RecordRows); it gets its widgets when it comes within reach of the screen, and
// after a theme change an entry is re-polished the same way. The list then costs widgets only for
// the entries near what it shows however many records there are, and a record scrolled to is
// whole, in the current look, before it is painted.
//
// The scheduler asks for the entries near what the list shows and hands their paths to the
// finisher, the ones on screen at once and the rest of the reach by events posted to the
// receiver, whose event() gives them back to takeEvent().
#ifndef TARVIK_ENTRYBUILDSCHEDULER_H
#define TARVIK_ENTRYBUILDSCHEDULER_H

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <functional>

class QEvent;
class QObject;
class QScrollArea;

class EntryBuildScheduler
{
public:
    // The entries are shown inside scrollArea.
    EntryBuildScheduler(QObject* receiver, QScrollArea* scrollArea);

    // Builds the entry of a description path if need be and brings it up to the theme.
    void setFinisher(std::function<void(const QString&)> finish);
    // The paths of the entries that still wait for their widgets or their look and whose rows
    // meet the part of the list from top to bottom (pixels of the list), top down, at most limit.
    using UnfinishedBetween = std::function<QStringList(int top, int bottom, int limit)>;
    void setUnfinishedBetween(UnfinishedBetween unfinishedBetween);

    // How far ahead of and behind what the shown list shows entries are built, in pixels at factor.
    static int reachPixels(qreal factor);

    // The paths of unfinished entries that lie within margin of what the list shows, top down, at
    // most limit of them.
    QStringList entriesWithin(int margin, int limit) const;

    // Finishes the entries on screen now and the rest of the reach soon after; while the list is
    // not shown, only what it would show as it stands.
    void buildNearView();

    // True, after building the next few entries of the reach, for the event this posted.
    bool takeEvent(QEvent* event);
    // The list has been painted: the reach is built from now on. Until its first paint only
    // what is on screen is: the window system's expose comes after the posted events, and every
    // entry built ahead of it would hold the first paint back.
    void notePainted();

private:
    void scheduleAhead();
    void buildAhead();
    void finishAll(const QStringList& paths) const;

    QObject* m_receiver;
    QScrollArea* m_scrollArea;
    std::function<void(const QString&)> m_finish;
    UnfinishedBetween m_unfinishedBetween;
    // One build-ahead event at a time is on its way.
    bool m_aheadPosted = false;
    bool m_painted = false;
    // The reach waits for the first paint.
    bool m_aheadWanted = false;
};

#endif // TARVIK_ENTRYBUILDSCHEDULER_H
