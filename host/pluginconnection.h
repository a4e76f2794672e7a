// The plugin as a host holds it: loaded by file with QPluginLoader, accepted by its IID before it
// is instantiated, cast to TarvikPluginInterface, initialised, and shut down in the right order.
#ifndef TARVIK_HOST_PLUGINCONNECTION_H
#define TARVIK_HOST_PLUGINCONNECTION_H

#include <QtCore/QPluginLoader>
#include <QtCore/QPointer>
#include <QtCore/QString>

class TarvikPluginInterface;

class PluginConnection
{
public:
    enum class Failure {
        None,
        FileMissing,    // nothing at the path
        NotAPlugin,     // a file that is no Qt plugin (no library, or a library without plugin data)
        WrongInterface, // a Qt plugin for another interface
        NoInstance,     // the library did not load or gave no instance
        NotCastable,    // its instance does not implement our interface
    };

    PluginConnection() = default;
    ~PluginConnection();
    PluginConnection(const PluginConnection&) = delete;
    PluginConnection& operator=(const PluginConnection&) = delete;

    // Loads and checks the plugin; on failure errorString() says what is wrong with which file.
    bool load(const QString& path);
    Failure failure() const { return m_failure; }
    QString errorString() const { return m_error; }

    TarvikPluginInterface* plugin() const { return m_plugin; }
    QObject* instance() const { return m_instance; }
    QString path() const { return m_path; }

    // Ends the plugin's engine threads, then destroys its object: the run managers wait for
    // their threads, and the bars they leave go with the deferred deletions processed here.
    void shutdown();

private:
    bool fail(Failure failure, const QString& message);

    QPluginLoader m_loader;
    QPointer<QObject> m_instance;
    TarvikPluginInterface* m_plugin = nullptr;
    Failure m_failure = Failure::None;
    QString m_error;
    QString m_path;
};

#endif // TARVIK_HOST_PLUGINCONNECTION_H
