/*
 * Reads a libinput recording line by line, with the indent of each line as the guide to nesting
 * instead of a YAML parser. parse() collects node, name, sizes and steps of all devices in one
 * pass, then picks one, has its kinds assigned and moves its steps into the result. The open
 * blocks are tracked by their indents, -1 meaning closed, and a line is tested for closing blocks
 * before it is read as content.
 */
#include "recordtool/libinputrecord.h"

#include <linux/input-event-codes.h>

#include <QtCore/QList>
#include <QtCore/QRegularExpression>

#include <limits>

namespace LibinputRecord {

namespace {

using Step = EvdevText::Step;

// What is gathered for one device. steps and hasKind grow together, one flag per step. origin and
// previous are absolute microseconds, while the steps hold times relative to origin.
struct Device {
    QString node;
    QString name;
    int width = 0;
    int height = 0;
    int singleWidth = 0;
    int singleHeight = 0;
    std::vector<Step> steps;
    std::vector<bool> hasKind;
    qint64 origin = 0;
    qint64 previous = 0;
};

int indentOf(const QByteArray& line)
{
    int n = 0;
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n;
}

// The line without its comment; a "#" inside double quotes is text.
QByteArray withoutComment(const QByteArray& line)
{
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == '#' && !quoted)
            return line.left(i);
    }
    return line;
}

QString scalar(const QByteArray& value)
{
    QByteArray text = value.trimmed();
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    if (text.size() >= 2 && text.startsWith('"') && text.endsWith('"'))
        text = text.mid(1, text.size() - 2);
    return QString::fromUtf8(text);
}

// "[a, b, c]" as whole numbers; false for anything else.
bool numbers(const QByteArray& text, QList<qint64>* values, int count)
{
    const QByteArray list = text.trimmed();
    if (!list.startsWith('[') || !list.endsWith(']'))
        return false;
    values->clear();
    // An empty part is no number, so "[]" and a trailing comma are refused. On failure values may
    // hold the parts read so far.
    for (const QByteArray& part : list.mid(1, list.size() - 2).split(',')) {
        bool ok = false;
        const qint64 value = part.trimmed().toLongLong(&ok);
        if (!ok)
            return false;
        values->append(value);
    }
    return values->size() == count;
}

// The most bytes one readLine() call takes, which bounds the memory a line without an end can use.
const qint64 longestLine = 4096;

} // namespace

bool recognizes(const QByteArray& start)
{
    // With the multiline option ^ and $ match at each line, so "devices:" is found below other
    // lines too.
    static const QRegularExpression devices(QStringLiteral("^devices:\\s*$"), QRegularExpression::MultilineOption);
    return start.startsWith("# libinput record") || devices.match(QString::fromUtf8(start)).hasMatch();
}

