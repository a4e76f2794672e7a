// Which entries of the record list are whole. An entry starts as its item frame and spacer, both
// at their full size so the list is laid out as if it were whole, and gets the widgets inside its
// frame when it first comes within reach of the screen; after a theme change it is re-polished the
// same way. The list then costs two widgets per record however many there are, and a record
// scrolled to is whole, in the current look, before it is painted.
//
// The scheduler finds the entries near what the list shows and hands their paths to the finisher,
// the ones on screen at once and the rest of the reach by events posted to the receiver, whose
// event() gives them back to takeEvent().
#ifndef TARVIK_ENTRYBUILDSCHEDULER_H
#define TARVIK_ENTRYBUILDSCHEDULER_H

#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <functional>

class QEvent;
class QFrame;
class QObject;
class QScrollArea;
class QVBoxLayout;

class EntryBuildScheduler
{
public:
    // list holds one layout per entry (item frame, spacer), in the order shown inside scrollArea.
    EntryBuildScheduler(QObject* receiver, QScrollArea* scrollArea, QVBoxLayout* list);

    // Builds the entry of a description path if need be and brings it up to the theme.
    void setFinisher(std::function<void(const QString&)> finish);
    // Whether an item frame still waits for its widgets or its look.
    void setUnfinished(std::function<bool(QFrame*)> isUnfinished);

    // How far ahead of and behind what the list shows entries are built, in pixels at factor.
    static int reachPixels(qreal factor);

    // The paths of unfinished entries that lie within margin of what the list shows, top down, at
    // most limit of them.
    QStringList entriesWithin(int margin, int limit) const;

    // Finishes the entries on screen now and the rest of the reach soon after; all of the reach
    // at once while the list is not shown.
    void buildNearView();

    // True, after building the next few entries of the reach, for the event this posted.
    bool takeEvent(QEvent* event);

private:
    void scheduleAhead();
    void buildAhead();
    void finishAll(const QStringList& paths) const;

    QObject* m_receiver;
    QScrollArea* m_scrollArea;
    QVBoxLayout* m_list;
    std::function<void(const QString&)> m_finish;
    std::function<bool(QFrame*)> m_isUnfinished;
    // One build-ahead event at a time is on its way.
    bool m_aheadPosted = false;
};

#endif // TARVIK_ENTRYBUILDSCHEDULER_H
