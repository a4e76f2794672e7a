// Reads a multi-touch protocol B stream back into finger trails, the way the instance's input
// reader would: slot state collects until SYN_REPORT, then each slot's contact starts, moves or
// ends. The canvas keeps one reader for the live input and one for what a replay pushes.
#ifndef TARVIK_HOST_TOUCHTRAILS_H
#define TARVIK_HOST_TOUCHTRAILS_H

#include "inputevent.h"

#include <QtCore/QPoint>
#include <QtCore/QVector>

struct TouchTrail {
    int trackingId = -1;
    QVector<QPoint> points;
    bool active = true; // the finger is still down
};

class TouchTrails
{
public:
    static constexpr int slotCount = 10;
    // Old trails are dropped beyond this, so a long replay keeps a bounded picture.
    static constexpr int maxTrails = 256;

    // Feeds one event; returns true when it completed a frame that changed a trail.
    bool feed(const InputEvent& event);

    const QVector<TouchTrail>& trails() const { return m_trails; }
    int framesRead() const { return m_frames; }
    int keyEvents() const { return m_keys; }
    int lastKeyCode() const { return m_lastKeyCode; }
    void clear();

private:
    struct SlotState {
        int trackingId = -1; // committed at the last SYN_REPORT
        int pendingTrackingId = -1;
        bool trackingChanged = false;
        QPoint position;
        bool positionChanged = false;
        int trail = -1; // index into m_trails, -1 when no finger
    };

    bool commitFrame();
    void dropOldestTrail();

    SlotState m_slots[slotCount];
    int m_currentSlot = 0;
    QVector<TouchTrail> m_trails;
    int m_frames = 0;
    int m_keys = 0;
    int m_lastKeyCode = 0;
};

#endif // TARVIK_HOST_TOUCHTRAILS_H
