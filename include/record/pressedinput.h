// What a replay holds down in the instance: multi-touch slots with a tracking id, the touch and
// finger buttons, and keys. A replay cut short, or one whose record ends mid-gesture, would leave
// a finger down or a key held; the replay releases them at its end from what this tracks.
//
// Tracking is a few array writes per pushed event and never allocates, so it costs nothing next
// to the push itself.
#ifndef TARVIK_PRESSEDINPUT_H
#define TARVIK_PRESSEDINPUT_H

#include <bitset>
#include <cstdint>
#include <vector>

class PressedInput
{
public:
    // The Linux input codes the tracking and the release use.
    enum : int {
        EvSyn = 0x00,
        EvKey = 0x01,
        EvAbs = 0x03,
        KeyReserved = 0x00, // no key: never tracked
        SynReport = 0x00,
        AbsMtSlot = 0x2f,
        AbsMtTrackingId = 0x39,
        BtnToolFinger = 0x145,
        BtnTouch = 0x14a,
    };
    // Slots and key codes beyond these are not tracked (the kernel's own limits are 64 slots on
    // the touch screens Android instances emulate, and key codes end at 0x2ff).
    static constexpr int slotCount = 64;
    static constexpr int keyCount = 0x300;

    struct Event {
        int type;
        int code;
        int value;
        int eventType;
        bool operator==(const Event& other) const
        {
            return type == other.type && code == other.code && value == other.value && eventType == other.eventType;
        }
    };

    // Notes one event that reached the instance.
    void track(int type, int code, int value, int eventType);

    bool anyPressed() const;

    // The events that release everything held, in frames closed by SYN_REPORT: one frame that
    // lifts every slot with a tracking id (ABS_MT_SLOT n, ABS_MT_TRACKING_ID -1), then BTN_TOUCH 0
    // and BTN_TOOL_FINGER 0 where down; then one frame per key still down. Each event carries the
    // event kind of the step that pressed what it releases. Empty when nothing is held.
    std::vector<Event> releaseEvents() const;

    void clear();

private:
    int m_currentSlot = 0;
    std::bitset<slotCount> m_slotTracked;
    int32_t m_slotKind[slotCount] = {};
    std::bitset<keyCount> m_keyDown;
    int32_t m_keyKind[keyCount] = {};
};

#endif // TARVIK_PRESSEDINPUT_H
