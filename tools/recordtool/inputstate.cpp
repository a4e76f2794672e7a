/*
 * Keeps a running picture of what a record's steps leave pressed, and turns that picture back into
 * steps that lift or press it again. apply() alone changes the state, and the queries scan it in
 * ascending slot or code order. Steps must be applied in record order, because a tracking id or
 * multi-touch axis goes to the slot chosen by the last ABS_MT_SLOT. releaseFrames() and
 * restoreFrames() build one flat event list from the queries and leave the split per event kind to
 * framedByKind().
 */
#include "recordtool/inputstate.h"

#include "recordtool/inputnames.h"

#include <linux/input-event-codes.h>

#include <utility>

namespace {

using Step = InputState::Step;

// The value is stored as its unsigned bits: -1 becomes 0xffffffff, which apply() casts back to -1.
Step makeStep(quint16 type, quint16 code, qint32 value, quint32 time, quint32 kind)
{
    Step step;
    step.type = type;
    step.code = code;
    step.value = quint32(value);
    step.stepId = time;
    step.eventType = kind;
    return step;
}

// Groups the events by kind, in the order each kind first appears, and closes each group with a
// SYN_REPORT of its kind.
std::vector<Step> framedByKind(const std::vector<Step>& events)
{
    std::vector<Step> frames;
    std::vector<quint32> kinds;
    for (const Step& event : events) {
        bool known = false;
        for (quint32 kind : kinds)
            known = known || kind == event.eventType;
        if (!known)
            kinds.push_back(event.eventType);
    }
    // One scan per kind keeps the order of events within a kind. Events of kinds 5, 7, 5 come out
    // as 5, 5, SYN_REPORT, 7, SYN_REPORT. Without events there are no kinds, so no lone SYN_REPORT
    // is made.
    for (quint32 kind : kinds) {
        quint32 time = 0;
        for (const Step& event : events) {
            if (event.eventType == kind) {
                frames.push_back(event);
                time = event.stepId;
            }
        }
        frames.push_back(makeStep(EV_SYN, SYN_REPORT, 0, time, kind));
    }
    return frames;
}

} // namespace

// One entry for each possible 16-bit code, so step.code can index m_keys without a range check.
InputState::InputState()
    : m_keys(0x10000)
{
}

// Null for a slot outside 0 to slotLimit - 1. The pointer holds only until a later call grows
// m_contacts.
InputState::Contact* InputState::contactAt(int slot)
{
    if (slot < 0 || slot >= slotLimit)
        return nullptr;
    if (m_contacts.size() <= size_t(slot))
        m_contacts.resize(size_t(slot) + 1);
    return &m_contacts[size_t(slot)];
}

void InputState::apply(const Step& step)
{
    const qint32 value = qint32(step.value);
    if (step.type == EV_KEY) {
        Key& key = m_keys[step.code];
        key.kind = step.eventType;
        key.held = value != 0; // 1 pressed, 2 repeating, 0 released
        // Stays set after the release; a release without a press before it does not set it.
        key.used = key.used || key.held;
        return;
    }
    if (step.type != EV_ABS)
        return;
    if (step.code == ABS_MT_SLOT) {
        // Stored even when out of range: contactAt() then refuses it, so the events that follow
        // are dropped instead of landing in the slot chosen before.
        m_slot = value;
        m_slotKind = step.eventType;
    } else if (step.code == ABS_MT_TRACKING_ID) {
        Contact* contact = contactAt(m_slot);
        if (!contact)
            return;
        contact->kind = step.eventType;
        contact->down = value >= 0;
        contact->trackingId = value;
        if (contact->down)
            m_slotsUsed.insert(m_slot);
    } else if (step.code >= mtAxisFirst && step.code < mtAxisFirst + mtAxisCount) {
        // A device reports only the axes that changed, also for a new contact in a slot: the
        // values stay with the slot when its contact lifts.
        if (Contact* contact = contactAt(m_slot))
            contact->axes[step.code - mtAxisFirst] = Axis{true, value, step.eventType};
    } else if (step.code < plainAxisCount) {
        // Codes from 0x40 up match no branch and are ignored.
        m_plainAxes[step.code] = Axis{true, value, step.eventType};
    }
}

