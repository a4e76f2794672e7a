// How tarvik-record names event types, codes and held inputs in its messages and summaries.
#ifndef TARVIK_TOOL_LABELS_H
#define TARVIK_TOOL_LABELS_H

#include "recordtool/inputstate.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// "EV_ABS", or the number when the type has no name.
QString typeLabel(quint16 type);
// "BTN_TOUCH", or the number when the key has no name.
QString keyLabel(quint16 code);
// "touch slot 0, BTN_TOUCH": what is held in state; empty when nothing is.
QStringList heldLabels(const InputState& state);

#endif // TARVIK_TOOL_LABELS_H
