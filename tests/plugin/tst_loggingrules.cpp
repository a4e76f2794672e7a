// A host quiets the plugin's lines, or some of them, with QT_LOGGING_RULES and keeps its own: the
// plugin writes to tarvik.record (including the theme lines of the header a host compiles) and
// to tarvik.record.events (the lines per fed event and per status poll), never to the default
// category.
#include "testenv.h"

#include "TarvikRecordPlugin_global.h"
#include "interface.h"

#include <QtCore/QPluginLoader>
#include <QtCore/QProcess>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

namespace {

const char* const childHostSwitch = "--child-host-logging";

// A host that makes the plugin write one line of each kind, then one of its own.
int childHostLogging(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPluginLoader loader(QStringLiteral(TARVIK_PLUGIN_FILE));
    auto* plugin = qobject_cast<TarvikPluginInterface*>(loader.instance());
    if (!plugin)
        return 2;
    plugin->init();
    QWidget* view = plugin->widget(RECORD_VIEW); // reads the theme: no setting file below HOME
    QWidget window;
    plugin->operate(SET_MAINUI, {QVariant::fromValue<void*>(&window)});
    plugin->operate(SET_WINDOW_SIZE, {800, 600, 400, 300});
    plugin->operate(SET_WINDOW_SIZE, {800, 600, 400});
    plugin->operate(GET_WINDOW_SIZE, {});
    plugin->operate(WATCH_EVENT, {QStringLiteral("com.example.idle"), 1, 2, 3, 0});
    qDebug("host line");
    delete view;
    plugin->stop();
    return 0;
}

enum Line {
    Host = 1,
    Record = 2,
    Theme = 4,
    Refusal = 8,
    Events = 16,
    All = 31
};

const QList<QPair<Line, QString>> markers = {
    {Host, "default: host line"},
    {Record, "tarvik.record: Set window size"},
    {Theme, "tarvik.record: Theme setting missing, white theme: "},
    {Refusal, "tarvik.record: Precondition failed: args.size() == 4; SET_WINDOW_SIZE (21) takes "},
    {Events, "tarvik.record.events: Get window size"},
};

} // namespace

class TestLoggingRules : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(TestEnv::resetRecordDirectory()); }

    void rulesQuietExactlyWhatTheyName_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("shown");
        QTest::newRow("no rules") << QString() << int(All);
        QTest::newRow("the per-event lines off") << "tarvik.record.events=false" << int(All & ~Events);
        QTest::newRow("the plugin's main category off") << "tarvik.record=false" << int(Host | Events);
        QTest::newRow("the plugin's debug lines off, its warnings kept")
            << "tarvik.record.debug=false" << int(Host | Refusal | Events);
        QTest::newRow("everything of the plugin off") << "tarvik.*=false" << int(Host);
        QTest::newRow("only the host's own lines off") << "default.debug=false" << int(All & ~Host);
    }

    void rulesQuietExactlyWhatTheyName()
    {
        QFETCH(QString, rules);
        QFETCH(int, shown);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Or Qt itself complains in the default category that it has none.
        QTemporaryDir runtimeDir;
        QVERIFY(runtimeDir.isValid());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
        environment.insert(QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!rules.isEmpty())
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QLatin1String(childHostSwitch)});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(child.readAllStandardError()).split(QLatin1Char('\n'));

        for (const auto& marker : markers) {
            const bool found = std::any_of(lines.begin(), lines.end(),
                                           [&](const QString& line) { return line.startsWith(marker.second); });
            QVERIFY2(found == bool(shown & marker.first), qPrintable(marker.second));
        }
        // Whatever the rules, the plugin writes nothing to the default category.
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^default: "))),
                 (shown & Host) ? QStringList{"default: host line"} : QStringList());
    }
};

TARVIK_TEST_MAIN_WITH_CHILD(TestLoggingRules, childHostSwitch, childHostLogging)

#include "tst_loggingrules.moc"
