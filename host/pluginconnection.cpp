#include "pluginconnection.h"

#include "interface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonObject>

PluginConnection::~PluginConnection()
{
    shutdown();
}

bool PluginConnection::fail(Failure failure, const QString& message)
{
    m_failure = failure;
    m_error = message;
    m_plugin = nullptr;
    return false;
}

bool PluginConnection::load(const QString& path)
{
    m_path = path;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return fail(Failure::FileMissing, QStringLiteral("Plugin file not found: %1").arg(path));
    if (!info.isFile())
        return fail(Failure::FileMissing, QStringLiteral("Plugin path is no file: %1").arg(path));

    m_loader.setFileName(info.absoluteFilePath());
    // The metadata is read without running any of the library's code, so a foreign plugin is
    // refused before it is instantiated.
    const QJsonObject metaData = m_loader.metaData();
    if (metaData.isEmpty()) {
        return fail(Failure::NotAPlugin, QStringLiteral("Not a Qt plugin: %1 (%2)").arg(path, m_loader.errorString()));
    }
    const QString iid = metaData.value(QStringLiteral("IID")).toString();
    if (iid != QLatin1String(TarvikPluginInterface_iid)) {
        return fail(Failure::WrongInterface,
                    QStringLiteral("The plugin %1 has the interface \"%2\", not \"%3\"")
                        .arg(path, iid, QStringLiteral(TarvikPluginInterface_iid)));
    }
    m_instance = m_loader.instance();
    if (!m_instance) {
        return fail(Failure::NoInstance,
                    QStringLiteral("The plugin %1 could not be loaded: %2").arg(path, m_loader.errorString()));
    }
    m_plugin = qobject_cast<TarvikPluginInterface*>(m_instance.data());
    if (!m_plugin) {
        return fail(Failure::NotCastable,
                    QStringLiteral("The plugin %1 declares \"%2\" but does not implement it").arg(path, iid));
    }
    m_failure = Failure::None;
    m_error.clear();
    return true;
}

void PluginConnection::shutdown()
{
    if (m_plugin)
        m_plugin->stop();
    m_plugin = nullptr;
    if (m_instance) {
        delete m_instance.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The library stays loaded: widgets it made (the record list, settings panels) may outlive
    // its object, and their code lives in it.
}
