// Turns contacts on the instance screen into the multi-touch protocol B stream of a Linux touch
// screen: each contact gets the lowest free slot and a new tracking id; a frame reports the slot
// (when it changes), the tracking id, the changed coordinates, BTN_TOUCH on the first and last
// contact, and ends with SYN_REPORT. Frames without any change produce nothing.
#ifndef TARVIK_HOST_TOUCHENCODER_H
#define TARVIK_HOST_TOUCHENCODER_H

#include "inputevent.h"

#include <QtCore/QPoint>
#include <QtCore/QVector>

struct ContactChange {
    enum State {
        Pressed,
        Moved,
        Released
    };
    int contactId = 0; // the caller's id of the finger (a touch point id, or any fixed id for the mouse)
    State state = Moved;
    QPoint position; // instance pixels
};

class TouchEncoder
{
public:
    static constexpr int slotCount = 10;

    // One frame: every change happened at the same moment.
    InputEvents frame(const QVector<ContactChange>& changes);

    InputEvents press(int contactId, const QPoint& position);
    InputEvents move(int contactId, const QPoint& position);
    InputEvents release(int contactId);
    // Lifts every contact, for example when the window loses the pointer mid-gesture.
    InputEvents releaseAll();

    // The next frame names its slot even if it is the one reported last: a reader that starts
    // listening now (a new recording) knows nothing of earlier frames.
    void forgetReportedSlot() { m_reportedSlot = -1; }

    int activeContacts() const;

private:
    struct Slot {
        bool used = false;
        int contactId = 0;
        QPoint position;
    };

    int slotOf(int contactId) const;
    int freeSlot() const;
    void selectSlot(int slot, InputEvents& out);

    Slot m_slots[slotCount];
    int m_reportedSlot = 0; // a touch screen starts at slot 0
    int m_nextTrackingId = 0;
};

#endif // TARVIK_HOST_TOUCHENCODER_H
