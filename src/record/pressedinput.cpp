/*
 * Follows a stream of input events to know which touch slots and keys are down, and builds the
 * events that would let them go. track() has to see the events in order, because a tracking id
 * names no slot and applies to the last one selected. releaseEvents() only reads this state;
 * clear() forgets it.
 */
#include "record/pressedinput.h"

constexpr int PressedInput::slotCount;
constexpr int PressedInput::keyCount;

void PressedInput::track(int type, int code, int value, int eventType)
{
    if (type == EvAbs) {
        if (code == AbsMtSlot) {
            // A slot out of range is stored as well, so that the tracking ids after it are ignored
            // rather than landing on the slot selected before.
            m_currentSlot = value;
        } else if (code == AbsMtTrackingId && m_currentSlot >= 0 && m_currentSlot < slotCount) {
            // A tracking id of -1 lifts the contact; any other id puts one down (or keeps it).
            m_slotTracked[size_t(m_currentSlot)] = value != -1;
            m_slotKind[m_currentSlot] = eventType;
        }
    } else if (type == EvKey && code > KeyReserved && code < keyCount) {
        // 1 presses, 2 repeats a held key, 0 lets it go.
        m_keyDown[size_t(code)] = value != 0;
        m_keyKind[code] = eventType;
    }
}

bool PressedInput::anyPressed() const
{
    return m_slotTracked.any() || m_keyDown.any();
}

std::vector<PressedInput::Event> PressedInput::releaseEvents() const
{
    std::vector<Event> events;
    if (!anyPressed())
        return events;

    bool touchFrame = false;
    int touchKind = 0;
    for (int slot = 0; slot < slotCount; ++slot) {
        if (!m_slotTracked[size_t(slot)])
            continue;
        events.push_back({EvAbs, AbsMtSlot, slot, m_slotKind[slot]});
        events.push_back({EvAbs, AbsMtTrackingId, -1, m_slotKind[slot]});
        if (!touchFrame)
            touchKind = m_slotKind[slot];
        touchFrame = true;
    }
    for (int button : {int(BtnTouch), int(BtnToolFinger)}) {
        if (!m_keyDown[size_t(button)])
            continue;
        events.push_back({EvKey, button, 0, m_keyKind[button]});
        if (!touchFrame)
            touchKind = m_keyKind[button];
        touchFrame = true;
    }
    if (touchFrame)
        events.push_back({EvSyn, SynReport, 0, touchKind});

    // Each remaining key gets a sync report of its own, so keys go up one frame after another in
    // code order.
    for (int key = 0; key < keyCount; ++key) {
        if (!m_keyDown[size_t(key)] || key == BtnTouch || key == BtnToolFinger)
            continue;
        events.push_back({EvKey, key, 0, m_keyKind[key]});
        events.push_back({EvSyn, SynReport, 0, m_keyKind[key]});
    }
    return events;
}

void PressedInput::clear()
{
    // The kinds may stay: releaseEvents() reads them only where a bit is set, and setting a bit
    // writes its kind.
    m_currentSlot = 0;
    m_slotTracked.reset();
    m_keyDown.reset();
}
