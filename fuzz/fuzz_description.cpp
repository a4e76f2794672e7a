// Record descriptions from arbitrary bytes, read through the one reader that the record list, the
// replay and the settings panel share, and then taken apart as the list takes them. The reader
// must report exactly one failure kind or a document, never crash, and agree with the list's
// logging reader on every file.
#include "record/recorddescription.h"
#include "record/recordstore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>

#include <cstdint>
#include <cstdlib>

namespace {

QString g_path;

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

bool onlyCarriageReturns(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (data[i] != '\r')
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    // One scratch file per process: parallel fuzzing jobs never share it.
    const QString dir = QDir::tempPath()
        + QStringLiteral("/tarvik-fuzz-description-%1/").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    g_path = dir + QStringLiteral("fuzz.config");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(g_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    for (QIODevice::OpenMode mode : {QIODevice::OpenMode(QIODevice::NotOpen), QIODevice::OpenMode(QIODevice::Text)}) {
        const RecordDescription::ReadOutcome outcome = RecordDescription::read(g_path, mode);
        switch (outcome.failure) {
        case RecordDescription::ReadOutcome::None:
            if (outcome.document.isNull())
                std::abort();
            break;
        case RecordDescription::ReadOutcome::Empty:
            // Text mode drops carriage returns: a file of nothing else reads as empty.
            if (!outcome.document.isNull() || (mode == QIODevice::Text ? !onlyCarriageReturns(data, size) : size != 0))
                std::abort();
            break;
        case RecordDescription::ReadOutcome::NotJson:
            if (outcome.parseError.isEmpty() || !outcome.document.isNull())
                std::abort();
            break;
        case RecordDescription::ReadOutcome::Missing:
        case RecordDescription::ReadOutcome::NotReadable:
            // The file was just written: it is there and readable.
            std::abort();
        }
        if (mode == QIODevice::Text) {
            const QJsonDocument listed = RecordDescription::readDocument(g_path);
            if (listed != outcome.document)
                std::abort();
        }
    }

    // What the list makes of it: the summary of an entry and the step file it is tied to, which
    // must never lie outside the record directory whatever "fileName" says.
    const QJsonObject object = RecordDescription::readObject(g_path);
    const RecordStore::RecordSummary summary = RecordStore::summaryOf(g_path, object);
    (void)summary.shownName();
    const QString tied = RecordStore::tiedStepFile(object);
    if (!tied.isEmpty() && !RecordStore::isStepFilePath(tied))
        std::abort();
    return 0;
}
