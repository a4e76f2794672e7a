// Fast text output for a line per step: numbers formatted by hand into a block that goes to the
// device in large writes, so a million lines cost a fraction of a second.
#ifndef TARVIK_TOOL_LINEWRITER_H
#define TARVIK_TOOL_LINEWRITER_H

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>
#include <QtCore/QString>

class LineWriter
{
public:
    explicit LineWriter(QIODevice* device);
    ~LineWriter();

    LineWriter& text(const char* s);
    LineWriter& text(const QString& s);
    LineWriter& character(char c);
    LineWriter& number(qint64 n);
    // Four or more lower-case hex digits, zero-padded: 0035.
    LineWriter& hex4(quint32 n);
    // Seconds with six decimals: 1500000 µs is 1.500000.
    LineWriter& seconds(quint64 microseconds);

    // Hands what is buffered to the device; false when the device refused part of it, then and
    // for every later write.
    bool flush();
    bool failed() const { return m_failed; }

private:
    void reserve(int bytes);

    QIODevice* m_device;
    QByteArray m_buffer;
    int m_used = 0;
    bool m_failed = false;
};

// Seconds with six decimals, for messages.
QString secondsText(quint64 microseconds);

#endif // TARVIK_TOOL_LINEWRITER_H
