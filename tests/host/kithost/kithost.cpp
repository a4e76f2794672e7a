// The smallest host that records and replays, written from docs/host-api.md against an installed
// package only: it loads the plugin from the path the package names (TARVIK_PLUGIN_PATH, from
// pkg-config's "plugin" variable or CMake's TarvikRecordPlugin_PLUGIN), records a touch (eight
// events) of a package, replays the record and checks that the same eight events came back, in order.
// Exit status 0 when they did; a message on stderr and another status when not.
#include <interface.h>
#include <TarvikRecordPlugin_global.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPluginLoader>
#include <QtCore/QVector>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>
#include <cstdio>
#include <mutex>

namespace {

using Event = std::array<int, 4>;
std::mutex g_mutex;
QVector<Event> g_pushed;

// Called from the replay's own thread.
void* pushEvent(int type, int code, int value, int eventType)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pushed.append({type, code, value, eventType});
    return nullptr;
}

// The host main window: every TarvikPluginEvent the plugin posts arrives here.
class MainWindow : public QWidget
{
public:
    QVector<int> events;
    QString lastPackage;

protected:
    bool event(QEvent* event) override
    {
        if (auto* notice = dynamic_cast<TarvikPluginEvent*>(event)) {
            events.append(int(notice->type()));
            lastPackage = notice->getPackageName();
            return true;
        }
        return QWidget::event(event);
    }
};

bool waitFor(MainWindow& window, int type)
{
    QElapsedTimer timer;
    timer.start();
    while (!window.events.contains(type) && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window.events.contains(type);
}

int fail(const char* what)
{
    std::fprintf(stderr, "kithost: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPluginLoader loader(QStringLiteral(TARVIK_PLUGIN_PATH));
    if (loader.metaData().value(QStringLiteral("IID")).toString() != QLatin1String(TarvikPluginInterface_iid))
        return fail("not the record plugin");
    auto* plugin = qobject_cast<TarvikPluginInterface*>(loader.instance());
    if (!plugin)
        return fail("the plugin does not load");

    MainWindow window;
    plugin->init();
    QWidget* records = plugin->widget(RECORD_VIEW); // the host's now; it places and deletes it
    plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(&window)});
    const QString package = QStringLiteral("com.example.kit");
    plugin->operate(SET_APP_PACKAGE, {package, 3, 0});

    // Recording: start, feed, stop; the record is written when STOP_RECORDING arrives.
    if (!plugin->operate(RECORD_EVENT, {package, 3, 720, 1280, QStringLiteral("Kit")}).toBool())
        return fail("RECORD_EVENT refused");
    // A touch down and up again: a record that ends with nothing held replays exactly these.
    const QVector<Event> fed = {Event{3, 57, 7, 0}, Event{3, 53, 100, 0}, Event{3, 54, 200, 0}, Event{1, 330, 1, 0},
                                Event{0, 0, 0, 0},  Event{3, 57, -1, 0},  Event{1, 330, 0, 0},  Event{0, 0, 0, 0}};
    for (const Event& e : fed)
        plugin->operate(WATCH_EVENT, {package, e[0], e[1], e[2], e[3]});
    plugin->operate(STOP_RUNNING, {});
    if (!waitFor(window, STOP_RECORDING))
        return fail("no STOP_RECORDING");

    // The record directory of a host run from its build folder is <application dir>/config/record/.
    const QDir directory(QCoreApplication::applicationDirPath() + QStringLiteral("/config/record/"));
    const QStringList descriptions = directory.entryList({QStringLiteral("*.config")}, QDir::Files);
    if (descriptions.size() != 1)
        return fail("not exactly one record description");
    const QString path = directory.absoluteFilePath(descriptions.first());

    // Replay: callback for the path, then PLAY_RECORD; it ends with STOP_PLAYRECORDING.
    plugin->operate(REGISTER_PUSHCALLBACK, {QVariant::fromValue<void*>(reinterpret_cast<void*>(&pushEvent)), path});
    if (!plugin->operate(PLAY_RECORD, {path}).toBool())
        return fail("PLAY_RECORD refused");
    if (!waitFor(window, STOP_PLAYRECORDING))
        return fail("no STOP_PLAYRECORDING");
    if (window.events.indexOf(START_WORKING, window.events.indexOf(STOP_RECORDING)) < 0)
        return fail("the replay posted no START_WORKING");

    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_pushed != fed)
            return fail("the replay pushed other events than were recorded");
    }
    plugin->stop();
    delete records;
    std::printf("kithost: recorded and replayed %d events\n", int(fed.size()));
    return 0;
}
