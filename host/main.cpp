// The reference host: finds and loads the plugin as a real host does, then shows its window or
// runs the scripted session (--demo).
#include "TarvikRecordPlugin_global.h"
#include "demosandbox.h"
#include "demosession.h"
#include "hostoptions.h"
#include "hostprompts.h"
#include "interface.h"
#include "mainwindow.h"
#include "pluginconnection.h"
#include "pluginlocator.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cstdio>
#include <vector>

namespace {
// What the process returns to its caller. The two demo modes can also return the result of their
// own run().
enum ExitCode {
    Ok = 0,
    Usage = 2,
    BadPlugin = 3,
    NoDisplay = 5
};

QStringList argumentList(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// argc and argv for the application object, kept alive as long as it lives.
class QtArguments
{
public:
    // Works in two passes: the pointers lead into the byte arrays, so all of these are in place
    // before the first pointer is taken.
    explicit QtArguments(const QStringList& arguments)
    {
        for (const QString& a : arguments)
            m_storage.push_back(a.toLocal8Bit());
        for (QByteArray& a : m_storage)
            m_pointers.push_back(a.data());
        // By C convention argv ends with a null pointer, which the count leaves out.
        m_pointers.push_back(nullptr);
        m_count = int(m_storage.size());
    }
    // Handed out by reference because the application object keeps the reference and lowers the
    // count when it removes arguments it knows.
    int& count() { return m_count; }
    char** values() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_storage;
    std::vector<char*> m_pointers;
    int m_count = 0;
};

// The message goes to stderr in any case. The box waits for an answer, so it may open only where a
// user can see it.
void complain(const QString& message, bool canShowWindows)
{
    std::fprintf(stderr, "host: %s\n", qPrintable(message));
    if (canShowWindows)
        QMessageBox::critical(nullptr, QStringLiteral("Tarvik reference host"), message);
}
} // namespace

int main(int argc, char** argv)
{
    const HostOptions options = HostOptions::parse(argumentList(argc, argv));
    // Installed, the host is tarvik-host; in the build it is host.
    const QString program = argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("host");
    // Usage errors and help are settled before an application object exists, so they need neither
    // a display nor a plugin.
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(program), qPrintable(options.error),
                     qPrintable(HostOptions::usage(program)));
        return Usage;
    }
    if (options.mode == HostOptions::Mode::Help) {
        std::fputs(qPrintable(HostOptions::usage(program)), stdout);
        return Ok;
    }
    // Decided before the application object exists: the platform cannot change afterwards.
    const bool headless = chooseOffscreenIfHeadless();

    // Declared before either application object, so it is destroyed after it.
    QtArguments qtArguments(options.qtArguments);
    // This mode opens no window in this process, so the core application is enough.
    if (options.mode == HostOptions::Mode::Demo) {
        QCoreApplication app(qtArguments.count(), qtArguments.values());
        return DemoSandbox::run(options);
    }

    QApplication app(qtArguments.count(), qtArguments.values());
    const bool sandboxed = options.mode == HostOptions::Mode::DemoSandboxed;
    // Decides whether errors may open a box. The platform name is checked as well because
    // offscreen can also be asked for by option or environment, where headless stays false and
    // nobody could close the box.
    const bool interactive = options.mode == HostOptions::Mode::Window && !headless
        && QGuiApplication::platformName() != QLatin1String("offscreen");
    if (sandboxed && !DemoSandbox::isSandboxed()) {
        std::fprintf(stderr, "host: --demo-sandboxed runs only in the copy that --demo makes; use --demo\n");
        return Usage;
    }

    QString pluginPath = options.pluginPath;
    // A path given by option wins; the search by folder runs only without one.
    if (pluginPath.isEmpty()) {
        pluginPath = PluginLocator::find(QCoreApplication::applicationDirPath(), QCoreApplication::libraryPaths());
        if (pluginPath.isEmpty()) {
            complain(QStringLiteral("No plugin found; looked for %1 in: %2. Give one with --plugin FILE.")
                         .arg(PluginLocator::fileName(),
                              PluginLocator::searchFolders(QCoreApplication::applicationDirPath(),
                                                           QCoreApplication::libraryPaths())
                                  .join(QStringLiteral(", "))),
                     interactive);
            return BadPlugin;
        }
    }
    PluginConnection connection;
    if (!connection.load(pluginPath)) {
        complain(connection.errorString(), interactive);
        return BadPlugin;
    }
    TarvikPluginInterface* plugin = connection.plugin();
    // Answered before init(), so asking for the version does not start the plugin.
    if (options.mode == HostOptions::Mode::Version) {
        std::printf("%s, type %d, version %d, from %s\n", qPrintable(plugin->name()), plugin->type(), plugin->version(),
                    qPrintable(QFileInfo(pluginPath).absoluteFilePath()));
        return Ok;
    }
    plugin->init();

    // Comes before the display check, because the scripted session also runs without a display.
    if (sandboxed) {
        DemoSession session(connection, options.outputFolder);
        return session.run();
    }
    if (headless) {
        std::fprintf(stderr,
                     "host: no display (DISPLAY and WAYLAND_DISPLAY are unset), so no window can be "
                     "shown; run with --demo for the scripted session\n");
        return NoDisplay;
    }

    // The window keeps a pointer to the prompts, so they are declared first and outlive it, as
    // does the connection above.
    InteractivePrompts prompts;
    MainWindow window(plugin, &prompts, nullptr, options.instances);
    window.show();
    const int rc = app.exec();
    // The plugin's threads and bars go first, then what it lent the window.
    connection.shutdown();
    window.releasePanels();
    return rc;
}
