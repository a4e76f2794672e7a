// A host that never deletes the plugin object: Qt deletes the instance that its plugin loader holds
// when the process exits, after the library's own static objects are gone.
#include "testenv.h"

#include "TarvikRecordPlugin_global.h"
#include "interface.h"

#include <QtCore/QPluginLoader>
#include <QtCore/QProcess>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

namespace {

const char* const childHostSwitch = "--child-host-keeps-plugin";

// Loads, starts and stops the plugin like a host, shows the record list, and leaves main() with
// the plugin object alive.
int childHostKeepsPlugin(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPluginLoader loader(QStringLiteral(TARVIK_PLUGIN_FILE));
    auto* plugin = qobject_cast<TarvikPluginInterface*>(loader.instance());
    if (!plugin)
        return 2;
    plugin->init();
    QWidget* view = plugin->widget(RECORD_VIEW);
    if (!view)
        return 3;
    view->show();
    QCoreApplication::processEvents();
    delete view;
    plugin->stop();
    return 0;
}

} // namespace

class TestPluginExit : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void hostExitsWithThePluginAlive()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(), {QLatin1String(childHostSwitch)});
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
    }
};

TARVIK_TEST_MAIN_WITH_CHILD(TestPluginExit, childHostSwitch, childHostKeepsPlugin)

#include "tst_pluginexit.moc"
