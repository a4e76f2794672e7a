// The host's command line, read before any Qt application object exists: whether to run the
// scripted session decides which platform the application gets.
#ifndef TARVIK_HOST_HOSTOPTIONS_H
#define TARVIK_HOST_HOSTOPTIONS_H

#include <QtCore/QString>
#include <QtCore/QStringList>

struct HostOptions {
    enum class Mode {
        Window,
        Demo,
        DemoSandboxed,
        Help,
        Version
    };
    Mode mode = Mode::Window;
    QString pluginPath;   // empty: look in the usual places
    QString outputFolder; // the scripted session's folder
    // Instances shown side by side, each of another screen size (--instances N).
    static constexpr int maxInstances = 8;
    int instances = 1;
    QString error; // set when the command line is wrong
    // The program name and Qt's own options, for the application object. Ours stay out of it:
    // Qt would read --plugin as its own -plugin option.
    QStringList qtArguments;

    static HostOptions parse(const QStringList& arguments);
    // The help text; program is the name the host was started by (tarvik-host when installed).
    static QString usage(const QString& program = QStringLiteral("host"));
};

// True when the process has no display to show windows on.
bool hasNoDisplay();
// Chooses the offscreen platform when there is no display and none was asked for; true if it did.
bool chooseOffscreenIfHeadless();

#endif // TARVIK_HOST_HOSTOPTIONS_H
