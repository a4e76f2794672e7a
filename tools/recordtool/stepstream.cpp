#include "recordtool/stepstream.h"

#include <QtCore/QFileInfo>

#include <cstring>

namespace {
// 4096 steps, 64 KiB: large enough that a read costs nothing per step, small enough for any cache.
const int blockBytes = 4096 * int(sizeof(StepStream::Step));
} // namespace

bool StepStream::open(const QString& path, QString* problem)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *problem = QStringLiteral("no such file");
        return false;
    }
    // A FIFO or a device would block the reader or never end.
    if (!info.isFile()) {
        *problem = QStringLiteral("not a regular file");
        return false;
    }
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        *problem = QStringLiteral("cannot be opened: %1").arg(m_file.errorString());
        return false;
    }
    m_fileSize = m_file.size();
    m_buffer.resize(blockBytes);
    return true;
}

const std::vector<StepStream::Step>& StepStream::next()
{
    m_block.clear();
    // A read may end inside a step: its first bytes wait in front of the buffer for the rest.
    while (m_block.empty() && m_file.isOpen()) {
        const qint64 got = m_file.read(m_buffer.data() + m_carried, blockBytes - m_carried);
        if (got < 0)
            m_failed = true;
        if (got <= 0) {
            m_trailing = m_carried;
            m_file.close();
            break;
        }
        const int available = m_carried + int(got);
        const int whole = available - available % int(sizeof(Step));
        StepFile::decode(QByteArray::fromRawData(m_buffer.constData(), whole), &m_block);
        m_carried = available - whole;
        if (m_carried > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + whole, size_t(m_carried));
    }
    m_stepsRead += qint64(m_block.size());
    return m_block;
}
