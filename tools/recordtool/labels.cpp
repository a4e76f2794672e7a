/*
 * Turns event types, key codes and held inputs into text for messages, with the decimal number
 * where InputNames has no name, and lists held touch slots before held keys.
 */
#include "recordtool/labels.h"

#include "recordtool/inputnames.h"

#include <linux/input-event-codes.h>

QString typeLabel(quint16 type)
{
    const char* name = InputNames::typeName(type);
    return name ? QString::fromLatin1(name) : QString::number(type);
}

QString keyLabel(quint16 code)
{
    const char* name = InputNames::codeName(EV_KEY, code);
    return name ? QString::fromLatin1(name) : QString::number(code);
}

QStringList heldLabels(const InputState& state)
{
    QStringList labels;
    for (int slot : state.heldSlots())
        labels << QStringLiteral("touch slot %1").arg(slot);
    for (quint16 code : state.heldKeys())
        labels << keyLabel(code);
    return labels;
}