bool parse(QIODevice* in, int index, EvdevText::Parsed* parsed, qint64* lineNumber, QString* problem)
{
    *parsed = EvdevText::Parsed();
    *lineNumber = 0;
    // All devices are kept until the end, because the message about a missing index lists them. A
    // malformed event therefore fails the parse even in a device that was not asked for.
    std::vector<Device> devices;
    bool inDevices = false;
    int deviceIndent = -1; // of the "-" that starts each device
    int absinfoIndent = -1;
    int eventsIndent = -1;
    int frameIndent = -1; // of the "-" of the events item whose "evdev" list is being read
    bool inEvdevFrame = false;
    while (!in->atEnd()) {
        QByteArray raw = in->readLine(longestLine);
        ++*lineNumber;
        if (!raw.endsWith('\n') && !in->atEnd()) {
            // Longer than anything libinput writes on one line: skipped to its end.
            char c = 0;
            // Without this the rest of the line would be read as a line of its own and counted in
            // lineNumber.
            while (in->getChar(&c) && c != '\n') {
            }
        }
        const QByteArray line = withoutComment(raw).trimmed().isEmpty() ? QByteArray() : withoutComment(raw);
        if (line.isEmpty())
            continue;
        const int indent = indentOf(line);
        const QByteArray content = line.trimmed();
        // A key at the left edge opens or ends the "devices" part. A "-" there passes on, since a
        // list may stand at the indent of its key.
        if (indent == 0 && !content.startsWith('-')) {
            inDevices = content == "devices:";
            continue;
        }
        if (!inDevices)
            continue;
        // The first device has to start with "- node:", and its indent becomes the mark for the
        // rest: from then on any "- " at that indent starts a device, while deeper ones are items
        // inside it.
        if (content.startsWith("- ") && (deviceIndent < 0 || indent == deviceIndent)
            && (deviceIndent >= 0 || content.startsWith("- node:"))) {
            deviceIndent = indent;
            devices.emplace_back();
            // Indents left over from the device before would make this one's lines look like part
            // of its blocks.
            absinfoIndent = eventsIndent = frameIndent = -1;
            inEvdevFrame = false;
            if (content.startsWith("- node:"))
                devices.back().node = scalar(content.mid(7));
            continue;
        }
        if (devices.empty())
            continue;
        Device& device = devices.back();
        if (absinfoIndent >= 0 && indent <= absinfoIndent)
            absinfoIndent = -1;
        // A list may stand at the indent of its key ("events:" above "- evdev:"): only something
        // else there, or anything further left, ends the block.
        const bool item = content.startsWith("- ");
        if (eventsIndent >= 0 && (indent < eventsIndent || (indent == eventsIndent && !item)))
            eventsIndent = -1;
        // A "- " at the frame's own indent does not close it here: it starts the next frame
        // further down.
        if (frameIndent >= 0 && (indent < frameIndent || (indent == frameIndent && !item))) {
            frameIndent = -1;
            inEvdevFrame = false;
        }
        if (absinfoIndent >= 0) {
            const int colon = content.indexOf(':');
            bool ok = false;
            const int code = content.left(colon).trimmed().toInt(&ok);
            QList<qint64> info;
            if (colon > 0 && ok && numbers(content.mid(colon + 1), &info, 5) && info[1] >= 0
                && info[1] < std::numeric_limits<qint32>::max()) {
                // The maximum was tested to lie below the largest qint32, so adding 1 cannot
                // overflow. "0: [0, 1079, 0, 0, 0]" is ABS_X and gives singleWidth 1080.
                const int size = int(info[1] + 1);
                if (code == ABS_MT_POSITION_X)
                    device.width = size;
                else if (code == ABS_MT_POSITION_Y)
                    device.height = size;
                else if (code == ABS_X)
                    device.singleWidth = size;
                else if (code == ABS_Y)
                    device.singleHeight = size;
            }
            continue;
        }
        if (eventsIndent >= 0) {
            if (content.startsWith("- ")) {
                // The first "- " below "events:" sets the indent of the frames, and later ones at
                // that indent start a new frame. Deeper ones are events, read only while
                // inEvdevFrame is true, so the items of other lists are passed over.
                if (frameIndent < 0 || indent == frameIndent) {
                    frameIndent = indent;
                    inEvdevFrame = content.mid(2).trimmed() == "evdev:";
                    continue;
                }
                if (!inEvdevFrame)
                    continue;
                QList<qint64> event;
                // Seconds of at most twelve digits keep the product with 1000000 within qint64.
                // The value may be written signed or unsigned: -1 and 4294967295 give the same
                // stored bits.
                if (!numbers(content.mid(2), &event, 5) || event[0] < 0 || event[1] < 0 || event[1] > 999999
                    || event[0] > 999999999999LL || event[2] < 0 || event[2] > 0xffff || event[3] < 0
                    || event[3] > 0xffff || event[4] < std::numeric_limits<qint32>::min()
                    || event[4] > qint64(std::numeric_limits<quint32>::max())) {
                    *problem = QStringLiteral("an evdev event must be [seconds, microseconds, type, code, value]");
                    return false;
                }
                const qint64 time = event[0] * 1000000 + event[1];
                // The first event sets the zero point, and equal times are allowed. Events at [0,
                // 250] and [1, 500] are 250 and 1000500, so the second gets stepId 1000250.
                if (device.steps.empty())
                    device.origin = time;
                else if (time < device.previous) {
                    *problem =
                        QStringLiteral("the time %1.%2 goes back").arg(event[0]).arg(event[1], 6, 10, QLatin1Char('0'));
                    return false;
                }
                device.previous = time;
                const qint64 relative = time - device.origin;
                // stepId has 32 bits, so a longer time would wrap to a small one.
                if (relative > qint64(std::numeric_limits<quint32>::max())) {
                    *problem = QStringLiteral("the time %1.%2 lies beyond what a record can hold (4294.967295 s "
                                              "from the first event)")
                                   .arg(event[0])
                                   .arg(event[1], 6, 10, QLatin1Char('0'));
                    return false;
                }
                Step step{};
                step.type = quint16(event[2]);
                step.code = quint16(event[3]);
                step.value = quint32(qint32(event[4]));
                step.stepId = quint32(relative);
                device.steps.push_back(step);
                // These events carry no kind, and assignDeviceKinds() is told so for each step.
                device.hasKind.push_back(false);
            } else if (frameIndent >= 0 && content == "evdev:" && indent > frameIndent) {
                // "evdev:" can also follow another key of the same item instead of standing right
                // after the dash.
                inEvdevFrame = true;
            }
            continue;
        }
        // Reached only outside the absinfo and events blocks. The first name and node that are not
        // empty win, so keys of the same name further down do not replace them.
        if (content == "absinfo:") {
            absinfoIndent = indent;
        } else if (content == "events:") {
            eventsIndent = indent;
        } else if (content.startsWith("name:") && device.name.isEmpty()) {
            device.name = scalar(content.mid(5));
        } else if (content.startsWith("node:") && device.node.isEmpty()) {
            device.node = scalar(content.mid(5));
        }
    }

    if (devices.empty()) {
        *problem = QStringLiteral("holds no device (no \"devices:\" list with a \"- node:\" item)");
        return false;
    }
    // Without an index the choice is clear only for a single device. The line number goes back to
    // 0 because the problem belongs to no line.
    if (index < 0 && devices.size() > 1) {
        QStringList listed;
        for (size_t i = 0; i < devices.size(); ++i)
            listed << QStringLiteral("%1 %2 \"%3\" (%4 events)")
                          .arg(i)
                          .arg(devices[i].node, devices[i].name)
                          .arg(devices[i].steps.size());
        *problem = QStringLiteral("holds %1 devices, choose one with --device N: %2")
                       .arg(devices.size())
                       .arg(listed.join(QStringLiteral(", ")));
        *lineNumber = 0;
        return false;
    }
    const size_t chosen = index < 0 ? 0 : size_t(index);
    if (chosen >= devices.size()) {
        *problem = QStringLiteral("holds %1 device(s): there is no device %2 (they count from 0)")
                       .arg(devices.size())
                       .arg(index);
        *lineNumber = 0;
        return false;
    }
    Device& device = devices[chosen];
    // Has to come before the swap, which takes the steps out of the device.
    EvdevText::assignDeviceKinds(&device.steps, device.hasKind);
    parsed->steps.swap(device.steps);
    // Width and height fall back separately, and stay 0 when neither axis was described.
    parsed->axisWidth = device.width > 0 ? device.width : device.singleWidth;
    parsed->axisHeight = device.height > 0 ? device.height : device.singleHeight;
    return true;
}

} // namespace LibinputRecord
