// Fast text output for a line per step: numbers formatted by hand into a block that goes to the
// device in large writes, so a million lines cost a fraction of a second. The small calls are
// inline: an export makes about twenty of them per step.
#ifndef TARVIK_TOOL_LINEWRITER_H
#define TARVIK_TOOL_LINEWRITER_H

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QString>

#include <cstring>

class LineWriter
{
public:
    explicit LineWriter(QIODevice* device);
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // Inline, so that the length of a literal is known when compiling.
    LineWriter& text(const char* s) { return bytes(s, int(std::strlen(s))); }
    LineWriter& text(const QString& s);
    LineWriter& bytes(const char* s, int length)
    {
        std::memcpy(room(length), s, size_t(length));
        m_used += length;
        return *this;
    }
    LineWriter& character(char c)
    {
        *room(1) = c;
        ++m_used;
        return *this;
    }
    LineWriter& number(qint64 n);
    // The name, or the number when there is no name (null).
    LineWriter& nameOr(const char* name, qint64 n) { return name ? text(name) : number(n); }
    // Four or more lower-case hex digits, zero-padded: 0035.
    LineWriter& hex4(quint32 n);
    // Seconds with six decimals: 1500000 µs is 1.500000.
    LineWriter& seconds(quint64 microseconds);

    // Hands what is buffered to the device; false when the device refused part of it, then and
    // for every later write.
    bool flush();
    bool failed() const { return m_failed; }

private:
    char* room(int bytes)
    {
        if (m_used + bytes > m_buffer.size())
            makeRoom(bytes);
        return m_buffer.data() + m_used;
    }
    void makeRoom(int bytes);

    QIODevice* m_device;
    QByteArray m_buffer;
    int m_used = 0;
    bool m_failed = false;
};

// Seconds with six decimals, for messages.
QString secondsText(quint64 microseconds);

#endif // TARVIK_TOOL_LINEWRITER_H
