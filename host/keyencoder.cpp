/*
 * Maps a Qt key to a Linux code and wraps it in the events for one press (value 1) or release
 * (value 0). Several Qt keys may share a code.
 */
#include "keyencoder.h"

#include <QtCore/Qt>

using namespace LinuxInput;

int KeyEncoder::linuxKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape:
    case Qt::Key_Back:
        return KEY_BACK; // Android's back key; Escape is where a desktop user looks for it
    case Qt::Key_Home:
    case Qt::Key_HomePage:
        return KEY_HOMEPAGE;
    case Qt::Key_Backspace:
        return KEY_BACKSPACE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KEY_ENTER;
    case Qt::Key_Space:
        return KEY_SPACE;
    default:
        return 0;
    }
}

InputEvents KeyEncoder::keyEvents(int qtKey, bool pressed)
{
    const int code = linuxKeyCode(qtKey);
    // An empty list tells the canvas to leave the key to QWidget.
    if (code == 0)
        return {};
    const int kind = int(InputKind::Key);
    return {InputEvent{EV_KEY, code, pressed ? 1 : 0, kind}, InputEvent{EV_SYN, SYN_REPORT, 0, kind}};
}
