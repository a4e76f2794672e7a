// How long a host waits for the record list at its start: from QPluginLoader::load to the list
// painted, with 0 and 1,000 stored records, each in a fresh process (the parent runs the children
// in a shuffled order). The application object exists already, as it does in a host.
//   load_ms      QPluginLoader::load
//   instance_ms  the plugin object and init()
//   widget_ms    widget(RECORD_VIEW)
//   painted_ms   everything, until the shown list has been painted
//
//   bench_host_startup                the parent
//   bench_host_startup --child N      one start with N records
#include "hostbench.h"
#include "interface.h"
#include "TarvikRecordPlugin_global.h"

#include <QtCore/QPluginLoader>

#include <map>
#include <random>

using namespace HostBench;

namespace {

int child(int count)
{
    fillRecordDirectory(count);
    const QString prefix = QStringLiteral("startup.n%1.plugin.").arg(count);

    QElapsedTimer total;
    total.start();
    QPluginLoader loader(QStringLiteral(TARVIK_PLUGIN_FILE));
    if (!loader.load()) {
        std::fprintf(stderr, "cannot load the plugin: %s\n", qPrintable(loader.errorString()));
        return 1;
    }
    const double loaded = msSince(total);
    auto* plugin = qobject_cast<TarvikPluginInterface*>(loader.instance());
    if (!plugin)
        return 1;
    plugin->init();
    const double instantiated = msSince(total);
    QWidget* view = plugin->widget(RECORD_VIEW);
    const double built = msSince(total);
    PaintWatch paints(view);
    view->show();
    paints.waitForPaint();
    const double painted = msSince(total);

    figure(prefix + QStringLiteral("load_ms"), loaded, "ms");
    figure(prefix + QStringLiteral("instance_ms"), instantiated - loaded, "ms");
    figure(prefix + QStringLiteral("widget_ms"), built - instantiated, "ms");
    figure(prefix + QStringLiteral("painted_ms"), painted, "ms");

    delete view;
    plugin->stop();
    QDir(recordDirectory()).removeRecursively();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    prepareEnvironment(home);
    QApplication app(argc, argv);
    qInstallMessageHandler(discardMessages);

    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--child"))
        return child(args.at(2).toInt());

    std::vector<int> counts = {0, 1000};
    std::mt19937 random(std::random_device{}());
    std::shuffle(counts.begin(), counts.end(), random);
    std::map<int, QList<ChildFigure>> figures;
    for (int count : counts)
        figures[count] = runChild({QStringLiteral("--child"), QString::number(count)});
    for (const auto& entry : figures)
        for (const ChildFigure& f : entry.second)
            figure(f.name, f.value, f.unit.constData());
    return 0;
}
