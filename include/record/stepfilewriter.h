// The step file of a running capture, written as it goes: whole 16-byte steps appended straight
// to the kernel (a killed host keeps them), synced to disk now and then, never a torn step left
// at the end of the file.
#ifndef TARVIK_STEPFILEWRITER_H
#define TARVIK_STEPFILEWRITER_H

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <chrono>
#include <cstddef>

class StepFileWriter
{
public:
    enum class Created {
        Yes,
        Taken,
        Failed
    };

    StepFileWriter() = default;
    ~StepFileWriter();
    StepFileWriter(const StepFileWriter&) = delete;
    StepFileWriter& operator=(const StepFileWriter&) = delete;

    // Creates the file; never opens one that exists (Taken), nor follows a link.
    Created create(const QString& path);
    bool isOpen() const { return m_fd >= 0; }

    // Appends records, whole records of recordSize bytes each. False when the file cannot take
    // them all (a full disk, a size limit): whatever whole records reached it stay, a torn one is
    // cut off, and the writer takes nothing more.
    bool append(const QByteArray& records, int recordSize);
    // Syncs to disk when something was written since the last sync that is interval or more ago.
    void syncIfDue(std::chrono::milliseconds interval);
    void sync();

    qint64 size() const { return m_size; }
    // True while path still names the file being written (the directory was not removed or
    // replaced under the capture).
    bool isStillAt(const QString& path) const;
    // Writes what this file holds to a new file at path (create-only), synced.
    bool copyTo(const QString& path) const;
    void close();

private:
    int m_fd = -1;
    qint64 m_size = 0;
    bool m_failed = false;
    bool m_dirty = false;
    std::chrono::steady_clock::time_point m_lastSync;
};

#endif // TARVIK_STEPFILEWRITER_H
