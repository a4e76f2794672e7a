#include "recordtool/evemudevice.h"

#include <linux/input-event-codes.h>
#include <linux/input.h>

#include <algorithm>

namespace {

// The types a device declares codes for, with their number of codes. Other types (and codes
// beyond these) are no events a device sends, so they cannot be declared.
const std::map<quint16, int>& codeCounts()
{
    static const std::map<quint16, int> counts = {
        {EV_SYN, EV_CNT}, {EV_KEY, KEY_CNT}, {EV_REL, REL_CNT}, {EV_ABS, ABS_CNT}, {EV_MSC, MSC_CNT},
        {EV_SW, SW_CNT},  {EV_LED, LED_CNT}, {EV_SND, SND_CNT}, {EV_REP, REP_CNT}, {EV_FF, FF_CNT},
    };
    return counts;
}

// A slot count a touch screen offers when the record uses fewer.
const int usualSlots = 10;

void hexByte(LineWriter& line, unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    line.character(digits[(value >> 4) & 0xf]).character(digits[value & 0xf]);
}

// "<prefix> <type>" and the bits as bytes, 8 a line, as many lines as the type's codes need.
void writeBits(LineWriter& line, const char* prefix, int type, const std::vector<bool>& bits)
{
    const int bytes = (int(bits.size()) + 7) / 8;
    const int lines = std::max(1, (bytes + 7) / 8);
    for (int l = 0; l < lines; ++l) {
        line.text(prefix);
        if (type >= 0) {
            line.character(' ');
            hexByte(line, unsigned(type));
        }
        for (int b = l * 8; b < l * 8 + 8; ++b) {
            unsigned value = 0;
            for (int bit = 0; bit < 8; ++bit) {
                const size_t code = size_t(b * 8 + bit);
                if (code < bits.size() && bits[code])
                    value |= 1u << bit;
            }
            line.character(' ');
            hexByte(line, value);
        }
        line.character('\n');
    }
}

// A device name evemu and the kernel take: one line, at most 79 bytes.
QString deviceName(const QString& name)
{
    QString plain = QStringLiteral("tarvik-record ") + name;
    for (QChar& c : plain) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    while (plain.toUtf8().size() > 79)
        plain.chop(1);
    return plain.trimmed();
}

} // namespace

EvemuDevice::EvemuDevice()
{
    // Every record's device is a multi-touch screen: slots, tracking ids, positions, BTN_TOUCH.
    for (const auto& type : codeCounts())
        m_codes[type.first].assign(size_t(type.second), false);
    for (int code : {ABS_X, ABS_Y, ABS_MT_SLOT, ABS_MT_POSITION_X, ABS_MT_POSITION_Y, ABS_MT_TRACKING_ID})
        m_codes[EV_ABS][size_t(code)] = true;
    m_codes[EV_KEY][BTN_TOUCH] = true;
    m_codes[EV_SYN][EV_SYN] = true;
    m_codes[EV_SYN][EV_KEY] = true;
    m_codes[EV_SYN][EV_ABS] = true;
}

void EvemuDevice::add(const Step& step)
{
    // EV_SYN's bits are the types themselves; its codes (SYN_REPORT, ...) need no declaring.
    if (step.type == EV_SYN)
        return;
    const auto codes = m_codes.find(step.type);
    if (codes == m_codes.end() || step.code >= codes->second.size())
        return;
    codes->second[step.code] = true;
    m_codes[EV_SYN][step.type] = true;
    if (step.type != EV_ABS)
        return;
    const qint32 value = qint32(step.value);
    if (step.code == ABS_MT_SLOT)
        m_highestSlot = std::max(m_highestSlot, std::min(value, 1023));
    const auto seen = m_axisValues.find(step.code);
    if (seen == m_axisValues.end()) {
        m_axisValues[step.code] = Seen{value, value};
        return;
    }
    seen->second.minimum = std::min(seen->second.minimum, value);
    seen->second.maximum = std::max(seen->second.maximum, value);
}

std::map<quint16, EvemuDevice::Range> EvemuDevice::axes(int width, int height) const
{
    auto seenMaximum = [this](int code) {
        const auto seen = m_axisValues.find(quint16(code));
        return seen == m_axisValues.end() ? 0 : seen->second.maximum;
    };
    // A size the description does not know comes from the positions the record reaches.
    const qint32 xMax = width > 0 ? width - 1 : std::max({1, seenMaximum(ABS_MT_POSITION_X), seenMaximum(ABS_X)});
    const qint32 yMax = height > 0 ? height - 1 : std::max({1, seenMaximum(ABS_MT_POSITION_Y), seenMaximum(ABS_Y)});
    std::map<quint16, Range> ranges;
    const std::vector<bool>& absolute = m_codes.at(EV_ABS);
    for (size_t code = 0; code < absolute.size(); ++code) {
        if (!absolute[code])
            continue;
        Range range;
        switch (code) {
        case ABS_X:
        case ABS_MT_POSITION_X:
            range = Range{0, xMax};
            break;
        case ABS_Y:
        case ABS_MT_POSITION_Y:
            range = Range{0, yMax};
            break;
        case ABS_MT_SLOT:
            range = Range{0, std::max(usualSlots - 1, m_highestSlot)};
            break;
        case ABS_MT_TRACKING_ID:
            range = Range{0, 65535};
            break;
        default: {
            const Seen seen = m_axisValues.at(quint16(code));
            range = Range{std::min(0, seen.minimum), std::max(1, seen.maximum)};
            break;
        }
        }
        ranges[quint16(code)] = range;
    }
    return ranges;
}

void EvemuDevice::write(LineWriter& line, const QString& name, int width, int height) const
{
    line.text("N: ").text(deviceName(name)).character('\n');
    line.text("I: ").hex4(BUS_VIRTUAL).text(" 0000 0000 0000\n");
    std::vector<bool> properties(INPUT_PROP_CNT, false);
    properties[INPUT_PROP_DIRECT] = true;
    writeBits(line, "P:", -1, properties);
    for (const auto& type : m_codes) {
        if (type.first == EV_SYN || m_codes.at(EV_SYN)[type.first])
            writeBits(line, "B:", type.first, type.second);
    }
    for (const auto& axis : axes(width, height)) {
        line.text("A: ");
        hexByte(line, axis.first);
        line.character(' ').number(axis.second.minimum).character(' ').number(axis.second.maximum).text(" 0 0 0\n");
    }
}
