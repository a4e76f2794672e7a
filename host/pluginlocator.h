// Where the host looks for the plugin library when no path is given: next to it in the build
// tree (<build>/plugins/), in the plugin folder of an installation below the host's prefix, and
// in Qt's plugin folders (QT_PLUGIN_PATH and Qt's own), each in the folder of our plugin kind.
#ifndef TARVIK_HOST_PLUGINLOCATOR_H
#define TARVIK_HOST_PLUGINLOCATOR_H

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace PluginLocator {
QString fileName();
// The folders searched, in order, for a host whose executable is in executableDir.
QStringList searchFolders(const QString& executableDir, const QStringList& qtLibraryPaths);
// The first existing plugin file of the search folders, or empty.
QString find(const QString& executableDir, const QStringList& qtLibraryPaths);
}

#endif // TARVIK_HOST_PLUGINLOCATOR_H
