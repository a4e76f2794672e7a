/*
 * Makes record descriptions and writes a step file and its description as a new pair. write()
 * claims a free name by creating the step file empty, fills it, and writes the description last,
 * once the final path is known. A failure after the claim removes the step file again, so no half
 * pair remains. derivedDescription() lays the keys of another record over the defaults of
 * freshDescription().
 */
#include "recordtool/newrecord.h"

#include "TarvikRecordPlugin_global.h"
#include "record/recordfiles.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

namespace NewRecord {

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Creates the step file empty and exclusively, so that nobody else takes the name meanwhile, as a
// capture does when it starts. A free name taken between the search and the creation is searched
// again.
QString reserveStepFile(const QString& directory, const QString& baseName, QString* problem)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = RecordFiles::freeStepFileName(directory, baseName);
        QFile file(path);
        // NewOnly fails when the file exists, so the creation itself is the test that the name is
        // free.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // Nothing is at the path, so the name was not the cause, and another attempt would not
        // help.
        if (!QFileInfo::exists(path)) {
            *problem = QStringLiteral("%1 cannot be created: %2").arg(path, file.errorString());
            return QString();
        }
    }
    *problem = QStringLiteral("no free name for %1 in %2").arg(baseName, directory);
    return QString();
}

} // namespace

QJsonObject freshDescription(quint32 durationUs)
{
    QJsonObject description;
    description.insert(keyDataTime, now());
    description.insert(keyWidth, 0);
    description.insert(keyHeight, 0);
    description.insert(keyName, QString());
    description.insert(keyPackageName, QString());
    description.insert(keyTarvikId, 0);
    // Kept as a signed 32-bit number: 3000000000 is stored as -1294967296, and a cast back to
    // quint32 gives the duration again.
    description.insert(keyDuration, int(qint32(durationUs)));
    description.insert(keyHours, 0);
    description.insert(keyMinute, 0);
    description.insert(keySecond, 1);
    description.insert(keyRepeatTimes, 1);
    description.insert(keyManualStops, false);
    return description;
}

QJsonObject derivedDescription(const QJsonObject& original, quint32 durationUs)
{
    QJsonObject description = freshDescription(durationUs);
    for (auto it = original.begin(); it != original.end(); ++it) {
        // The two skipped keys keep their fresh values. Other keys replace the defaults, and keys
        // without a default are carried over.
        if (it.key() != keyDataTime && it.key() != keyDuration)
            description.insert(it.key(), it.value());
    }
    return description;
}

QString baseNameFrom(const QString& path)
{
    QString name = QFileInfo(path).completeBaseName();
    // "tap(2).record" gives "tap". A file named just "(2).record" leaves nothing, hence the
    // fallback name.
    name.remove(QRegularExpression(QStringLiteral("\\(\\d+\\)$")));
    return name.isEmpty() ? QStringLiteral("record") : name;
}

QString write(const QString& directory, const QString& baseName, const std::vector<Step>& steps,
              QJsonObject description, QString* problem)
{
    if (!QDir().mkpath(directory)) {
        *problem = QStringLiteral("the directory %1 cannot be created").arg(directory);
        return QString();
    }
    const QString stepPath = reserveStepFile(directory, baseName, problem);
    if (stepPath.isEmpty())
        return QString();
    const QString descriptionPath = RecordFiles::descriptionOf(stepPath);
    if (!StepFile::write(stepPath, steps)) {
        QFile::remove(stepPath);
        *problem = QStringLiteral("%1 cannot be written").arg(stepPath);
        return QString();
    }
    description.insert(keyFileName, stepPath);
    if (description.contains(keyDisplayName))
        description.insert(keyDisplayName, QFileInfo(descriptionPath).completeBaseName());
    // A description that appeared under the name since the search is somebody else's record.
    if (QFileInfo::exists(descriptionPath)
        || !RecordFiles::writeDescription(descriptionPath, description, QJsonDocument::Indented)) {
        // Removes only the step file, which was created here; what lies at descriptionPath may
        // belong to another record.
        QFile::remove(stepPath);
        *problem = QStringLiteral("%1 cannot be written").arg(descriptionPath);
        return QString();
    }
    return descriptionPath;
}

} // namespace NewRecord
