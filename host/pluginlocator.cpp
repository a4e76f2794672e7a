/*
 * Finds the plugin library by trying an ordered list of folders, built from the executable's
 * folder and Qt's library paths, and taking the first that holds a regular file of the expected
 * name.
 */
#include "pluginlocator.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

QString PluginLocator::fileName()
{
    return QStringLiteral(TARVIK_PLUGIN_FILE_NAME);
}

QStringList PluginLocator::searchFolders(const QString& executableDir, const QStringList& qtLibraryPaths)
{
    const QDir exe(executableDir);
    QStringList folders;
    folders << exe.absoluteFilePath(QStringLiteral("../plugins"));
    folders << exe.absoluteFilePath(QStringLiteral("../") + QStringLiteral(TARVIK_PLUGIN_INSTALL_DIR));
    for (const QString& path : qtLibraryPaths)
        folders << QDir(path).absoluteFilePath(QStringLiteral(TARVIK_PLUGIN_KIND));
    QStringList cleaned;
    for (const QString& folder : folders) {
        // Cleaning makes equal folders compare equal: /opt/host/bin/../plugins becomes
        // /opt/host/plugins. The first occurrence keeps its place, so the search order stands.
        const QString clean = QDir::cleanPath(folder);
        if (!cleaned.contains(clean))
            cleaned << clean;
    }
    return cleaned;
}

QString PluginLocator::find(const QString& executableDir, const QStringList& qtLibraryPaths)
{
    for (const QString& folder : searchFolders(executableDir, qtLibraryPaths)) {
        const QFileInfo candidate(QDir(folder).absoluteFilePath(fileName()));
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}
