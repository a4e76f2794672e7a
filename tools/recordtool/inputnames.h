// Linux input names of event types and codes, as dump and export show them.
#ifndef TARVIK_TOOL_INPUTNAMES_H
#define TARVIK_TOOL_INPUTNAMES_H

#include <QtCore/QtGlobal>

namespace InputNames {

// The name families of the kernel's input code header; KEY and BTN both name EV_KEY codes.
enum Group {
    EV,
    SYN,
    KEY,
    BTN,
    REL,
    ABS,
    MSC,
    SW,
    LED,
    SND,
    REP
};

// "EV_ABS" for 3; null when the type has no name.
const char* typeName(quint16 type);

// "ABS_MT_POSITION_X" for (3, 0x35); null when the code has no name for that type. Where the header
// gives one number two names (BTN_MISC and BTN_0), the later, more specific one is used.
const char* codeName(quint16 type, quint16 code);

// An EV_KEY code of a keyboard key (KEY_*), as opposed to the buttons (BTN_*) of touch screens,
// mice, pens and pads.
bool isKeyboardKey(quint16 code);

} // namespace InputNames

#endif // TARVIK_TOOL_INPUTNAMES_H
