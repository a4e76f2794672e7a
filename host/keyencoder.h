// Keys of the instance: the few keyboard keys the canvas passes on, as EV_KEY events of the key
// device (event kind Key), each followed by SYN_REPORT.
#ifndef TARVIK_HOST_KEYENCODER_H
#define TARVIK_HOST_KEYENCODER_H

#include "inputevent.h"

namespace KeyEncoder {
// The Linux key code for a Qt key, or 0 for a key the instance does not get.
int linuxKeyCode(int qtKey);
// Press or release of a Qt key; empty for keys without a Linux code.
InputEvents keyEvents(int qtKey, bool pressed);
}

#endif // TARVIK_HOST_KEYENCODER_H
