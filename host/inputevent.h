// One input event of an instance, in the manner of Linux input events, plus the event kind that
// this host gives every event it hands to the plugin.
#ifndef TARVIK_HOST_INPUTEVENT_H
#define TARVIK_HOST_INPUTEVENT_H

#include <QtCore/QMetaType>
#include <QtCore/QVector>

namespace LinuxInput {
// The values of <linux/input-event-codes.h>; spelled out so the host builds anywhere.
enum : int {
    EV_SYN = 0x00,
    EV_KEY = 0x01,
    EV_ABS = 0x03,
    SYN_REPORT = 0,
    BTN_TOUCH = 0x14a,
    ABS_MT_SLOT = 0x2f,
    ABS_MT_POSITION_X = 0x35,
    ABS_MT_POSITION_Y = 0x36,
    ABS_MT_TRACKING_ID = 0x39,
    KEY_ESC = 1,
    KEY_BACKSPACE = 14,
    KEY_ENTER = 28,
    KEY_SPACE = 57,
    KEY_HOMEPAGE = 172,
    KEY_BACK = 158,
};
} // namespace LinuxInput

// The fourth value of every event: which device of the instance it belongs to.
enum class InputKind : int {
    Touch = 0,
    Key = 1,
};

struct InputEvent {
    int type = 0;
    int code = 0;
    int value = 0;
    int kind = 0;

    bool operator==(const InputEvent& other) const
    {
        return type == other.type && code == other.code && value == other.value && kind == other.kind;
    }
    bool operator!=(const InputEvent& other) const { return !(*this == other); }
};

Q_DECLARE_TYPEINFO(InputEvent, Q_PRIMITIVE_TYPE);
Q_DECLARE_METATYPE(InputEvent)

using InputEvents = QVector<InputEvent>;

#endif // TARVIK_HOST_INPUTEVENT_H
