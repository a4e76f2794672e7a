// Loads the built plugin library the way a host does: by file, through QPluginLoader, accepted by
// its IID and cast to the public interface. Nothing of the plugin is linked into the test.
#ifndef TARVIK_PLUGINFIXTURE_H
#define TARVIK_PLUGINFIXTURE_H

#include "interface.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPluginLoader>
#include <QtCore/QPointer>

class PluginFixture
{
public:
    PluginFixture()
        : m_loader(QStringLiteral(TARVIK_PLUGIN_FILE))
    {
        m_object = m_loader.instance();
        plugin = qobject_cast<TarvikPluginInterface*>(m_object);
    }

    // The loader's instance is shared per library; destroying it gives the next test a fresh one.
    ~PluginFixture()
    {
        delete m_object.data();
        // Bars and finished threads go by deleteLater; let them go before the next test looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QPluginLoader& loader() { return m_loader; }
    QObject* object() const { return m_object; }

    TarvikPluginInterface* plugin = nullptr;

private:
    QPluginLoader m_loader;
    QPointer<QObject> m_object;
};

#endif // TARVIK_PLUGINFIXTURE_H
