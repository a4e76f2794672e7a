// Helpers for fault tests: records that must survive a fault, and a way to make the file system
// say no to a process that runs as root.
#ifndef TARVIK_FAULTFIXTURE_H
#define TARVIK_FAULTFIXTURE_H

#include "recordfixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QStringList>
#include <QtCore/QtEndian>

#include <sys/fsuid.h>

// A few record pairs laid down before the fault, with their bytes, to show afterwards that each is
// still whole.
class KeptRecords
{
public:
    KeptRecords(const QString& directory, int count)
        : m_directory(directory)
    {
        for (int i = 0; i < count; ++i) {
            const QString base = QStringLiteral("Kept %1").arg(i);
            const QString description = writeRecordPair(directory, base, {{1, 2, uint32_t(i), uint32_t(i) * 1000u, 0}},
                                                        5000u);
            m_written = m_written && !description.isEmpty();
            m_descriptions << description;
            for (const QString& path : {description, directory + base + QStringLiteral(".record")})
                m_files.insert(path, readFile(path));
        }
    }

    // False when a record could not be laid down; the test checks it before the fault.
    [[nodiscard]] bool written() const { return m_written; }
    QStringList descriptions() const { return m_descriptions; }

    // Empty when every file is there with the bytes it had; otherwise what differs.
    QString damage() const
    {
        QStringList damaged;
        for (auto it = m_files.begin(); it != m_files.end(); ++it) {
            if (!QFileInfo(it.key()).isFile() || readFile(it.key()) != it.value())
                damaged << it.key();
        }
        return damaged.join(QStringLiteral(", "));
    }

private:
    QString m_directory;
    QStringList m_descriptions;
    bool m_written = true;
    QMap<QString, QByteArray> m_files;
};

// While it lives, file access from this thread, and from threads it starts meanwhile, is checked
// as for the user "nobody": permission bits then hold even though the tests run as root (a new
// file-system uid drops the capabilities that override them). Threads copy the creator's
// credentials when they are created, so a worker started in this scope keeps them for its life.
class UnprivilegedFiles
{
public:
    UnprivilegedFiles()
    {
        setfsgid(65534);
        setfsuid(65534);
        m_active = setfsuid(uid_t(-1)) == 65534;
    }
    ~UnprivilegedFiles()
    {
        setfsuid(0);
        setfsgid(0);
    }
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
};

// A record that replays until stopped: one step every 10 ms in a 100 ms round.
[[nodiscard]] inline QString writeEndlessRecord(const QString& directory)
{
    QVector<FixtureStep> steps;
    for (int i = 0; i < 10; ++i)
        steps.push_back({1, 2, uint32_t(i), uint32_t(i) * 10000u, 0});
    return writeRecordPair(directory, QStringLiteral("Endless"), steps, 100000,
                           {{keyManualStops, true}, {keySecond, 0}});
}

// Empty when the description names stepPath and that step file holds a first step and then the
// values 0 to fed - 1, in order; otherwise what differs.
inline QString capturedStepsMismatch(const QString& description, const QString& stepPath, int fed)
{
    const QJsonObject object = QJsonDocument::fromJson(readFile(description)).object();
    if (object.value(keyFileName).toString() != stepPath)
        return QStringLiteral("fileName is \"%1\"").arg(object.value(keyFileName).toString());
    const QByteArray steps = readFile(stepPath);
    if (steps.size() != 16 * (fed + 1))
        return QStringLiteral("%1 bytes of steps").arg(steps.size());
    for (int i = 0; i < fed; ++i) {
        if (qFromLittleEndian<quint32>(steps.constData() + 16 * (i + 1) + 4) != quint32(i))
            return QStringLiteral("step %1 out of order").arg(i + 1);
    }
    return QString();
}

// Folder entries by name, to compare what a fault left behind.
inline QStringList folderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

#endif // TARVIK_FAULTFIXTURE_H
