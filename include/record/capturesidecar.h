// What a running capture keeps beside its step file so that a host killed meanwhile loses no more
// than the last moments: a hidden file (the list, import and the free-name search never see it)
// holding what the description will need, locked for as long as the capture runs. The kernel
// drops the lock when the process dies, which is how a scan tells an interrupted capture from one
// still running, in this process or another.
#ifndef TARVIK_CAPTURESIDECAR_H
#define TARVIK_CAPTURESIDECAR_H

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <functional>

class CaptureSidecar
{
public:
    CaptureSidecar() = default;
    ~CaptureSidecar();
    CaptureSidecar(const CaptureSidecar&) = delete;
    CaptureSidecar& operator=(const CaptureSidecar&) = delete;

    // ".<base name>.capture" beside "<base name>.record", and back; empty when the name is none.
    static QString pathFor(const QString& stepFilePath);
    static QString stepFileFor(const QString& sidecarPath);
    // ".<base name>.capture.XXXXXX": a sidecar still being made, or left by a host killed while it
    // made one.
    static bool isTemporaryName(const QString& fileName);

    // Called with the temporary path after it is made and before it is locked, on the capturing
    // thread: lets a test hold a capture at its most fragile point.
    static void setCreationSeamForTesting(std::function<void(const QString&)> seam);

    // Creates, locks and writes the sidecar of stepFilePath (synced), under a temporary hidden
    // name (the sidecar name with ".XXXXXX" after it), and only then gives it its name: a sidecar
    // is never seen unlocked while its capture lives. False when it cannot, or when the name is
    // taken: the capture then runs without one.
    bool create(const QString& stepFilePath, const QJsonObject& facts);
    bool isActive() const { return m_fd >= 0; }
    // The capture ended and its description is written: the sidecar goes, then the lock.
    void remove();
    // The capture ended without a description: the sidecar stays for the next scan to recover.
    void release();

private:
    int m_fd = -1;
    QString m_path;
};

#endif // TARVIK_CAPTURESIDECAR_H
