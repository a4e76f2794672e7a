#include "recordtool/evdevtext.h"

#include "TarvikRecordPlugin_global.h"
#include "recordtool/inputnames.h"

#include <linux/input-event-codes.h>

#include <limits>

namespace EvdevText {

namespace {

const QByteArray eventPrefix = QByteArrayLiteral("E:");

// Seconds with up to six decimals, as microseconds; false for anything else.
bool parseSeconds(const QByteArray& text, qint64* microseconds)
{
    const int dot = text.indexOf('.');
    const QByteArray whole = dot < 0 ? text : text.left(dot);
    const QByteArray fraction = dot < 0 ? QByteArray() : text.mid(dot + 1);
    if (whole.isEmpty() || whole.size() > 12 || fraction.size() > 6 || (dot >= 0 && fraction.isEmpty()))
        return false;
    qint64 us = 0;
    for (char c : whole) {
        if (c < '0' || c > '9')
            return false;
        us = us * 10 + (c - '0');
    }
    qint64 part = 0;
    for (int i = 0; i < 6; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9')
            return false;
        part = part * 10 + (c - '0');
    }
    *microseconds = us * 1000000 + part;
    return true;
}

bool parseHex16(const QByteArray& text, quint16* number)
{
    bool ok = false;
    const uint parsed = text.toUInt(&ok, 16);
    if (!ok || parsed > 0xffff || text.startsWith('+') || text.startsWith('-'))
        return false;
    *number = quint16(parsed);
    return true;
}

// A signed or unsigned 32-bit value, kept as its bit pattern.
bool parseValue(const QByteArray& text, quint32* value)
{
    bool ok = false;
    const qlonglong parsed = text.toLongLong(&ok, 10);
    if (!ok || parsed < std::numeric_limits<qint32>::min() || parsed > qlonglong(std::numeric_limits<quint32>::max()))
        return false;
    *value = quint32(qint64(parsed));
    return true;
}

// "kind N" at the end of the comment of an event line.
bool explicitKind(const QByteArray& comment, quint32* kind)
{
    const int at = comment.lastIndexOf("kind ");
    if (at < 0)
        return false;
    return parseValue(comment.mid(at + 5).trimmed(), kind);
}

void readHeaderLine(const QByteArray& line, Parsed* parsed, bool* hasStart, qint64* startUs)
{
    const QByteArray comment = line.mid(1).trimmed();
    const int colon = comment.indexOf(':');
    if (colon < 0)
        return;
    const QByteArray key = comment.left(colon).trimmed();
    const QString value = QString::fromUtf8(comment.mid(colon + 1).trimmed());
    qint64 us = 0;
    if (key == "name") {
        parsed->name = value;
    } else if (key == "package") {
        parsed->package = value;
    } else if (key == "size") {
        const QStringList parts = value.split(QLatin1Char('x'));
        if (parts.size() != 2)
            return;
        parsed->width = parts[0].toInt();
        parsed->height = parts[1].toInt();
    } else if (key == "instance") {
        parsed->instance = value.toInt();
    } else if (key == "duration" && parseSeconds(value.toLatin1(), &us)
               && us <= qint64(std::numeric_limits<quint32>::max())) {
        parsed->hasDuration = true;
        parsed->durationUs = quint32(us);
    } else if (key == "start" && parseSeconds(value.toLatin1(), &us)) {
        *hasStart = true;
        *startUs = us;
        return;
    } else {
        return;
    }
    parsed->hasHeader = true;
}

// Frames of keyboard keys belong to the keyboard (kind 1), all others to the touch screen (0).
void assignDeviceKinds(std::vector<Step>* steps, const std::vector<bool>& hasKind)
{
    size_t frameStart = 0;
    for (size_t i = 0; i < steps->size(); ++i) {
        const Step& step = (*steps)[i];
        const bool frameEnds = (step.type == EV_SYN && step.code == SYN_REPORT) || i + 1 == steps->size();
        if (!frameEnds)
            continue;
        bool keyboard = false;
        for (size_t j = frameStart; j <= i; ++j) {
            const Step& s = (*steps)[j];
            keyboard = keyboard || (s.type == EV_KEY && InputNames::isKeyboardKey(s.code));
        }
        for (size_t j = frameStart; j <= i; ++j) {
            Step& s = (*steps)[j];
            const bool keyboardEvent = s.type == EV_KEY ? InputNames::isKeyboardKey(s.code)
                                                        : (s.type == EV_SYN || s.type == EV_MSC);
            if (!hasKind[j])
                s.eventType = keyboard && keyboardEvent ? 1 : 0;
        }
        frameStart = i + 1;
    }
}

} // namespace

void writeHeader(LineWriter& line, const RecordSource& source)
{
    line.text("# tarvik-record export of ")
        .text(source.hasDescription() ? source.descriptionPath : source.stepFilePath)
        .character('\n');
    line.text("# E: <seconds> <type> <code> <value>, type and code in hex; times from the start of the record\n");
    if (source.hasDescription()) {
        const QJsonObject& d = source.description;
        line.text("# name: ").text(d.value(keyName).toString()).character('\n');
        line.text("# package: ").text(d.value(keyPackageName).toString()).character('\n');
        line.text("# size: ")
            .number(d.value(keyWidth).toInt())
            .character('x')
            .number(d.value(keyHeight).toInt())
            .character('\n');
        line.text("# instance: ").number(d.value(keyTarvikId).toInt()).character('\n');
        line.text("# duration: ").seconds(source.durationUs()).character('\n');
    }
    line.text("# start: 0.000000\n");
}

void writeEvent(LineWriter& line, const Step& step)
{
    line.text("E: ").seconds(step.stepId).character(' ').hex4(step.type).character(' ').hex4(step.code).character(' ');
    line.number(qint32(step.value)).text("\t# ");
    line.nameOr(InputNames::typeName(step.type), step.type).text(" / ");
    line.nameOr(InputNames::codeName(step.type, step.code), step.code);
    line.text(" / kind ").number(qint32(step.eventType)).character('\n');
}

bool parse(QIODevice* device, Parsed* parsed, qint64* lineNumber, QString* problem)
{
    *parsed = Parsed();
    std::vector<bool> hasKind;
    bool hasStart = false;
    qint64 startUs = 0;
    qint64 origin = 0;
    qint64 previous = 0;
    *lineNumber = 0;
    while (!device->atEnd()) {
        const QByteArray line = device->readLine().trimmed();
        ++*lineNumber;
        if (line.startsWith('#')) {
            readHeaderLine(line, parsed, &hasStart, &startUs);
            continue;
        }
        if (!line.startsWith(eventPrefix))
            continue;
        const int hash = line.indexOf('#');
        const QByteArray fields = (hash < 0 ? line : line.left(hash)).mid(eventPrefix.size()).simplified();
        const QList<QByteArray> parts = fields.split(' ');
        Step step{};
        qint64 time = 0;
        if (parts.size() != 4) {
            *problem = QStringLiteral("an event line needs a time, a type, a code and a value");
            return false;
        }
        if (!parseSeconds(parts[0], &time)) {
            *problem = QStringLiteral("\"%1\" is no time in seconds").arg(QString::fromUtf8(parts[0]));
            return false;
        }
        if (!parseHex16(parts[1], &step.type) || !parseHex16(parts[2], &step.code)) {
            *problem = QStringLiteral("type and code must be hex numbers up to ffff");
            return false;
        }
        if (!parseValue(parts[3], &step.value)) {
            *problem = QStringLiteral("\"%1\" is no 32-bit value").arg(QString::fromUtf8(parts[3]));
            return false;
        }
        quint32 kind = 0;
        const bool kindGiven = hash >= 0 && explicitKind(line.mid(hash + 1), &kind);
        step.eventType = kind;
        if (parsed->steps.empty()) {
            origin = hasStart ? startUs : time;
        } else if (time < previous) {
            *problem = QStringLiteral("the time %1 goes back").arg(QString::fromUtf8(parts[0]));
            return false;
        }
        previous = time;
        const qint64 relative = time - origin;
        if (relative < 0 || relative > qint64(std::numeric_limits<quint32>::max())) {
            *problem = QStringLiteral("the time %1 lies %2 what a record can hold (0 to 4294.967295 s from the start)")
                           .arg(QString::fromUtf8(parts[0]),
                                relative < 0 ? QStringLiteral("before") : QStringLiteral("beyond"));
            return false;
        }
        step.stepId = quint32(relative);
        hasKind.push_back(kindGiven);
        parsed->steps.push_back(step);
    }
    assignDeviceKinds(&parsed->steps, hasKind);
    return true;
}

} // namespace EvdevText
