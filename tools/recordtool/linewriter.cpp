#include "recordtool/linewriter.h"

#include <cstring>

namespace {
const int blockBytes = 1 << 16;
} // namespace

LineWriter::LineWriter(QIODevice* device)
    : m_device(device)
    , m_buffer(blockBytes + 256, '\0')
{
}

LineWriter::~LineWriter()
{
    flush();
}

void LineWriter::reserve(int bytes)
{
    if (m_used + bytes > m_buffer.size()) {
        flush();
        if (bytes > m_buffer.size())
            m_buffer.resize(bytes);
    }
}

LineWriter& LineWriter::text(const char* s)
{
    const int length = int(std::strlen(s));
    reserve(length);
    std::memcpy(m_buffer.data() + m_used, s, size_t(length));
    m_used += length;
    return *this;
}

LineWriter& LineWriter::text(const QString& s)
{
    return text(s.toUtf8().constData());
}

LineWriter& LineWriter::character(char c)
{
    reserve(1);
    m_buffer.data()[m_used++] = c;
    return *this;
}

LineWriter& LineWriter::number(qint64 n)
{
    char digits[24];
    int count = 0;
    quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    reserve(count + 1);
    char* out = m_buffer.data() + m_used;
    if (n < 0)
        *out++ = '-';
    while (count)
        *out++ = digits[--count];
    m_used = int(out - m_buffer.data());
    return *this;
}

LineWriter& LineWriter::hex4(quint32 n)
{
    static const char hexDigits[] = "0123456789abcdef";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = hexDigits[n & 0xf];
        n >>= 4;
    } while (n || count < 4);
    reserve(count);
    char* out = m_buffer.data() + m_used;
    while (count)
        *out++ = digits[--count];
    m_used = int(out - m_buffer.data());
    return *this;
}

LineWriter& LineWriter::seconds(quint64 microseconds)
{
    number(qint64(microseconds / 1000000));
    reserve(7);
    char* out = m_buffer.data() + m_used;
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
