/*
 * Writes a record's steps as evdev text and reads such text back into steps. writeHeader and
 * writeEvent append to a LineWriter; parse reads a device line by line, hands "#" lines to
 * readHeaderLine and "A:" lines to readAxisLine, and cuts "E:" lines into spans for the number
 * parsers. The results gather in one Parsed, beside a parallel list that tells which steps had
 * their kind written down. The missing kinds are filled in after the last line, because that needs
 * complete frames. Header and event comments are part of the format here: the reader takes time
 * zero and kinds from them.
 */
#include "recordtool/evdevtext.h"

#include "TarvikRecordPlugin_global.h"
#include "recordtool/inputnames.h"

#include <linux/input-event-codes.h>

#include <cstring>
#include <limits>

namespace EvdevText {

namespace {

// A piece of a line, not copied: an import of a million lines allocates nothing per line.
struct Span {
    // Half-open range into someone else's buffer: end is one past the last character, and the text
    // there need not be zero-terminated. A Span must not be used after its buffer is refilled or
    // freed.
    const char* begin;
    const char* end;

    int size() const { return int(end - begin); }
    // This does copy, and is used here only to quote a bad piece in an error message.
    QString text() const { return QString::fromUtf8(begin, size()); }
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A span of nothing but blanks comes back empty, with begin equal to end, so callers must check
// size() before they look at the first character.
Span trimmed(Span span)
{
    while (span.begin < span.end && isBlank(*span.begin))
        ++span.begin;
    while (span.end > span.begin && isBlank(span.end[-1]))
        --span.end;
    return span;
}

// Splits span at blanks into at most max pieces; returns how many there are, max + 1 when more.
int split(Span span, Span* pieces, int max)
{
    int count = 0;
    const char* p = span.begin;
    while (true) {
        while (p < span.end && isBlank(*p))
            ++p;
        if (p == span.end)
            return count;
        // Tested only once a further piece has been found, so trailing blanks after the last
        // allowed piece do no harm, and pieces is never written past max entries.
        if (count == max)
            return max + 1;
        const char* start = p;
        while (p < span.end && !isBlank(*p))
            ++p;
        pieces[count++] = Span{start, p};
    }
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Seconds with up to six decimals, as microseconds; false for anything else.
bool parseSeconds(Span text, qint64* microseconds)
{
    // The lengths are checked before any digit is taken: twelve digits and six decimals fit in
    // 64 bits, a longer run of digits would overflow them.
    const char* wholeEnd = text.begin;
    while (wholeEnd < text.end && isDigit(*wholeEnd))
        ++wholeEnd;
    const int digits = int(wholeEnd - text.begin);
    // Needs a digit before the point, so ".5" is refused; leading zeros count towards the twelve.
    if (digits == 0 || digits > 12)
        return false;
    const char* fractionBegin = wholeEnd;
    const char* fractionEnd = wholeEnd;
    if (wholeEnd < text.end && *wholeEnd == '.') {
        fractionBegin = wholeEnd + 1;
        fractionEnd = fractionBegin;
        while (fractionEnd < text.end && isDigit(*fractionEnd))
            ++fractionEnd;
        if (fractionEnd == fractionBegin || fractionEnd - fractionBegin > 6)
            return false;
    }
    // Anything left over, such as a sign, a unit or a second point, makes the whole text invalid.
    if (fractionEnd != text.end)
        return false;
    qint64 whole = 0;
    for (const char* p = text.begin; p < wholeEnd; ++p)
        whole = whole * 10 + (*p - '0');
    qint64 fraction = 0;
    int decimals = 0;
    for (const char* p = fractionBegin; p < fractionEnd; ++p, ++decimals)
        fraction = fraction * 10 + (*p - '0');
    // Pads the decimals to six places so that they count microseconds: "1.5" gives fraction 5 with
    // one decimal, five rounds make it 500000, and the result is 1500000.
    for (; decimals < 6; ++decimals)
        fraction *= 10;
    *microseconds = whole * 1000000 + fraction;
    return true;
}

bool parseHex16(Span text, quint16* number)
{
    // The prefix is dropped only when something follows it. A bare "0x" keeps its x, which then
    // fails as a digit.
    if (text.size() > 2 && text.begin[0] == '0' && (text.begin[1] == 'x' || text.begin[1] == 'X'))
        text.begin += 2;
    if (text.size() == 0)
        return false;
    quint32 parsed = 0;
    for (const char* p = text.begin; p < text.end; ++p) {
        const char c = *p;
        const int digit = isDigit(c) ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
        if (digit < 0)
            return false;
        parsed = parsed * 16 + quint32(digit);
        // Checked after each digit, so parsed cannot overflow however long the text is, while any
        // number of leading zeros is accepted.
        if (parsed > 0xffff)
            return false;
    }
    *number = quint16(parsed);
    return true;
}

// A signed or unsigned 32-bit value, kept as its bit pattern.
bool parseValue(Span text, quint32* value)
{
    const char* p = text.begin;
    const bool negative = p < text.end && *p == '-';
    if (p < text.end && (*p == '-' || *p == '+'))
        ++p;
    if (p == text.end)
        return false;
    qint64 magnitude = 0;
    for (; p < text.end; ++p) {
        if (!isDigit(*p))
            return false;
        magnitude = magnitude * 10 + (*p - '0');
        // Stops at the first digit that goes past 4294967295, long before 64 bits could overflow.
        // This is also the upper limit of the result; the lower one is checked once the sign is
        // applied.
        if (magnitude > qint64(std::numeric_limits<quint32>::max()))
            return false;
    }
    const qint64 parsed = negative ? -magnitude : magnitude;
    // Both spellings of a bit pattern are accepted: "-1" and "4294967295" each give 0xffffffff.
    // Below -2147483648 there is no 32-bit pattern left.
    if (parsed < std::numeric_limits<qint32>::min())
        return false;
    *value = quint32(parsed);
    return true;
}

// "kind N" at the end of the comment of an event line.
bool explicitKind(Span comment, quint32* kind)
{
    static const char word[] = "kind ";
    const int length = int(sizeof(word)) - 1;
    // Searches from the end, so the last "kind " counts. Everything after it must be the number:
    // "kind 1 x" gives false, and no earlier match is tried. A comment shorter than the word skips
    // the loop.
    for (int at = comment.size() - length; at >= 0; --at) {
        if (std::memcmp(comment.begin + at, word, size_t(length)) == 0)
            return parseValue(trimmed(Span{comment.begin + at + length, comment.end}), kind);
    }
    return false;
}

// The span borrows the array's memory. With a temporary, as in readHeaderLine, it is valid only
// until the end of that full expression.
Span spanOf(const QByteArray& bytes)
{
    return Span{bytes.constData(), bytes.constData() + bytes.size()};
}

// Event lines are short; a line longer than this is read in pieces and is no event line.
const int longestLine = 4096;

void readHeaderLine(const QByteArray& line, Parsed* parsed, bool* hasStart, qint64* startUs)
{
    const QByteArray comment = line.mid(1).trimmed();
    // Splits at the first colon, so a value may contain more of them. Comments without a colon or
    // with an unknown key are ignored.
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
        // "720x1280" gives 720 and 1280; a part that is no number becomes 0.
        parsed->width = parts[0].toInt();
        parsed->height = parts[1].toInt();
    } else if (key == "instance") {
        parsed->instance = value.toInt();
    } else if (key == "duration" && parseSeconds(spanOf(value.toLatin1()), &us)
               && us <= qint64(std::numeric_limits<quint32>::max())) {
        // Reached only for a duration that fits the 32-bit field, at most 4294967295 microseconds.
        // Any other one is ignored like an unknown key, and hasDuration stays false.
        parsed->hasDuration = true;
        parsed->durationUs = quint32(us);
    } else if (key == "start" && parseSeconds(spanOf(value.toLatin1()), &us)) {
        *hasStart = true;
        *startUs = us;
        // Leaves without setting hasHeader: a start time only places time zero and says nothing
        // about the record itself.
        return;
    } else {
        return;
    }
    parsed->hasHeader = true;
}

// Frames of keyboard keys belong to the keyboard (kind 1), all others to the touch screen (0).
void assignKinds(std::vector<Step>* steps, const std::vector<bool>& hasKind)
{
    // hasKind must have an entry for each step. Each frame is walked twice, because a scan code
    // that comes before its key can be judged only when the whole frame is known. Steps after the
    // last SYN_REPORT form a frame of their own.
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
            // Even in a keyboard frame, only its keys, scan codes and reports get kind 1. With
            // EV_MSC, KEY_A, an EV_ABS event and SYN_REPORT in one frame, the kinds are 1, 1, 0,
            // 1.
            const bool keyboardEvent = s.type == EV_KEY ? InputNames::isKeyboardKey(s.code)
                                                        : (s.type == EV_SYN || s.type == EV_MSC);
            if (!hasKind[j])
                s.eventType = keyboard && keyboardEvent ? 1 : 0;
        }
        frameStart = i + 1;
    }
}

// One of the numbers of an axis line, in decimal, within 32 bits.
bool parseDecimal(Span text, qint32* number)
{
    quint32 bits = 0;
    // parseValue also takes unsigned values up to 4294967295. Without the last test, 4294967295
    // would turn into -1 in the cast; a leading minus marks the patterns that are meant to be
    // negative.
    if (!parseValue(text, &bits) || (text.size() > 0 && *text.begin != '-' && bits > 0x7fffffffu))
        return false;
    *number = qint32(bits);
    return true;
}

} // namespace

