// What a running capture keeps beside its step file so that a host killed meanwhile loses no more
// than the last moments: a hidden file (the list, import and the free-name search never see it)
// holding what the description will need, locked for as long as the capture runs. The kernel
// drops the lock when the process dies, which is how a scan tells an interrupted capture from one
// still running, in this process or another.
#ifndef TARVIK_CAPTURESIDECAR_H
#define TARVIK_CAPTURESIDECAR_H

#include <QtCore/QJsonObject>
#include <QtCore/QString>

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

    // Creates, locks and writes the sidecar of stepFilePath (synced). False when it cannot: the
    // capture then runs without one.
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
