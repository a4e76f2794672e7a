/*
 * Builds a fresh host-sandbox folder below the output folder, copies the running executable into
 * it and runs that copy as a child process, whose exit code is handed on. The order matters: the
 * plugin is found before anything is touched, the old sandbox is cleared before the new one is
 * filled, and the marker is in place before the child starts, since isSandboxed() looks for it
 * beside the executable. The result is 3 when no plugin is found and 4 when the sandbox or the
 * child fails.
 */
#include "demosandbox.h"

#include "hostoptions.h"
#include "pluginlocator.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>

#include <cstdio>

namespace {
// The session stops by itself long before this; a hung one must not hang its caller for ever.
constexpr int sessionTimeoutMs = 10 * 60 * 1000;

int failure(const QString& message, int code)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    return code;
}
} // namespace

QString DemoSandbox::markerName()
{
    return QStringLiteral(".tarvik-demo-sandbox");
}

bool DemoSandbox::isSandboxed()
{
    return QFileInfo::exists(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(markerName()));
}

int DemoSandbox::run(const HostOptions& options)
{
    const QString output = QDir(options.outputFolder).absolutePath();
    QString plugin = options.pluginPath;
    if (plugin.isEmpty())
        plugin = PluginLocator::find(QCoreApplication::applicationDirPath(), QCoreApplication::libraryPaths());
    if (plugin.isEmpty()) {
        return failure(QStringLiteral("No plugin found; looked in: %1. Give one with --plugin FILE.")
                           .arg(PluginLocator::searchFolders(QCoreApplication::applicationDirPath(),
                                                             QCoreApplication::libraryPaths())
                                    .join(QStringLiteral(", "))),
                       3);
    }
    // The child runs with the sandbox as its working directory, where a relative path would point
    // somewhere else.
    plugin = QFileInfo(plugin).absoluteFilePath();

    // Only the folder made here is ever removed, never the output folder itself.
    const QDir sandbox(QDir(output).absoluteFilePath(QStringLiteral("host-sandbox")));
    if (sandbox.exists() && !QDir(sandbox).removeRecursively())
        return failure(QStringLiteral("Cannot clear the sandbox %1").arg(sandbox.path()), 4);
    // mkpath makes missing parents too, so the first call also creates the output folder and the
    // sandbox.
    if (!QDir().mkpath(sandbox.absoluteFilePath(QStringLiteral("config/record")))
        || !QDir().mkpath(sandbox.absoluteFilePath(QStringLiteral("home")))
        || !QDir().mkpath(sandbox.absoluteFilePath(QStringLiteral("runtime"))))
        return failure(QStringLiteral("Cannot create the sandbox %1").arg(sandbox.path()), 4);

    const QString copy = sandbox.absoluteFilePath(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    if (!QFile::copy(QCoreApplication::applicationFilePath(), copy))
        return failure(QStringLiteral("Cannot copy the host to %1").arg(copy), 4);
    QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QFile marker(sandbox.absoluteFilePath(markerName()));
    if (!marker.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("Cannot mark the sandbox %1").arg(sandbox.path()), 4);
    marker.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), sandbox.absoluteFilePath(QStringLiteral("home")));
    // An inherited runtime directory is kept, because sockets such as a Wayland display's are
    // found through it. The private one is only a fallback, open to its owner alone.
    if (!environment.contains(QStringLiteral("XDG_RUNTIME_DIR"))) {
        const QString runtime = sandbox.absoluteFilePath(QStringLiteral("runtime"));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    }
    QProcess session;
    session.setProcessEnvironment(environment);
    session.setProcessChannelMode(QProcess::ForwardedChannels);
    session.setWorkingDirectory(sandbox.path());
    session.start(
        copy,
        {QStringLiteral("--demo-sandboxed"), QStringLiteral("--output"), output, QStringLiteral("--plugin"), plugin});
    if (!session.waitForStarted())
        return failure(QStringLiteral("Cannot start the session: %1").arg(session.errorString()), 4);
    // After the kill the second wait collects the child, so that the QProcess is not destroyed
    // while its process still runs.
    if (!session.waitForFinished(sessionTimeoutMs)) {
        session.kill();
        session.waitForFinished();
        return failure(
            QStringLiteral("The scripted session did not end within %1 minutes").arg(sessionTimeoutMs / 60000), 4);
    }
    QFile::remove(copy); // the records stay for a look; the copy of the program is not needed
    // A crashed child has no meaningful exit code, so this is checked before exitCode() is used.
    if (session.exitStatus() != QProcess::NormalExit)
        return failure(QStringLiteral("The scripted session crashed"), 4);
    return session.exitCode();
}