void assignDeviceKinds(std::vector<Step>* steps, const std::vector<bool>& hasKind)
{
    assignKinds(steps, hasKind);
}

void readAxisLine(const QByteArray& text, Parsed* parsed)
{
    const Span line = trimmed(spanOf(text));
    if (line.size() < 2 || std::memcmp(line.begin, "A:", 2) != 0)
        return;
    Span parts[6];
    // Only the code, minimum and maximum are used. With more than six pieces split returns 7, and
    // the first three are still filled in.
    if (split(Span{line.begin + 2, line.end}, parts, 6) < 3)
        return;
    quint16 code = 0;
    qint32 minimum = 0;
    qint32 maximum = 0;
    // The largest 32-bit maximum is refused because adding 1 to it below would overflow. "35 0
    // 719" passes and gives a width of 720. The minimum has to be a valid number but does not
    // affect the size.
    if (!parseHex16(parts[0], &code) || !parseDecimal(parts[1], &minimum) || !parseDecimal(parts[2], &maximum)
        || maximum < 0 || maximum == std::numeric_limits<qint32>::max())
        return;
    const int size = maximum + 1;
    switch (code) {
    // Overwrites a width taken from ABS_X, while ABS_X fills in only a width that is still 0, so
    // the order of the lines does not matter.
    case ABS_MT_POSITION_X:
        parsed->axisWidth = size;
        break;
    case ABS_MT_POSITION_Y:
        parsed->axisHeight = size;
        break;
    // A device without multi-touch axes tells its size by the single-touch ones.
    case ABS_X:
        if (parsed->axisWidth == 0)
            parsed->axisWidth = size;
        break;
    case ABS_Y:
        if (parsed->axisHeight == 0)
            parsed->axisHeight = size;
        break;
    default:
        break;
    }
}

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
    // Keeps the pause before the first event. Without this line, parse would count from the first
    // event, and one at 0.250000 would move to 0. It is written without a description too, and
    // must come before the events.
    line.text("# start: 0.000000\n");
}

