// Writes record file pairs for tests: a step file of given steps and a description naming it.
#ifndef TARVIK_RECORDFIXTURE_H
#define TARVIK_RECORDFIXTURE_H

#include "TarvikRecordPlugin_global.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QVector>
#include <QtCore/QtEndian>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct FixtureStep {
    uint16_t type;
    uint16_t code;
    uint32_t value;
    uint32_t stepId;
    uint32_t eventType;
};

inline QByteArray encodeSteps(const QVector<FixtureStep>& steps)
{
    QByteArray bytes(steps.size() * 16, '\0');
    char* out = bytes.data();
    for (const FixtureStep& s : steps) {
        qToLittleEndian<quint16>(s.type, out);
        qToLittleEndian<quint16>(s.code, out + 2);
        qToLittleEndian<quint32>(s.value, out + 4);
        qToLittleEndian<quint32>(s.stepId, out + 8);
        qToLittleEndian<quint32>(s.eventType, out + 12);
        out += 16;
    }
    return bytes;
}

// A description as a capture writes it, for a step file at stepPath; extra keys override.
inline QJsonObject captureDescription(const QString& stepPath, uint32_t durationUs, const QJsonObject& extra = {})
{
    QJsonObject o;
    o.insert(keyFileName, stepPath);
    o.insert(keyDataTime, QStringLiteral("2026-12-22 10:00:00"));
    o.insert(keyWidth, 720);
    o.insert(keyHeight, 1280);
    o.insert(keyName, QStringLiteral("Notes"));
    o.insert(keyPackageName, QStringLiteral("com.example.notes"));
    o.insert(keyTarvikId, 3);
    o.insert(keyDuration, int(durationUs));
    o.insert(keyRepeatTimes, 1);
    o.insert(keyManualStops, false);
    o.insert(keyHours, 0);
    o.insert(keyMinute, 0);
    o.insert(keySecond, 1);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a folder with its contents, hidden ones included, to show what an operation changed.
inline QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                     | QDir::System);
    for (const QString& name : names)
        entries.insert(name, readFile(folder + name));
    return entries;
}

[[nodiscard]] inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Writes <dir><base>.record and <dir><base>.config; returns the description path, or an empty
// string when either could not be written, which the caller checks before it goes on.
[[nodiscard]] inline QString writeRecordPair(const QString& dir, const QString& base, const QVector<FixtureStep>& steps,
                                             uint32_t durationUs, const QJsonObject& extra = {})
{
    const QString stepPath = dir + base + QStringLiteral(".record");
    const QString configPath = dir + base + QStringLiteral(".config");
    const bool written = writeBytes(stepPath, encodeSteps(steps))
        && writeBytes(configPath,
                      QJsonDocument(captureDescription(stepPath, durationUs, extra)).toJson(QJsonDocument::Compact));
    return written ? configPath : QString();
}

// For the programs that are no test (the benchmarks): a setup that failed ends the program, as
// figures measured without their records would pass for the code's.
inline void exitUnlessWritten(bool written, const QString& what)
{
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(what));
        std::exit(1);
    }
}

#endif // TARVIK_RECORDFIXTURE_H