std::vector<quint16> InputState::keysUsed() const
{
    std::vector<quint16> codes;
    for (size_t code = 0; code < m_keys.size(); ++code) {
        if (m_keys[code].used)
            codes.push_back(quint16(code));
    }
    return codes;
}

std::vector<int> InputState::heldSlots() const
{
    std::vector<int> held;
    for (size_t slot = 0; slot < m_contacts.size(); ++slot) {
        if (m_contacts[slot].down)
            held.push_back(int(slot));
    }
    return held;
}

std::vector<quint16> InputState::heldKeys() const
{
    std::vector<quint16> codes;
    for (size_t code = 0; code < m_keys.size(); ++code) {
        if (m_keys[code].held)
            codes.push_back(quint16(code));
    }
    return codes;
}

bool InputState::touchDeviceHeld() const
{
    if (!heldSlots().empty())
        return true;
    // With nothing but keyboard keys held this is false, and restoreFrames() leaves the plain axes
    // out.
    for (quint16 code : heldKeys()) {
        if (!InputNames::isKeyboardKey(code))
            return true;
    }
    return false;
}

std::vector<Step> InputState::releaseFrames(quint32 time) const
{
    std::vector<Step> events;
    for (int slot : heldSlots()) {
        const quint32 kind = m_contacts[size_t(slot)].kind;
        // The slot goes first, since the -1 lifts whatever contact is in the selected slot. Both
        // carry the contact's kind and so stay in one frame.
        events.push_back(makeStep(EV_ABS, ABS_MT_SLOT, slot, time, kind));
        events.push_back(makeStep(EV_ABS, ABS_MT_TRACKING_ID, -1, time, kind));
    }
    for (quint16 code : heldKeys())
        events.push_back(makeStep(EV_KEY, code, 0, time, m_keys[code].kind));
    return framedByKind(events);
}

std::vector<Step> InputState::restoreFrames(quint32 time) const
{
    std::vector<Step> events;
    // An idle device is taken to have slot 0 selected. With contacts in slots 0 and 2 and m_slot
    // 0, the loop ends with 2 selected, so slot 0 has to be selected again.
    int selected = 0;
    for (int slot : heldSlots()) {
        const Contact& contact = m_contacts[size_t(slot)];
        events.push_back(makeStep(EV_ABS, ABS_MT_SLOT, slot, time, contact.kind));
        events.push_back(makeStep(EV_ABS, ABS_MT_TRACKING_ID, contact.trackingId, time, contact.kind));
        for (int i = 0; i < mtAxisCount; ++i) {
            if (contact.axes[i].present)
                events.push_back(
                    makeStep(EV_ABS, quint16(mtAxisFirst + i), contact.axes[i].value, time, contact.axes[i].kind));
        }
        selected = slot;
    }
    // Later events that name no slot go to the one selected now.
    if (selected != m_slot)
        events.push_back(makeStep(EV_ABS, ABS_MT_SLOT, m_slot, time, m_slotKind));
    // A single-touch screen tells where its contact is by the plain axes.
    if (touchDeviceHeld()) {
        for (int code = 0; code < plainAxisCount; ++code) {
            if (m_plainAxes[code].present)
                events.push_back(
                    makeStep(EV_ABS, quint16(code), m_plainAxes[code].value, time, m_plainAxes[code].kind));
        }
    }
    // Pressed with 1 even if the last value was a repeat, as held does not tell them apart.
    for (quint16 code : heldKeys())
        events.push_back(makeStep(EV_KEY, code, 1, time, m_keys[code].kind));
    return framedByKind(events);
}
