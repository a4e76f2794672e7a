/*
 * Rebuilds finger trails from a multi-touch event stream. feed() stores values in the current
 * slot, and commitFrame() applies them to the trails at SYN_REPORT, so the order of values within
 * a slot's frame does not matter. Slots refer to trails by index, which dropOldestTrail() and
 * clear() must keep valid.
 */
#include "touchtrails.h"

using namespace LinuxInput;

bool TouchTrails::feed(const InputEvent& event)
{
    if (event.type == EV_SYN && event.code == SYN_REPORT)
        return commitFrame();
    if (event.type == EV_KEY) {
        if (event.code != BTN_TOUCH) {
            // Counts releases as well as presses, while the last key code follows presses only.
            ++m_keys;
            if (event.value == 1)
                m_lastKeyCode = event.code;
        }
        return false;
    }
    if (event.type != EV_ABS)
        return false;
    if (event.code == ABS_MT_SLOT) {
        // A slot beyond what we track makes the following values go nowhere until the next slot.
        m_currentSlot = (event.value >= 0 && event.value < slotCount) ? event.value : -1;
        return false;
    }
    if (m_currentSlot < 0)
        return false;
    SlotState& slot = m_slots[m_currentSlot];
    switch (event.code) {
    case ABS_MT_TRACKING_ID:
        slot.pendingTrackingId = event.value;
        slot.trackingChanged = true;
        break;
    case ABS_MT_POSITION_X:
        slot.position.setX(event.value);
        slot.positionChanged = true;
        break;
    case ABS_MT_POSITION_Y:
        slot.position.setY(event.value);
        slot.positionChanged = true;
        break;
    default:
        break;
    }
    return false;
}

bool TouchTrails::commitFrame()
{
    ++m_frames;
    bool changed = false;
    for (SlotState& slot : m_slots) {
        if (slot.trackingChanged) {
            // A new tracking id ends the old trail even when no -1 came in between.
            if (slot.trail >= 0)
                m_trails[slot.trail].active = false;
            slot.trail = -1;
            slot.trackingId = slot.pendingTrackingId;
            if (slot.trackingId >= 0) {
                // At 256 trails this leaves 255 before the append. This slot's own index is
                // already -1, so the shift does not touch it.
                if (m_trails.size() >= maxTrails)
                    dropOldestTrail();
                TouchTrail trail;
                trail.trackingId = slot.trackingId;
                trail.points << slot.position;
                m_trails << trail;
                slot.trail = m_trails.size() - 1;
            }
            changed = true;
        } else if (slot.positionChanged && slot.trail >= 0) {
            // One point per frame, even when both axes changed.
            m_trails[slot.trail].points << slot.position;
            changed = true;
        }
        slot.trackingChanged = false;
        slot.positionChanged = false;
    }
    return changed;
}

void TouchTrails::dropOldestTrail()
{
    m_trails.removeFirst();
    // Removing the first trail moves the rest down, so index 5 becomes 4.
    for (SlotState& slot : m_slots) {
        if (slot.trail == 0)
            slot.trail = -1; // its finger goes on undrawn until it lifts
        else if (slot.trail > 0)
            --slot.trail;
    }
}

// Fingers still down stay undrawn until their slot gets a new tracking id. The frame count,
// current slot and slot positions are kept.
void TouchTrails::clear()
{
    m_trails.clear();
    for (SlotState& slot : m_slots)
        slot.trail = -1;
    m_keys = 0;
    m_lastKeyCode = 0;
}
