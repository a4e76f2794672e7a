/*
 * Formats text and numbers into one buffer and hands it to the device when the next piece does not
 * fit, on flush() and on destruction. Each writer takes a pointer from room(), fills it and then
 * advances m_used. Once a write fails, later output is dropped and flush() keeps returning false.
 */
#include "recordtool/linewriter.h"

namespace {
const int blockBytes = 1 << 16;
} // namespace

LineWriter::LineWriter(QIODevice* device)
    : m_device(device)
    , m_buffer(blockBytes, '\0')
{
}

LineWriter::~LineWriter()
{
    flush();
}

void LineWriter::makeRoom(int bytes)
{
    // Empties the buffer first, so growing it is needed only for a single piece larger than the
    // whole block.
    flush();
    if (bytes > m_buffer.size())
        m_buffer.resize(bytes);
}

LineWriter& LineWriter::text(const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    return bytes(utf8.constData(), utf8.size());
}

LineWriter& LineWriter::number(qint64 n)
{
    char digits[24];
    int count = 0;
    // Subtracting as unsigned also works for the smallest qint64, whose positive value does not
    // fit in qint64.
    quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    char* out = room(count + 1);
    char* start = out;
    if (n < 0)
        *out++ = '-';
    while (count)
        *out++ = digits[--count];
    m_used += int(out - start);
    return *this;
}

LineWriter& LineWriter::hex4(quint32 n)
{
    static const char hexDigits[] = "0123456789abcdef";
    char digits[8];
    int count = 0;
    do {
        // Lowest digit first: 0x35 is stored as 5, 3, 0, 0 and copied out backwards.
        digits[count++] = hexDigits[n & 0xf];
        n >>= 4;
    } while (n || count < 4);
    char* out = room(count);
    m_used += count;
    while (count)
        *out++ = digits[--count];
    return *this;
}

LineWriter& LineWriter::seconds(quint64 microseconds)
{
    number(qint64(microseconds / 1000000));
    char* out = room(7);
    *out++ = '.';
    quint64 fraction = microseconds % 1000000;
    for (int i = 5; i >= 0; --i) {
        out[i] = char('0' + fraction % 10);
        fraction /= 10;
    }
    m_used += 7;
    return *this;
}

bool LineWriter::flush()
{
    if (m_used > 0 && !m_failed)
        m_failed = m_device->write(m_buffer.constData(), m_used) != m_used;
    m_used = 0;
    return !m_failed;
}

QString secondsText(quint64 microseconds)
{
    return QStringLiteral("%1.%2").arg(microseconds / 1000000).arg(microseconds % 1000000, 6, 10, QLatin1Char('0'));
}
