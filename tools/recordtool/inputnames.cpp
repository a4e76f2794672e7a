/*
 * Looks up the names of input event types and codes and tells keyboard keys from buttons. The
 * generated list is spread once, on the first lookup, over tables indexed by number; after that
 * typeName and codeName only check bounds and index. isKeyboardKey works on the code ranges alone
 * and needs no table.
 */
#include "recordtool/inputnames.h"

#include <linux/input-event-codes.h>

#include <vector>

namespace InputNames {

namespace {

struct NameEntry {
    Group group;
    unsigned number;
    const char* name;
};

const NameEntry generatedNames[] = {
#include "inputnames_table.inc"
    {EV, 0xffffffffu, nullptr}, // keeps the array non-empty without the header
};

int typeOfGroup(Group group)
{
    switch (group) {
    case SYN:
        return EV_SYN;
    case KEY:
    case BTN:
        return EV_KEY;
    case REL:
        return EV_REL;
    case ABS:
        return EV_ABS;
    case MSC:
        return EV_MSC;
    case SW:
        return EV_SW;
    case LED:
        return EV_LED;
    case SND:
        return EV_SND;
    case REP:
        return EV_REP;
    case EV:
        break;
    }
    // EV names the types themselves, so it belongs to no type; the caller skips a negative result.
    return -1;
}

// Dense tables indexed by number: a dump names every step, so a lookup must cost next to nothing.
struct Tables {
    std::vector<const char*> types;
    std::vector<std::vector<const char*>> codes; // by type

    Tables()
    {
        for (const NameEntry& entry : generatedNames) {
            // Drops the closing entry, and numbers that a 16-bit lookup could not reach.
            if (!entry.name || entry.number > 0xffff)
                continue;
            std::vector<const char*>* table = nullptr;
            if (entry.group == EV) {
                table = &types;
            } else {
                const int type = typeOfGroup(entry.group);
                if (type < 0)
                    continue;
                if (codes.size() <= size_t(type))
                    codes.resize(size_t(type) + 1);
                // Taken after the resize, which may move the inner tables and would leave an
                // earlier pointer dangling.
                table = &codes[size_t(type)];
            }
            // Gaps are filled with null, which the lookups return for a number without a name.
            if (table->size() <= entry.number)
                table->resize(entry.number + 1, nullptr);
            (*table)[entry.number] = entry.name; // a later name for the same number wins
        }
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

const char* typeName(quint16 type)
{
    const auto& types = tables().types;
    return type < types.size() ? types[type] : nullptr;
}

const char* codeName(quint16 type, quint16 code)
{
    const auto& codes = tables().codes;
    if (type >= codes.size() || code >= codes[type].size())
        return nullptr;
    return codes[type][code];
}

// Codes below BTN_MISC are keys, and those from there up to KEY_OK are buttons, BTN_TOUCH among
// them.
bool isKeyboardKey(quint16 code)
{
    if (code < BTN_MISC)
        return true;
    if (code < KEY_OK || code > KEY_MAX)
        return false;
    // Two blocks of buttons lie among the keys above KEY_OK and have to be taken out again.
    const bool dpad = code >= BTN_DPAD_UP && code <= BTN_DPAD_RIGHT;
    const bool triggerHappy = code >= BTN_TRIGGER_HAPPY && code <= BTN_TRIGGER_HAPPY40;
    return !dpad && !triggerHappy;
}

} // namespace InputNames
