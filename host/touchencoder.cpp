/*
 * Turns contact changes into multi-touch events against a table of slots that persists between
 * calls. press(), move(), release() and releaseAll() only build the change list; frame() encodes
 * it and updates the table. The result therefore depends on earlier frames, and a reader has to
 * receive the frames in call order to follow the slots.
 */
#include "touchencoder.h"

using namespace LinuxInput;

namespace {
InputEvent touchEvent(int type, int code, int value)
{
    return InputEvent{type, code, value, int(InputKind::Touch)};
}
} // namespace

int TouchEncoder::slotOf(int contactId) const
{
    for (int i = 0; i < slotCount; ++i) {
        // A released slot keeps its old contactId, so the id alone does not prove a match.
        if (m_slots[i].used && m_slots[i].contactId == contactId)
            return i;
    }
    return -1;
}

int TouchEncoder::freeSlot() const
{
    for (int i = 0; i < slotCount; ++i) {
        if (!m_slots[i].used)
            return i;
    }
    return -1;
}

int TouchEncoder::activeContacts() const
{
    int count = 0;
    for (const Slot& slot : m_slots)
        count += slot.used ? 1 : 0;
    return count;
}

void TouchEncoder::selectSlot(int slot, InputEvents& out)
{
    // With the initial 0, a first contact in slot 0 names no slot; the -1 left by
    // forgetReportedSlot() differs from every slot and forces the event.
    if (slot == m_reportedSlot)
        return;
    out << touchEvent(EV_ABS, ABS_MT_SLOT, slot);
    m_reportedSlot = slot;
}

// On a new encoder, pressing a contact at (100, 200) gives tracking id 0, X 100, Y 200, BTN_TOUCH
// 1 and SYN_REPORT. Moving it to (100, 250) then gives only Y 250 and SYN_REPORT.
InputEvents TouchEncoder::frame(const QVector<ContactChange>& changes)
{
    InputEvents out;
    const int before = activeContacts();
    for (const ContactChange& change : changes) {
        int slot = slotOf(change.contactId);
        switch (change.state) {
        case ContactChange::Pressed: {
            if (slot >= 0)
                break; // a second press of a finger that is down: nothing new to report
            slot = freeSlot();
            if (slot < 0)
                break; // more fingers than the screen tracks: the extra ones are ignored
            Slot& s = m_slots[slot];
            s.used = true;
            s.contactId = change.contactId;
            s.position = change.position;
            selectSlot(slot, out);
            // Tracking ids are 16-bit on the device side; -1 is reserved for "lifted".
            out << touchEvent(EV_ABS, ABS_MT_TRACKING_ID, m_nextTrackingId);
            // Wraps from 65535 to 0, so a new contact never gets the -1 that means lifted.
            m_nextTrackingId = (m_nextTrackingId + 1) & 0xffff;
            out << touchEvent(EV_ABS, ABS_MT_POSITION_X, change.position.x());
            out << touchEvent(EV_ABS, ABS_MT_POSITION_Y, change.position.y());
            break;
        }
        case ContactChange::Moved: {
            if (slot < 0)
                break;
            Slot& s = m_slots[slot];
            const bool xChanged = s.position.x() != change.position.x();
            const bool yChanged = s.position.y() != change.position.y();
            if (!xChanged && !yChanged)
                break;
            selectSlot(slot, out);
            if (xChanged)
                out << touchEvent(EV_ABS, ABS_MT_POSITION_X, change.position.x());
            if (yChanged)
                out << touchEvent(EV_ABS, ABS_MT_POSITION_Y, change.position.y());
            s.position = change.position;
            break;
        }
        case ContactChange::Released:
            if (slot < 0)
                break;
            selectSlot(slot, out);
            out << touchEvent(EV_ABS, ABS_MT_TRACKING_ID, -1);
            // Free at once: a press later in the same frame can take this slot.
            m_slots[slot].used = false;
            break;
        }
    }
    // Only the totals count: one finger lifted and another pressed in the same frame leaves 1
    // before and 1 after, so BTN_TOUCH is not sent.
    const int after = activeContacts();
    if (before == 0 && after > 0)
        out << touchEvent(EV_KEY, BTN_TOUCH, 1);
    else if (before > 0 && after == 0)
        out << touchEvent(EV_KEY, BTN_TOUCH, 0);
    if (!out.isEmpty())
        out << touchEvent(EV_SYN, SYN_REPORT, 0);
    return out;
}

InputEvents TouchEncoder::press(int contactId, const QPoint& position)
{
    return frame({ContactChange{contactId, ContactChange::Pressed, position}});
}

InputEvents TouchEncoder::move(int contactId, const QPoint& position)
{
    return frame({ContactChange{contactId, ContactChange::Moved, position}});
}

InputEvents TouchEncoder::release(int contactId)
{
    return frame({ContactChange{contactId, ContactChange::Released, QPoint()}});
}

InputEvents TouchEncoder::releaseAll()
{
    // All lifts share one frame, so BTN_TOUCH 0 and SYN_REPORT come once; with nothing down the
    // result is empty.
    QVector<ContactChange> changes;
    for (const Slot& slot : m_slots) {
        if (slot.used)
            changes << ContactChange{slot.contactId, ContactChange::Released, QPoint()};
    }
    return frame(changes);
}
