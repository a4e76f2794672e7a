#include "record/recorddescription.h"
#include "record/recordfiles.h"
#include "record/recordstore.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace {

// The pair is tied by "fileName"; a relative one would depend on the host's working directory.
bool namesAStepFile(const QString& stepFilePath)
{
    const QFileInfo info(stepFilePath);
    return info.isAbsolute() && info.isFile();
}

} // namespace

namespace RecordStore {

QVector<RecordSummary> scanRecordDirectory()
{
    QVector<RecordSummary> records;
    if (!RecordFiles::ensureRecordDirectory())
        return records;

    const QString directory = RecordFiles::recordDirectory();
    const QStringList names = QDir(directory).entryList({QStringLiteral("*.config")},
                                                        QDir::Files | QDir::NoDotAndDotDot, QDir::Time);
    records.reserve(names.size());
    for (const QString& name : names) {
        // Built like every other record path (free names, imports), so keys compare as text.
        const QString path = directory + name;
        const QJsonDocument document = RecordDescription::readDocument(path);
        if (document.isNull())
            continue;
        const QJsonObject description = document.object();
        if (description.isEmpty()) {
            qDebug().noquote() << "Record description holds no record data:" << path;
            continue;
        }
        RecordSummary summary = summaryOf(path, description);
        if (!namesAStepFile(summary.stepFilePath))
            continue;
        records.append(std::move(summary));
    }
    return records;
}

} // namespace RecordStore
