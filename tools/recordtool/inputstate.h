// What the steps of a record leave pressed: touch contacts by multi-touch slot (tracking id and
// axes), keys and buttons, the last absolute axis values. Follows the Linux multi-touch protocol
// with slots; a host without slots still shows its touches through BTN_TOUCH.
#ifndef TARVIK_TOOL_INPUTSTATE_H
#define TARVIK_TOOL_INPUTSTATE_H

#include "record/stepfile.h"

#include <QtCore/QtGlobal>

#include <set>
#include <vector>

class InputState
{
public:
    using Step = StepFile::Step;

    InputState();

    void apply(const Step& step);

    // Slots that had a contact, keys and buttons that were pressed, in ascending order.
    std::vector<int> slotsUsed() const { return {m_slotsUsed.begin(), m_slotsUsed.end()}; }
    std::vector<quint16> keysUsed() const;

    // Slots with a contact down and keys or buttons held now.
    std::vector<int> heldSlots() const;
    std::vector<quint16> heldKeys() const;
    bool anythingHeld() const { return !heldSlots().empty() || !heldKeys().empty(); }

    // Steps at time that lift every contact and key held now. One frame per event kind, each
    // closed by SYN_REPORT: a host hands each kind to its own device, which needs its own report.
    std::vector<Step> releaseFrames(quint32 time) const;

    // Steps at time that take an idle device to this state: every contact down again with its
    // tracking id and axes, the current slot selected, every held key pressed. Framed like
    // releaseFrames; empty when nothing is held and the first slot is selected.
    std::vector<Step> restoreFrames(quint32 time) const;

private:
    // Multi-touch axes from ABS_MT_TOUCH_MAJOR up to ABS_MAX, kept per slot.
    static constexpr int mtAxisFirst = 0x30;
    static constexpr int mtAxisCount = 0x40 - mtAxisFirst;
    // Single-touch and other axes below ABS_MT_SLOT.
    static constexpr int plainAxisCount = 0x2f;
    // Slot numbers beyond this are no slot a screen has; their events are not followed.
    static constexpr int slotLimit = 1024;

    struct Axis {
        bool present = false;
        qint32 value = 0;
        quint32 kind = 0;
    };
    struct Contact {
        bool down = false;
        qint32 trackingId = -1;
        quint32 kind = 0;
        Axis axes[mtAxisCount];
    };
    struct Key {
        bool held = false;
        bool used = false;
        quint32 kind = 0;
    };

    Contact* contactAt(int slot);
    bool touchDeviceHeld() const;

    std::vector<Contact> m_contacts;
    int m_slot = 0;
    quint32 m_slotKind = 0;
    Axis m_plainAxes[plainAxisCount];
    std::vector<Key> m_keys; // by code, all 65,536
    std::set<int> m_slotsUsed;
};

#endif // TARVIK_TOOL_INPUTSTATE_H
