// The free-name search with hostile names, in a record directory laid out to make it work: taken
// plain names, a numbered series with a gap, directories and dangling links named like candidates.
// Whatever the name, the search ends, hands back a path directly in the directory, and that path
// is free (for a new record, its description too).
#include "record/recordfiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString g_directory;

void quiet(QtMsgType, const QMessageLogContext&, const QString&)
{
}

void touch(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Directly in the directory: nothing after it reaches into a subfolder or back out.
bool liesDirectlyIn(const QString& path, const QString& directory)
{
    return path.startsWith(directory) && path.indexOf(QLatin1Char('/'), directory.size()) < 0
        && !path.contains(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    g_directory = QDir::tempPath()
        + QStringLiteral("/tarvik-fuzz-freename-%1/").arg(QCoreApplication::applicationPid());
    QDir(g_directory).removeRecursively();
    QDir().mkpath(g_directory);
    const QString base = QStringLiteral("Notes操作录制");
    for (const QString& name : {base + ".record", base + ".config", base + "(1).record", base + "(3).record",
                                base + "(2).config", QStringLiteral("a.config"), QStringLiteral("a(1).config"),
                                QStringLiteral(".config"), QStringLiteral("..record")})
        touch(g_directory + name);
    QDir().mkpath(g_directory + QStringLiteral("a(2).config"));
    QDir().mkpath(g_directory + base + QStringLiteral("(4).record"));
    symlink("/nonexistent/tarvik", QFile::encodeName(g_directory + QStringLiteral("a(3).config")).constData());
    symlink("/nonexistent/tarvik", QFile::encodeName(g_directory + base + QStringLiteral("(5).config")).constData());
    return 0;
}

// Input: the name, then optionally a NUL byte and the suffix (UTF-8, invalid bytes allowed).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const int split = bytes.indexOf('\0');
    const QString name = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString suffix = split < 0 ? QStringLiteral("config") : QString::fromUtf8(bytes.mid(split + 1));

    const QString free = RecordFiles::freeName(g_directory, name, suffix);
    if (!liesDirectlyIn(free, g_directory) || isTaken(free))
        std::abort();

    const QString step = RecordFiles::freeStepFileName(g_directory, name);
    if (!liesDirectlyIn(step, g_directory) || isTaken(step) || !step.endsWith(QStringLiteral(".record")))
        std::abort();
    const QString description = RecordFiles::descriptionOf(step);
    if (!name.isEmpty() && (description == step || isTaken(description)))
        std::abort();
    return 0;
}