void writeEvent(LineWriter& line, const Step& step)
{
    // stepId holds the step's time in microseconds from the start of the record, the same value
    // parse stores there.
    line.text("E: ").seconds(step.stepId).character(' ').hex4(step.type).character(' ').hex4(step.code).character(' ');
    // Written as signed: 0xffffffff appears as -1, which parseValue turns back into the same bits.
    line.number(qint32(step.value)).text("\t# ");
    line.nameOr(InputNames::typeName(step.type), step.type).text(" / ");
    line.nameOr(InputNames::codeName(step.type, step.code), step.code);
    // The kind must stay last on the line, since explicitKind reads everything after the word as
    // its number.
    line.text(" / kind ").number(qint32(step.eventType)).character('\n');
}

// On false, parsed holds the steps read so far, with their missing kinds not yet assigned.
bool parse(QIODevice* device, Parsed* parsed, qint64* lineNumber, QString* problem)
{
    *parsed = Parsed();
    std::vector<bool> hasKind;
    bool hasStart = false;
    qint64 startUs = 0;
    qint64 origin = 0;
    qint64 previous = 0;
    *lineNumber = 0;
    // Room for 4096 characters, the line break and the zero byte that readLine appends.
    QByteArray buffer(longestLine + 2, '\0');
    while (!device->atEnd()) {
        const qint64 got = device->readLine(buffer.data(), buffer.size());
        if (got < 0)
            break;
        ++*lineNumber;
        const Span line = trimmed(Span{buffer.constData(), buffer.constData() + got});
        // readLine returns at most 4097 bytes here, so a full buffer without a line break means
        // that the line has more than 4096 characters.
        if (got == buffer.size() - 1 && buffer[int(got) - 1] != '\n') {
            // Longer than any event line: a comment or some other text, skipped to its end.
            if (line.size() >= 2 && std::memcmp(line.begin, "E:", 2) == 0) {
                *problem = QStringLiteral("an event line longer than %1 characters").arg(longestLine);
                return false;
            }
            // Eats the rest of the line, so that its tail is not taken for a new line and the line
            // number stays right.
            char c = 0;
            while (device->getChar(&c) && c != '\n') {
            }
            continue;
        }
        if (line.size() > 0 && *line.begin == '#') {
            readHeaderLine(QByteArray(line.begin, line.size()), parsed, &hasStart, &startUs);
            continue;
        }
        if (line.size() >= 2 && std::memcmp(line.begin, "A:", 2) == 0) {
            readAxisLine(QByteArray(line.begin, line.size()), parsed);
            continue;
        }
        if (line.size() < 2 || std::memcmp(line.begin, "E:", 2) != 0)
            continue;
        // Cut off before splitting, so the words of the comment do not count among the four
        // pieces.
        const char* hash = static_cast<const char*>(std::memchr(line.begin, '#', size_t(line.size())));
        Span parts[4];
        if (split(Span{line.begin + 2, hash ? hash : line.end}, parts, 4) != 4) {
            *problem = QStringLiteral("an event line needs a time, a type, a code and a value");
            return false;
        }
        Step step{};
        qint64 time = 0;
        if (!parseSeconds(parts[0], &time)) {
            *problem = QStringLiteral("\"%1\" is no time in seconds").arg(parts[0].text());
            return false;
        }
        if (!parseHex16(parts[1], &step.type) || !parseHex16(parts[2], &step.code)) {
            *problem = QStringLiteral("type and code must be hex numbers up to ffff");
            return false;
        }
        if (!parseValue(parts[3], &step.value)) {
            *problem = QStringLiteral("\"%1\" is no 32-bit value").arg(parts[3].text());
            return false;
        }
        quint32 kind = 0;
        const bool kindGiven = hash && explicitKind(Span{hash + 1, line.end}, &kind);
        step.eventType = kind;
        if (parsed->steps.empty()) {
            // Fixed at the first event, so a "# start:" line further down has no effect. Without
            // one, events at 1700.5 and 1700.75 become 0 and 250000. Equal times are allowed, as
            // the events of a frame often share one.
            origin = hasStart ? startUs : time;
        } else if (time < previous) {
            *problem = QStringLiteral("the time %1 goes back").arg(parts[0].text());
            return false;
        }
        previous = time;
        const qint64 relative = time - origin;
        // A negative time can arise only if "# start:" lies after the first event.
        if (relative < 0 || relative > qint64(std::numeric_limits<quint32>::max())) {
            *problem = QStringLiteral("the time %1 lies %2 what a record can hold (0 to 4294.967295 s from the start)")
                           .arg(parts[0].text(), relative < 0 ? QStringLiteral("before") : QStringLiteral("beyond"));
            return false;
        }
        step.stepId = quint32(relative);
        // Pushed together with the step, so that both lists keep the same length and order for
        // assignKinds.
        hasKind.push_back(kindGiven);
        parsed->steps.push_back(step);
    }
    assignKinds(&parsed->steps, hasKind);
    return true;
}

} // namespace EvdevText
